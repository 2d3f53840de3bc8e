/*
 * Lays out the window shown after a paid sale and fills it with texts made by the controller
 * functions. The constructor builds empty value labels, so SetSummary has to be called before the
 * window is shown. Printing leaves the window open, while the ways of closing it meet in the
 * overridden done, because QDialog's accept and reject both call that virtual method.
 */
#include "PaymentReceivedDialog.fm.h"

#include "PaymentReceivedDialog.Controller.h"
#include "PaymentViewText.h"

#include <ImageResources.h>
#include <ShortcutFilter.h>

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPaymentReceivedDialog::TfrmPaymentReceivedDialog(std::function<void()> APrint, const std::string& APrintShortcut,
                                                     QWidget* AOwner)
    : QDialog(AOwner), FPrint(std::move(APrint)) {
  setWindowTitle("Payment Received Dialog");
  auto* layout = new QVBoxLayout(this);
  auto* picture = new QLabel(this);
  LoadImageResource(picture, "CHECK_CIRCLE");
  picture->setAlignment(Qt::AlignCenter);
  layout->addWidget(picture);
  auto* title = PlainLabel("Payment Received", this);
  QFont big = title->font();
  // Sizes are set relative to the font the label already has, so the heading grows with the
  // application font.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  lblInvoiceNo = PlainLabel("", this);
  lblInvoiceNo->setAlignment(Qt::AlignCenter);
  layout->addWidget(lblInvoiceNo);

  auto* grid = new QGridLayout();
  lblTotalValue = PlainLabel("", this);
  lblTenderValue = PlainLabel("", this);
  lblChangeValue = PlainLabel("", this);
  int row = 0;
  // The first element names std::pair so that the list's type can be deduced; the other braces
  // then convert to it. The row number advances only after the value is placed, which keeps
  // caption and value on one row.
  for (auto [caption, value] : {std::pair{"Total", lblTotalValue}, {"Tender", lblTenderValue}, {"Change", lblChangeValue}}) {
    grid->addWidget(PlainLabel(caption, this), row, 0);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(value, row++, 1);
  }
  QFont changeFont = lblChangeValue->font();
  changeFont.setPointSize(changeFont.pointSize() + 8);
  changeFont.setBold(true);
  lblChangeValue->setFont(changeFont);
  layout->addLayout(grid);

  btnPrint = new QPushButton(QString::fromStdString(PaymentReceivedPrintCaption(APrintShortcut)), this);
  btnPrint->setIcon(ImageIcon("PRINT"));
  btnComplete = new QPushButton("Complete", this);
  // As the default button, Complete also answers Enter.
  btnComplete->setDefault(true);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnPrint);
  buttons->addWidget(btnComplete);
  layout->addLayout(buttons);

  // The callback may be empty, in which case a click does nothing.
  connect(btnPrint, &QPushButton::clicked, this, [this] {
    if (FPrint) FPrint();
  });
  connect(btnComplete, &QPushButton::clicked, this, [this] { done(Accepted); });
  // The shortcut clicks the button instead of calling FPrint, so both ways of printing share the
  // empty check above.
  TShortcutFilter::Instance().Add(this, TextToShortCut(APrintShortcut), [this] { btnPrint->click(); });
}

void TfrmPaymentReceivedDialog::SetSummary(const std::string& AInvoiceNo, const std::string& ACurrency, Currency ATotal,
                                           Currency ATender, Currency AChange) {
  const TPaymentReceivedSummary summary = MakePaymentReceivedSummary(AInvoiceNo, ACurrency, ATotal, ATender, AChange);
  lblInvoiceNo->setText(QString::fromStdString(summary.InvoiceNo));
  lblTotalValue->setText(QString::fromStdString(summary.Total));
  lblTenderValue->setText(QString::fromStdString(summary.Tender));
  lblChangeValue->setText(QString::fromStdString(summary.Change));
}

// Escape, the close box and Complete all end the dialog as done.
void TfrmPaymentReceivedDialog::done(int) { QDialog::done(Accepted); }
