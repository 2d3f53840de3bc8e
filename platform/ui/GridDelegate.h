#pragma once

#include "GridColumn.h"

#include <QStyledItemDelegate>

#include <vector>

class TGridFilterModel;
class TGridModel;

// Draws a data grid's pictures and cell buttons and passes button presses to the column's
// ButtonClick hook. Text and check-box cells draw as Qt draws them.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TGridModel& model, TGridFilterModel& rows, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where a ButtonEdit cell's buttons sit: left-aligned ones from the left edge, the rest from
  // the right edge, each as wide as the cell is high.
  static std::vector<QRect> ButtonRects(const QRect& cell, const std::vector<TGridButton>& buttons);

protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  const TGridColumn& Column(const QModelIndex& index) const;

  TGridModel& FModel;
  TGridFilterModel& FRows;
};
