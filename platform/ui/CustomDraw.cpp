/*
 * Paints rounded shapes in the theme colours: one inside a painter the caller already has open,
 * the other with a painter of its own on the widget.
 */
#include "CustomDraw.h"

#include "AppColor.h"

#include <QPainter>
#include <QPainterPath>
#include <QRect>
#include <QString>
#include <QWidget>

void PaintModeBox(QPainter& painter, const QRect& area, bool selected, const QString& caption) {
  // The painter belongs to the caller, so its pen, brush and hints are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0xDDDDDD));
  painter.setBrush(QColor(selected ? TAppColor::Primary : TAppColor::SurfaceMuted));
  painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.setPen(QColor(selected ? TAppColor::OnPrimary : TAppColor::TextMuted));
  painter.drawText(area, Qt::AlignCenter, caption);
  painter.restore();
}

void PaintDialogCard(QWidget& widget) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // The half-pixel inset centres the one-pixel border on whole pixels, keeping it sharp and inside
  // the widget.
  path.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  painter.fillPath(path, Qt::white);
  painter.setPen(QColor(TAppColor::Border));
  painter.drawPath(path);
}
