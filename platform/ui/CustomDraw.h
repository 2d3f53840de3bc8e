#pragma once

class QPainter;
class QRect;
class QString;
class QWidget;

// One segment of a two-way switch (a "mode box"): rounded rectangle with a light grey pen, filled
// with the accent colour and white text when selected, muted fill and text otherwise; the caption
// centred.
void PaintModeBox(QPainter& painter, const QRect& area, bool selected, const QString& caption);

// The frameless dialogs' card: the whole widget as a white rounded rectangle with a border line.
// Call from the widget's paintEvent.
void PaintDialogCard(QWidget& widget);
