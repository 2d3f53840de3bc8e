/*
 * Keeps strips of widgets or painted text lined up with a table view's columns. The base class
 * listens to the view's header and horizontal scroll bar and calls the virtual Relayout on each
 * change, while CellRect turns a model column into a rectangle in the strip's own coordinates. The
 * filter strip answers by moving its line edits, and the footer strip simply repaints, since it
 * computes its rectangles while painting.
 */
#include "GridBands.h"

#include "AppColor.h"
#include "GridModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TGridBand::TGridBand(QTableView& view, QWidget* parent) : QWidget(parent), FView(view) {
  QHeaderView* header = view.horizontalHeader();
  connect(header, &QHeaderView::sectionResized, this, [this] { Relayout(); });
  connect(header, &QHeaderView::sectionMoved, this, [this] { Relayout(); });
  connect(header, &QHeaderView::geometriesChanged, this, [this] { Relayout(); });
  connect(view.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { Relayout(); });
}

// The strip and the header may start at different x positions, so the header's origin is mapped
// into the shared parent and the strip's position subtracted. The parent must therefore be an
// ancestor of the header. With the header at 31, the strip at 1 and a section at viewport position
// 200, x is 230. The section position already includes scrolling and can be negative.
QRect TGridBand::CellRect(int column) const {
  const QHeaderView* header = FView.horizontalHeader();
  if (header->isSectionHidden(column)) return {};
  // The header sits inside the view's frame, after the row header when that shows.
  const QPoint origin = header->mapTo(parentWidget(), QPoint(0, 0)) - pos();
  return QRect(origin.x() + header->sectionViewportPosition(column), 0, header->sectionSize(column), height());
}

TGridFilterRow::TGridFilterRow(QTableView& view, QWidget* parent) : TGridBand(view, parent) {
  setFixedHeight(QLineEdit().sizeHint().height());
}

void TGridFilterRow::SetColumns(const std::vector<bool>& filterable) {
  // Deleting the old boxes discards their text without calling OnChanged.
  for (QLineEdit* editor : FEditors) delete editor;
  FEditors.assign(filterable.size(), nullptr);
  for (std::size_t c = 0; c < filterable.size(); ++c) {
    if (!filterable[c]) continue;
    auto* editor = new QLineEdit(this);
    editor->setClearButtonEnabled(true);
    // The model column is captured by value, so the box still reports the right column after the
    // user reorders the header.
    const int column = int(c);
    connect(editor, &QLineEdit::textChanged, this, [this, column](const QString& text) {
      if (OnChanged) OnChanged(column, text);
    });
    FEditors[c] = editor;
  }
  // Boxes created under an already visible parent stay hidden until Relayout shows them.
  Relayout();
}

QLineEdit* TGridFilterRow::Editor(int column) const {
  return column >= 0 && column < int(FEditors.size()) ? FEditors[std::size_t(column)] : nullptr;
}

void TGridFilterRow::Relayout() {
  for (std::size_t c = 0; c < FEditors.size(); ++c) {
    if (!FEditors[c]) continue;
    // Clipping cuts a partly scrolled column's box at the strip's edge: a cell at 450, 100 wide,
    // in a 500 wide strip gets a 50 wide box.
    const QRect cell = CellRect(int(c)).intersected(rect());
    FEditors[c]->setVisible(!cell.isEmpty());
    if (!cell.isEmpty()) FEditors[c]->setGeometry(cell);
  }
}

TGridFooterBar::TGridFooterBar(QTableView& view, QWidget* parent) : TGridBand(view, parent) {
  setFixedHeight(fontMetrics().height() + 10);
}

void TGridFooterBar::SetCells(std::vector<TCell> cells) {
  FCells = std::move(cells);
  update();
}

void TGridFooterBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), GridColor(TAppColor::SurfaceMuted));
  painter.setPen(GridColor(TAppColor::Border));
  painter.drawLine(rect().topLeft(), rect().topRight());
  for (std::size_t c = 0; c < FCells.size(); ++c) {
    const QRect cell = CellRect(int(c));
    const TCell& footer = FCells[c];
    if (cell.isEmpty() || footer.Text.isEmpty()) continue;
    if (footer.Style.Background) painter.fillRect(cell, GridColor(*footer.Style.Background));
    // Each cell starts again from the widget's font, so one cell's bold or size does not carry
    // over to the next.
    QFont font = this->font();
    font.setBold(footer.Style.Bold.value_or(true));
    if (footer.Style.PointSize) font.setPointSizeF(*footer.Style.PointSize);
    painter.setFont(font);
    painter.setPen(footer.Style.TextColor ? GridColor(*footer.Style.TextColor) : palette().color(QPalette::WindowText));
    const Qt::Alignment align = (footer.Number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    painter.drawText(cell.adjusted(4, 0, -4, 0), int(align), footer.Text);
  }
}
