/*
 * Copies a query result into an in-memory dataset in two passes over the rows. The first finds a
 * type for each column, the second converts and appends the values, so the query must be able to
 * return to its first row. FieldTypeOf and FieldValueOf have to agree on every kind of value,
 * since one declares the column that the other fills.
 */
#include "ReportDataCopy.h"

#include <AsciiText.h>
#include <DbQuery.h>
#include <MemDataSet.h>

#include <algorithm>
#include <variant>

namespace {

// Kinds not named here, such as text and time of day, become String; FieldValueOf accordingly
// delivers a time as text.
TFieldType FieldTypeOf(const TDbValue& value) {
  return std::visit(
      [](const auto& v) -> TFieldType {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::int64_t>) return TFieldType::LargeInt;
        else if constexpr (std::is_same_v<T, double>) return TFieldType::Float;
        else if constexpr (std::is_same_v<T, bool>) return TFieldType::Boolean;
        else if constexpr (std::is_same_v<T, TDbDecimal>) return TFieldType::Currency;
        else if constexpr (std::is_same_v<T, TDate> || std::is_same_v<T, TDateTime> || std::is_same_v<T, TDateTimeOffset>)
          return TFieldType::DateTime;
        else if constexpr (std::is_same_v<T, TDbBlob>) return TFieldType::Blob;
        else return TFieldType::String;
      },
      value);
}

TFieldValue FieldValueOf(const TDbField& field, TMomentValues moments) {
  const TDbValue& value = field.Value();
  if (IsNull(value)) return {};
  // With local time at UTC+8, a stored 18:00 on 1 March becomes 02:00 on 2 March under Local and
  // stays 18:00 under AsStored.
  if (const auto* stored = std::get_if<TDateTime>(&value))
    return moments == TMomentValues::Local ? UtcToLocal(TUtcTime(stored->time_since_epoch())) : *stored;
  if (const auto* day = std::get_if<TDate>(&value)) return StartOfDay(*day);
  // A value with its own offset already names an instant, so the moments setting does not affect
  // it.
  if (const auto* moment = std::get_if<TDateTimeOffset>(&value)) return moment->Local();
  if (std::holds_alternative<TDbDecimal>(value)) return field.AsCurrency();
  if (const auto* blob = std::get_if<TDbBlob>(&value)) return TBytes(blob->Bytes.begin(), blob->Bytes.end());
  if (std::holds_alternative<TDbTime>(value)) return field.AsString();
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* number = std::get_if<std::int64_t>(&value)) return *number;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  // Whatever is left must be a bool, or std::get throws; a new kind of database value needs a
  // branch above.
  return std::get<bool>(value);
}

}  // namespace

void CopyQueryToDataSet(TDbQuery& query, TMemDataSet& target, TMomentValues moments) {
  query.Close();
  query.Open();
  const std::size_t columns = query.FieldCount();
  std::vector<TFieldType> types(columns, TFieldType::String);
  std::vector<bool> known(columns, false);
  for (query.First(); !query.Eof(); query.Next())
    for (std::size_t i = 0; i < columns; ++i)
      if (!known[i] && !IsNull(query.Fields(i).Value())) {
        types[i] = FieldTypeOf(query.Fields(i).Value());
        known[i] = true;
      }
  target.Close();
  target.ClearFieldDefs();
  for (std::size_t i = 0; i < columns; ++i) {
    // Three columns named ID become ID, ID_1 and ID_2, because each candidate is checked against
    // the fields already added.
    std::string name = query.Fields(i).FieldName();
    // Two columns of one name (a join's "SELECT *") keep both; the second gets a number.
    for (int n = 1; target.FieldDefs().end() != std::find_if(target.FieldDefs().begin(), target.FieldDefs().end(),
                                                              [&](const TFieldDef& d) { return SameTextAscii(d.Name, name); });
         ++n)
      name = query.Fields(i).FieldName() + "_" + std::to_string(n);
    target.AddFieldDef(name, types[i]);
  }
  target.CreateDataSet();
  target.BeginUpdate();
  for (query.First(); !query.Eof(); query.Next()) {
    std::vector<TFieldValue> row;
    row.reserve(columns);
    // Values are matched to fields by position, so renamed columns need no look-up.
    for (std::size_t i = 0; i < columns; ++i) row.push_back(FieldValueOf(query.Fields(i), moments));
    target.AppendRecord(row);
  }
  target.EndUpdate();
  target.First();
}
