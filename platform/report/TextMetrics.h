#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Text measurement in millimetres, the same for layout and every output, so a line that fits when
// laid out fits when drawn. Needs a QGuiApplication.
QFont ReportFont(const std::string& family, double points, bool bold);
double LineHeightMm(const QFont& font);
double TextWidthMm(const QFont& font, const QString& text);
// Splits at line breaks, then (wordWrap) at blanks so each line fits widthMm; a word longer than a
// line is broken between characters.
QStringList WrapText(const QFont& font, const QString& text, double widthMm, bool wordWrap);
