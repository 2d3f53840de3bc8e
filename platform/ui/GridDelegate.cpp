/*
 * Paints picture and button cells and turns mouse presses on the buttons into calls of the
 * column's ButtonClick hook. Painting, editor placement and hit testing all take their rectangles
 * from ButtonRects, directly or through TextRect, so a button is pressed exactly where it is
 * drawn. Other cells go to the Qt base class. Indexes arrive from the view in filtered and sorted
 * order, so a row is mapped to the source model before the hook sees it.
 */
#include "GridDelegate.h"

#include "GridFilter.h"
#include "GridModel.h"
#include "ImageResources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

// Both models are held by reference and must outlive the delegate.
TGridDelegate::TGridDelegate(TGridModel& model, TGridFilterModel& rows, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model), FRows(rows) {}

// The view's column number is used directly in the source model's list, which relies on the filter
// model keeping columns in the same positions. The index must be valid, as nothing is checked
// here.
const TGridColumn& TGridDelegate::Column(const QModelIndex& index) const {
  return FModel.Columns()[std::size_t(index.column())];
}

std::vector<QRect> TGridDelegate::ButtonRects(const QRect& cell, const std::vector<TGridButton>& buttons) {
  std::vector<QRect> rects;
  const int size = cell.height();
  // QRect::right() is the last pixel inside the cell, so one is added to get the outer edge. In a
  // cell 200 wide and 20 high starting at 0, two right-hand buttons land at 180 and then 160: the
  // first in the list is the outermost.
  int left = cell.left(), right = cell.right() + 1;
  for (const TGridButton& button : buttons) {
    if (button.LeftAligned) {
      rects.emplace_back(left, cell.top(), size, size);
      left += size;
    } else {
      right -= size;
      rects.emplace_back(right, cell.top(), size, size);
    }
  }
  return rects;
}

// Each button can only narrow the text area. With one left and two right buttons in a 200 by 20
// cell, the text runs from pixel 20 to 159.
QRect TGridDelegate::TextRect(const QRect& cell, const std::vector<TGridButton>& buttons) {
  QRect text = cell;
  const std::vector<QRect> rects = ButtonRects(cell, buttons);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (buttons[i].LeftAligned) text.setLeft(std::max(text.left(), rects[i].right() + 1));
    else text.setRight(std::min(text.right(), rects[i].left() - 1));
  }
  return text;
}

void TGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  const TGridColumn& column = Column(index);
  if (column.Kind == TGridColumnKind::ButtonEdit && !column.Buttons.empty())
    editor->setGeometry(TextRect(option.rect, column.Buttons));
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const TGridColumn& column = Column(index);
  if (column.Kind == TGridColumnKind::Image) {
    QStyledItemDelegate::paint(painter, option, index);  // background and selection
    QPixmap picture;
    const QByteArray bytes = index.data(TGridModel::ImageBytesRole).toByteArray();
    const QString name = index.data(TGridModel::ImageNameRole).toString();
    // Bytes take precedence over a resource name. Bytes that cannot be decoded leave the picture
    // null, and the cell then shows only its background.
    if (!bytes.isEmpty()) {
      picture.loadFromData(bytes);
    } else if (!name.isEmpty()) {
      try {
        picture = ImagePixmap(name.toStdString(), option.rect.size().boundedTo(QSize(128, 128)) - QSize(4, 4));
      } catch (const EResNotFound&) {
        // A missing picture leaves the cell empty rather than breaking the paint of the grid.
      }
    }
    if (picture.isNull()) return;
    // The picture shrinks to fit but is not enlarged. In a 44 by 24 cell the box is 40 by 20: a
    // 100 by 50 picture becomes 40 by 20, while a 16 by 16 one scales to 20 by 20 and is bounded
    // back to 16 by 16.
    const QSize size = picture.size().scaled(option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio).boundedTo(picture.size());
    QRect target(QPoint(0, 0), size);
    target.moveCenter(option.rect.center());
    painter->drawPixmap(target, picture);
    return;
  }
  if (column.Kind != TGridColumnKind::ButtonEdit || column.Buttons.empty()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const std::vector<QRect> buttons = ButtonRects(option.rect, column.Buttons);
  QStyleOptionViewItem text = option;
  text.rect = TextRect(option.rect, column.Buttons);
  // The base class paints only the narrowed text rectangle, so the cell's background is first
  // filled across the full width, behind the buttons too. Without a background the default brush
  // paints nothing.
  painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QBrush>());
  QStyledItemDelegate::paint(painter, text, index);
  QStyle* style = option.widget ? option.widget->style() : QApplication::style();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    QStyleOptionButton button;
    button.rect = buttons[i].adjusted(1, 1, -1, -1);
    button.text = QString::fromStdString(column.Buttons[i].Caption);
    button.state = option.state | QStyle::State_Raised;
    button.palette = option.palette;
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
  }
}

bool TGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
  const TGridColumn& column = Column(index);
  // A button acts on the press: when the press closes the cell's open editor, the view hands the
  // release to nobody.
  const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
  if (column.Kind == TGridColumnKind::ButtonEdit && column.ButtonClick &&
      (press || event->type() == QEvent::MouseButtonRelease)) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    const std::vector<QRect> buttons = ButtonRects(option.rect, column.Buttons);
    for (std::size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].contains(at)) {
        // The release over a button is consumed without a second call, and the base class does not
        // see it.
        if (!press) return true;
        // What was typed in the cell counts first; the editor then shows the button's result,
        // so that closing it does not write its older text back.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Storing the text or running the hook may destroy the editor or move the row in the
        // sorted view, so the editor is held by a QPointer that becomes null and the cell by a
        // persistent index that follows its row.
        const QPointer<QWidget> editor = view ? view->indexWidget(index) : nullptr;
        const QPersistentModelIndex cell = index;
        if (editor) setModelData(editor, model, index);
        column.ButtonClick(FModel.Cell(FRows.mapToSource(cell).row()), int(i));
        if (editor && cell.isValid()) {
          setEditorData(editor, cell);
          emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
        return true;
      }
  }
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}
