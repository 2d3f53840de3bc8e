/*
 * Measures and wraps text in millimetres against one shared in-memory image of 1200 dpi, so
 * results don't depend on a screen or printer. WrapText makes its decisions through TextWidthMm,
 * so the font it gets must be the one the text is later drawn with.
 */
#include "TextMetrics.h"

#include <QFontMetricsF>
#include <QImage>

namespace {
constexpr double MeasureDpi = 1200;

// Only the resolution of this one-pixel image matters: 1200 / 0.0254 gives 47244 dots per metre.
// It is built on the first call and kept.
const QImage& MeasureDevice() {
  static const QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(int(MeasureDpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(int(MeasureDpi / 0.0254 + 0.5));
    return image;
  }();
  return device;
}

double ToMm(double pixels) { return pixels * 25.4 / MeasureDpi; }
}  // namespace

QFont ReportFont(const std::string& family, double points, bool bold) {
  QFont font(QString::fromStdString(family));
  font.setPointSizeF(points);
  font.setBold(bold);
  // Without kerning and hinting, glyph advances are not adjusted by neighbouring letters or a
  // pixel grid.
  font.setKerning(false);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

double LineHeightMm(const QFont& font) {
  return ToMm(QFontMetricsF(font, &MeasureDevice()).height());
}

double TextWidthMm(const QFont& font, const QString& text) {
  return ToMm(QFontMetricsF(font, &MeasureDevice()).horizontalAdvance(text));
}

QStringList WrapText(const QFont& font, const QString& text, double widthMm, bool wordWrap) {
  QStringList lines;
  for (const QString& paragraph : text.split('\n')) {
    QString rest = paragraph;
    if (rest.endsWith('\r')) rest.chop(1);
    if (!wordWrap || TextWidthMm(font, rest) <= widthMm) {
      lines << rest;
      continue;
    }
    QString line;
    for (const QString& word : rest.split(' ')) {
      const QString candidate = line.isEmpty() ? word : line + ' ' + word;
      if (TextWidthMm(font, candidate) <= widthMm) {
        line = candidate;
        continue;
      }
      if (!line.isEmpty()) lines << line;
      line = word;
      // At least one character is taken each time, so the loop ends even if none fits. With room
      // for 4, a word of 10 becomes 4, 4 and 2, and the next word may join the last 2.
      while (line.size() > 1 && TextWidthMm(font, line) > widthMm) {
        int fit = 1;
        while (fit < line.size() && TextWidthMm(font, line.left(fit + 1)) <= widthMm) ++fit;
        lines << line.left(fit);
        line = line.mid(fit);
      }
    }
    lines << line;
  }
  return lines;
}
