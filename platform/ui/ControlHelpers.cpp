/*
 * Sizes and fills Qt widgets from code. The two geometry tasks are split in half: a pure
 * calculation on plain numbers, and a wrapper that reads those numbers from the widget, translates
 * Qt's "no maximum" into 0 and applies the result. The remaining helpers act on a widget or dialog
 * directly.
 */
#include "ControlHelpers.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QTableView>
#include <QWidget>

#include <cmath>
#include <stdexcept>

THorizontalPlacement CenterWithMargin(int availableWidth, int minWidth, int maxWidth) {
  int width = availableWidth - 80;
  if (maxWidth > 0 && width > maxWidth) width = maxWidth;
  // The minimum is applied last and wins over the maximum. With 1000 available and a maximum of
  // 600, 920 becomes 600 and left is 200; with 300 available and a minimum of 400, left is -50 and
  // the control overhangs both sides equally.
  if (minWidth > 0 && width < minWidth) width = minWidth;
  return {(availableWidth - width) / 2, width};
}

void CenterControlWithMargin(QWidget* control, int availableWidth) {
  if (!control) return;
  const int maxWidth = control->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : control->maximumWidth();
  const THorizontalPlacement p = CenterWithMargin(availableWidth, control->minimumWidth(), maxWidth);
  control->setGeometry(p.Left, control->y(), p.Width, control->height());
}

int GridHeightForRows(const TGridHeightInput& in) {
  // Pixel values are meant for 96 dpi; at 120 dpi, 6 becomes 7.5 and rounds to 8.
  auto scaled = [&](int px) { return int(std::lround(in.Dpi * px / 96.0)); };
  const int rowHeight = in.RowHeight > 0 ? in.RowHeight : scaled(6) + in.TextHeight;
  const int header = in.HeaderHeight < 0 ? 0 : in.HeaderHeight > 0 ? in.HeaderHeight : scaled(8) + in.TextHeight;
  // Five rows with a text height of 16 at 96 dpi, derived header and no frame give 24 + 5 * 22 + 0
  // + 2 = 136. Here the maximum is applied last and so wins over the minimum.
  int height = header + in.Rows * rowHeight + std::max(0, in.Frame) + scaled(2);
  if (height < in.MinHeight) height = in.MinHeight;
  if (in.MaxHeight > 0 && height > in.MaxHeight) height = in.MaxHeight;
  return height;
}

void FitGridHeightToRows(QTableView* grid) {
  if (!grid || !grid->model()) return;
  TGridHeightInput in;
  in.Rows = grid->model()->rowCount();
  in.TextHeight = grid->fontMetrics().boundingRect("Wg").height();
  in.RowHeight = in.Rows > 0 ? grid->rowHeight(0) : 0;
  in.HeaderHeight = grid->horizontalHeader()->isVisible() ? grid->horizontalHeader()->height() : -1;
  // What is neither viewport nor header counts as frame, which includes a horizontal scroll bar
  // while one is shown.
  in.Frame = grid->height() - grid->viewport()->height() - (in.HeaderHeight > 0 ? in.HeaderHeight : 0);
  in.Dpi = grid->logicalDpiY();
  in.MinHeight = grid->minimumHeight();
  in.MaxHeight = grid->maximumHeight() >= QWIDGETSIZE_MAX ? 0 : grid->maximumHeight();
  const int height = GridHeightForRows(in);
  if (height != grid->height()) grid->setFixedHeight(height);
}

void FitComboWidthToText(QComboBox* combo, int padding) {
  if (!combo) return;
  combo->setFixedWidth(combo->fontMetrics().horizontalAdvance(combo->currentText()) + padding);
}

std::string SelectFolder(const std::string& initialFolder, const std::string& title) {
  const QString start = QFileInfo(QString::fromStdString(initialFolder)).isDir() ? QString::fromStdString(initialFolder)
                                                                                  : QDir::homePath();
  return QFileDialog::getExistingDirectory(nullptr, QString::fromStdString(title), start).toStdString();
}

void LoadImageFromBytes(QWidget* control, const std::string& bytes) {
  // Empty bytes return before the type check, so the exception needs actual picture data. Bytes
  // that cannot be decoded leave the pixmap null, which clears the label.
  if (!control || bytes.empty()) return;
  auto* label = qobject_cast<QLabel*>(control);
  if (!label) throw std::invalid_argument(std::string("Unsupported control type: ") + control->metaObject()->className());
  QPixmap picture;
  picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
  label->setPixmap(picture);
}
