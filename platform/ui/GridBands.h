#pragma once

#include "GridColumn.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLineEdit;
class QTableView;

// Strips above and below a table view whose cells line up with the view's columns, following
// their widths, order, hiding and the horizontal scroll.
class TGridBand : public QWidget {
public:
  TGridBand(QTableView& view, QWidget* parent);

protected:
  // The strip's cell of a model column; empty when the column is hidden.
  QRect CellRect(int column) const;
  virtual void Relayout() { update(); }
  QTableView& FView;
};

// The filter row: one text box per filterable column.
class TGridFilterRow : public TGridBand {
public:
  TGridFilterRow(QTableView& view, QWidget* parent);

  // One box per column whose flag is set; the others get none.
  void SetColumns(const std::vector<bool>& filterable);
  QLineEdit* Editor(int column) const;
  std::function<void(int column, const QString& text)> OnChanged;

private:
  void Relayout() override;
  std::vector<QLineEdit*> FEditors;
};

// The footer: one text per column, each in its own style.
class TGridFooterBar : public TGridBand {
public:
  struct TCell {
    QString Text;
    bool Number = false;  // right-aligned
    TGridCellStyle Style;
  };

  TGridFooterBar(QTableView& view, QWidget* parent);
  void SetCells(std::vector<TCell> cells);

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  std::vector<TCell> FCells;
};
