/*
 * Shows the number, method and total of a saved refund and prints its receipt through the function
 * given by the owner. The print button and automatic printing share one routine, which turns a
 * failure into a message. The constructor only lays out placeholders, so the owner calls the three
 * setters before showing the dialog.
 */
#include "RefundProcessedDialog.fm.h"

#include <AppColor.h>
#include <CustomDraw.h>
#include <PosDialogs.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

TfrmRefundProcessedDialog::TfrmRefundProcessedDialog(QWidget* owner, std::function<void()> printReceipt, bool autoPrint)
    : TBaseForm(owner), FPrintReceipt(std::move(printReceipt)) {
  setWindowTitle("Refund Processed");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  // With no frame and a translucent background the window has no visible body of its own;
  // paintEvent draws the card behind the controls.
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(420, 320);

  auto* title = new QLabel("Refund Processed", this);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QString("font-size: 15pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  lblInvNo = new QLabel("Invoice No:", this);
  lblInvNo->setAlignment(Qt::AlignCenter);
  // Plain text keeps a number or method name containing "<" from being read as markup.
  lblInvNo->setTextFormat(Qt::PlainText);
  lblTotalRefunded = new QLabel("0.00", this);
  lblMethod = new QLabel(this);
  lblMethod->setTextFormat(Qt::PlainText);
  btnEInvoice = new QPushButton("E-Invoice", this);
  btnPrintReceipt = new QPushButton("Print Receipt", this);
  btnComplete = new QPushButton("Complete", this);
  SetButtonColors(btnComplete, TAppColor::Primary, TAppColor::OnPrimary);

  auto* values = new QGridLayout;
  values->addWidget(new QLabel("Total Refunded", this), 0, 0);
  values->addWidget(lblTotalRefunded, 0, 1, Qt::AlignRight);
  values->addWidget(new QLabel("Method", this), 1, 0);
  values->addWidget(lblMethod, 1, 1, Qt::AlignRight);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnEInvoice);
  buttons->addWidget(btnPrintReceipt);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(title);
  layout->addWidget(lblInvNo);
  layout->addLayout(values);
  layout->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(btnComplete);

  // Exceptions must not leave a Qt slot, and during automatic printing one would abort the
  // constructor. Without a print function this does nothing.
  const auto print = [this] {
    try {
      if (FPrintReceipt) FPrintReceipt();
    } catch (const std::exception& e) {
      PosMessageDlg(e.what(), mtError, mbOK);
    }
  };
  connect(btnPrintReceipt, &QPushButton::clicked, this, print);
  connect(btnComplete, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  // Runs before the dialog is shown and before the setters, so a failure message appears ahead of
  // the confirmation.
  if (autoPrint) print();
}

void TfrmRefundProcessedDialog::SetInvoiceNo(const std::string& invoiceNo) {
  lblInvNo->setText(QString::fromStdString("Invoice No: " + invoiceNo));
}

void TfrmRefundProcessedDialog::SetPaymentMethod(const std::string& paymentMethod) {
  lblMethod->setText(QString::fromStdString(paymentMethod));
}

// Writes two decimals without thousands separators, so 1234.5 becomes "1234.50".
void TfrmRefundProcessedDialog::SetTotalRefunded(Currency totalRefunded) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", totalRefunded.ToDouble());
  lblTotalRefunded->setText(text);
}

void TfrmRefundProcessedDialog::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }
