#include "CustomDraw.h"

#include "AppColor.h"

#include <QPainter>
#include <QRect>
#include <QString>

void PaintModeBox(QPainter& painter, const QRect& area, bool selected, const QString& caption) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QColor(0xDDDDDD));
  painter.setBrush(QColor(selected ? TAppColor::Primary : TAppColor::SurfaceMuted));
  painter.drawRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
  painter.setPen(QColor(selected ? TAppColor::OnPrimary : TAppColor::TextMuted));
  painter.drawText(area, Qt::AlignCenter, caption);
  painter.restore();
}
