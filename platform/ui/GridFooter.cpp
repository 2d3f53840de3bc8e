/*
 * Computes one footer cell per model column from the rows the grid shows. Counts come straight
 * from the arguments, while a sum walks the column's cell values and then looks up a number mask
 * for its text. Cell index and column index are the same, so the two can be paired by position.
 */
#include "GridFooter.h"

#include "GridFormat.h"
#include "GridModel.h"

namespace {

Currency SumColumn(const TGridModel& model, int column, const std::vector<int>& rows) {
  Currency sum;
  for (int row : rows) {
    const TFieldValue value = model.CellValue(row, column);
    if (IsNullValue(value) || std::holds_alternative<TDateTime>(value) || std::holds_alternative<TBytes>(value)) continue;
    if (const auto* text = std::get_if<std::string>(&value)) {
      Currency number;
      if (Currency::TryParse(*text, number)) sum += number;
      continue;
    }
    sum += ValueAsCurrency(value);
  }
  return sum;
}

// The first mask found wins: the column's footer format, its display format, then the field's.
std::string SumMask(const TGridModel& model, int column) {
  const TGridColumn& spec = model.Columns()[std::size_t(column)];
  if (!spec.FooterFormat.empty()) return spec.FooterFormat;
  if (!spec.DisplayFormat.empty()) return spec.DisplayFormat;
  const int field = model.FieldOf(column);
  // An unbound column stops here, before DataSet() is used, which may be null.
  if (field < 0) return {};
  const TField& f = model.DataSet()->Fields(field);
  if (!f.DisplayFormat.empty()) return f.DisplayFormat;
  return f.DataType() == TFieldType::Currency ? "0.00" : "";
}

}  // namespace

TGridFooter ComputeGridFooter(const TGridModel& model, const std::vector<int>& rows, int selected) {
  TGridFooter footer(model.Columns().size());
  for (std::size_t c = 0; c < footer.size(); ++c) {
    const TGridColumn& spec = model.Columns()[c];
    TGridFooterCell& cell = footer[c];
    switch (spec.Footer) {
      // `continue` passes over the summary part below, so Summary stays false.
      case TGridSummary::None: cell.Text = spec.FooterText; continue;
      case TGridSummary::Count: cell.Value = Currency::FromInt64(std::int64_t(rows.size())); break;
      case TGridSummary::SelectedCount: cell.Value = Currency(selected); break;
      case TGridSummary::Sum:
        try {
          cell.Value = SumColumn(model, int(c), rows);
        } catch (const ECurrencyOverflow&) {
          // The exception comes before the assignment, so Value keeps its default and Summary
          // stays false.
          cell.Text = "Overflow";
          continue;
        }
        break;
    }
    cell.Summary = true;
    const std::string mask = spec.Footer == TGridSummary::Sum ? SumMask(model, int(c)) : spec.FooterFormat;
    cell.Text = mask.empty() ? cell.Value.ToString() : FormatNumber(cell.Value, mask);
  }
  return footer;
}
