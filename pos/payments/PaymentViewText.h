#pragma once

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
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

// The closing rows both payment screens show under their tenders: Gain/Loss (a panel the screen
// hides when there is none), Outstanding and the no-change box.
struct TPaymentSummaryRows {
  QWidget* GainLossPanel = nullptr;
  QLabel* GainLossValue = nullptr;
  QLabel* OutstandingValue = nullptr;
  QCheckBox* NoChange = nullptr;
};

inline TPaymentSummaryRows AddPaymentSummaryRows(QWidget* owner, QBoxLayout* layout) {
  TPaymentSummaryRows rows;
  rows.GainLossPanel = new QWidget(owner);
  auto* gainLoss = new QHBoxLayout(rows.GainLossPanel);
  gainLoss->addWidget(PlainLabel("Gain/Loss", rows.GainLossPanel));
  rows.GainLossValue = PlainLabel("", rows.GainLossPanel);
  gainLoss->addWidget(rows.GainLossValue);
  layout->addWidget(rows.GainLossPanel);
  auto* outstanding = new QHBoxLayout();
  outstanding->addWidget(PlainLabel("Outstanding", owner));
  rows.OutstandingValue = PlainLabel("", owner);
  outstanding->addWidget(rows.OutstandingValue);
  layout->addLayout(outstanding);
  rows.NoChange = new QCheckBox("No change will be given (All goes to Gain/Loss)", owner);
  layout->addWidget(rows.NoChange);
  return rows;
}
