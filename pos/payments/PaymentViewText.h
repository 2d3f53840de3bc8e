#pragma once

#include <QLabel>
#include <QString>

#include <string>

// Text helpers of the payment windows. Names, references and amounts may come from terminals and
// services, so labels never interpret them as rich text.
inline QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
