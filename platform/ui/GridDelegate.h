#pragma once

#include "GridColumn.h"

#include <QStyledItemDelegate>

#include <vector>

class TGridFilterModel;
class TGridModel;

// Draws a data grid's pictures and cell buttons and passes button presses to the column's
// ButtonClick hook (after taking over what was typed in the cell's open editor). Text and
// check-box cells draw as Qt draws them.
class TGridDelegate : public QStyledItemDelegate {
public:
  TGridDelegate(TGridModel& model, TGridFilterModel& rows, QObject* parent = nullptr);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Where a ButtonEdit cell's buttons sit: left-aligned ones from the left edge, the rest from
  // the right edge, each as wide as the cell is high.
  static std::vector<QRect> ButtonRects(const QRect& cell, const std::vector<TGridButton>& buttons);
  // The part of such a cell between its buttons, where the text and the editor go.
  static QRect TextRect(const QRect& cell, const std::vector<TGridButton>& buttons);

  // The editor of a ButtonEdit cell leaves its buttons uncovered, so they can be pressed while it is open.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  const TGridColumn& Column(const QModelIndex& index) const;

  TGridModel& FModel;
  TGridFilterModel& FRows;
};
