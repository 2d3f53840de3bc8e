/*
 * Stands between a grid's model and its view to hide and order rows, and also searches an item
 * model for a text. The filter texts are kept by column index; each real change to them ends in a
 * refilter, for which Qt calls filterAcceptsRow on the source rows, while sorting calls lessThan.
 * Filtering looks at the text a cell shows, sorting at the value behind it.
 */
#include "GridFilter.h"

#include "GridModel.h"

TGridFilterModel::TGridFilterModel(TGridModel& model, QObject* parent) : QSortFilterProxyModel(parent), FModel(model) {
  setSourceModel(&model);
}

void TGridFilterModel::SetFilterText(int column, const QString& text) {
  if (column < 0 || column >= int(FModel.Columns().size()) || !HasFilterBox(FModel.Columns()[std::size_t(column)])) return;
  if (FilterText(column) == text) return;
  if (text.isEmpty()) FFilters.erase(column);
  else FFilters[column] = text;
  invalidateRowsFilter();
}

QString TGridFilterModel::FilterText(int column) const {
  const auto found = FFilters.find(column);
  return found == FFilters.end() ? QString() : found->second;
}

void TGridFilterModel::ClearFilters() {
  if (FFilters.empty()) return;
  FFilters.clear();
  invalidateRowsFilter();
}

std::vector<int> TGridFilterModel::SourceRows() const {
  std::vector<int> rows;
  rows.reserve(std::size_t(rowCount()));
  for (int row = 0; row < rowCount(); ++row) rows.push_back(mapToSource(index(row, 0)).row());
  return rows;
}

bool TGridFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  // The filters are joined by AND. An index left over from a longer column list is passed over,
  // because CellText uses the column number unchecked.
  for (const auto& [column, text] : FFilters)
    if (column < FModel.columnCount() &&
        !QString::fromStdString(FModel.CellText(sourceRow, column)).contains(text, Qt::CaseInsensitive))
      return false;
  return true;
}

bool TGridFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  return CompareValues(FModel.CellValue(left.row(), left.column()), FModel.CellValue(right.row(), right.column()), true) < 0;
}

int FindGridRow(const QAbstractItemModel& model, const QString& text, int start, const std::vector<int>& columns) {
  const int rows = model.rowCount();
  if (text.isEmpty() || rows == 0) return -1;
  if (start < 0 || start >= rows) start = 0;
  for (int i = 0; i < rows; ++i) {
    // With 5 rows and start 3 the order is 3, 4, 0, 1, 2.
    const int row = (start + i) % rows;
    for (int column : columns)
      if (model.index(row, column).data(Qt::DisplayRole).toString().contains(text, Qt::CaseInsensitive)) return row;
  }
  return -1;
}
