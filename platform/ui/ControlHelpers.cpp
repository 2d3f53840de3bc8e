#include "ControlHelpers.h"

#include <QWidget>

THorizontalPlacement CenterWithMargin(int availableWidth, int minWidth, int maxWidth) {
  int width = availableWidth - 80;
  if (maxWidth > 0 && width > maxWidth) width = maxWidth;
  if (minWidth > 0 && width < minWidth) width = minWidth;
  return {(availableWidth - width) / 2, width};
}

void CenterControlWithMargin(QWidget* control, int availableWidth) {
  if (!control) return;
  const int maxWidth = control->maximumWidth() >= QWIDGETSIZE_MAX ? 0 : control->maximumWidth();
  const THorizontalPlacement p = CenterWithMargin(availableWidth, control->minimumWidth(), maxWidth);
  control->setGeometry(p.Left, control->y(), p.Width, control->height());
}
