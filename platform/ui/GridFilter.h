#pragma once

#include <QSortFilterProxyModel>

#include <map>
#include <vector>

class TGridModel;

// A data grid's rows as shown: the filter row's texts and the chosen sort order applied over its
// model. The dataset itself is neither filtered nor sorted, so its other users see every row.
class TGridFilterModel : public QSortFilterProxyModel {
public:
  explicit TGridFilterModel(TGridModel& model, QObject* parent = nullptr);

  // Keeps the rows whose text in `column` contains `text`, ignoring letter case; "" drops the
  // column's filter. A column without a filter box (HasFilterBox) ignores it.
  void SetFilterText(int column, const QString& text);
  QString FilterText(int column) const;
  void ClearFilters();

  // The model rows shown, in the grid's order.
  std::vector<int> SourceRows() const;

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  // By the cells' values (texts ignoring ASCII case), not by their display texts.
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
  TGridModel& FModel;
  std::map<int, QString> FFilters;
};

// The first row from `start` on, wrapping round once, whose display text in one of `columns`
// contains `text` ignoring letter case; -1 when there is none or the text is empty.
int FindGridRow(const QAbstractItemModel& model, const QString& text, int start, const std::vector<int>& columns);
