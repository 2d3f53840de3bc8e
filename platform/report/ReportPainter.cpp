/*
 * Draws the objects of a prepared page in list order, so a later object covers an earlier one.
 * Millimetre positions are turned into device pixels, then each object's kind chooses between text
 * lines, outlines, image bytes and barcode bars. Objects whose picture cannot be loaded or whose
 * barcode comes back without a size leave their place blank.
 */
#include "ReportPainter.h"

#include "Barcode.h"
#include "TextMetrics.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

void PaintPreparedPage(QPainter& painter, const TPreparedPage& page, double dotsPerInch) {
  // Pixels per millimetre: at 96 dpi k is about 3.78, so a 210 mm page spans about 794 pixels.
  const double k = dotsPerInch / 25.4;
  auto rect = [k](double left, double top, double width, double height) {
    return QRectF(left * k, top * k, width * k, height * k);
  };
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  for (const TPreparedObject& object : page.Objects) {
    const QRectF box = rect(object.Left, object.Top, object.Width, object.Height);
    if (object.Kind == "Text") {
      const QFont font = ReportFont(object.FontName, object.FontSize, object.Bold);
      painter.setFont(font);
      painter.setPen(Qt::black);
      const double lineHeight = LineHeightMm(font);
      const Qt::Alignment align = object.Align == TTextAlign::Center ? Qt::AlignHCenter
                                  : object.Align == TTextAlign::Right ? Qt::AlignRight
                                                                      : Qt::AlignLeft;
      // Text breaks only at the line feeds it already holds; nothing wraps here, and TextDontClip
      // lets a long line run past its box.
      const QStringList lines = QString::fromStdString(object.Text).split('\n');
      for (int i = 0; i < lines.size(); ++i) {
        const QRectF line = rect(object.Left, object.Top + i * lineHeight, object.Width, lineHeight);
        painter.drawText(line, int(align | Qt::AlignTop) | Qt::TextDontClip, lines[i]);
      }
    } else if (object.Kind == "Line" || object.Kind == "Frame") {
      QPen pen(Qt::black);
      // A line never gets thinner than one pixel: 0.2 mm at 96 dpi would be 0.76 and is drawn as
      // 1, while at 600 dpi it is about 4.7.
      pen.setWidthF(std::max(object.LineWidth * k, 1.0));
      painter.setPen(pen);
      painter.setBrush(Qt::NoBrush);
      if (object.Kind == "Line")
        painter.drawLine(box.topLeft(), box.bottomRight());
      else
        painter.drawRect(box);
    } else if (object.Kind == "Picture" && !object.Picture.empty()) {
      QImage image;
      if (image.loadFromData(reinterpret_cast<const uchar*>(object.Picture.data()), int(object.Picture.size())))
        painter.drawImage(box, image);
    } else if (!object.BarcodeType.empty() && !object.BarcodeData.empty()) {
      const TBarcodeShape shape = EncodeBarcode(object.BarcodeType, object.BarcodeData);
      // The scales below divide by these sizes.
      if (shape.Width <= 0 || shape.Height <= 0) continue;
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::black);
      if (object.Kind == "Barcode2D") {
        // One scale for both axes keeps the modules square: a 25 by 25 shape in a 100 by 80 box
        // gets 3.2 and fills 80 by 80 from the top-left corner.
        const double scale = std::min(box.width() / shape.Width, box.height() / shape.Height);
        for (const auto& bar : shape.Bars)
          painter.drawRect(QRectF(box.left() + bar.X * scale, box.top() + bar.Y * scale, bar.Width * scale, bar.Height * scale));
      } else {
        // Here only the width is scaled; every bar takes the full height of the box, whatever its
        // own Y and Height say.
        const double scale = box.width() / shape.Width;
        for (const auto& bar : shape.Bars)
          painter.drawRect(QRectF(box.left() + bar.X * scale, box.top(), bar.Width * scale, box.height()));
      }
    }
  }
  painter.restore();
}
