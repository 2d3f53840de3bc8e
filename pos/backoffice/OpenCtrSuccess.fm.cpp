/*
 * Adds an opening balance line to the values grid of the base status dialog and fills it before
 * the base runs.
 */
#include "OpenCtrSuccess.fm.h"

#include <PaymentViewText.h>
#include <StringFormatter.h>

#include <QGridLayout>
#include <QLabel>

TfrmOpenCtrSuccess::TfrmOpenCtrSuccess(QWidget* owner) : TfrmCtrStatusBase(owner) {
  setWindowTitle("Open Counter");
  lblCtrBalance = PlainLabel("", this);
  lblCtrBalanceAmt = PlainLabel("", this);
  lblCtrBalanceAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Read once before adding, because the first label already raises the row count and the amount
  // would land one row lower.
  const int row = Values()->rowCount();
  Values()->addWidget(lblCtrBalance, row, 0);
  Values()->addWidget(lblCtrBalanceAmt, row, 1);
  // Called after the labels exist, since the override writes to lblCtrBalance.
  SetStatusTexts();
}

void TfrmOpenCtrSuccess::SetStatusTexts() {
  lblCtrStatus->setText("Counter Opened");
  lblCtrBalance->setText("Opening Balance");
}

int TfrmOpenCtrSuccess::Execute(const std::string& operatorName, Currency ctrBalance, TDateTimeOffset ctrTime,
                                std::int64_t counterId, bool shouldPrint) {
  lblCtrBalanceAmt->setText(Q("RM " + FormatCurrencyValue(ctrBalance)));
  return TfrmCtrStatusBase::Execute(operatorName, ctrBalance, ctrTime, counterId, shouldPrint);
}
