/*
 * Asks for an optional remark and a print choice before a bill is held. Each edit of the remark
 * goes through RemarkChanged, which cuts the text to the limit and then redraws the counter from
 * what is left. Execute shows the window modally and copies the two inputs out only after Save.
 */
#include "Cart.HoldBill.fm.h"

#include "Cart.HoldBill.Controller.h"
#include "CheckoutDialogWidgets.h"

#include <GeneralHelpers.h>

#include <AppColor.h>
#include <ImageResources.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmHoldBill::TfrmHoldBill(QWidget* AOwner) : TBaseForm(AOwner) {
  setWindowTitle("Hold Bill");
  if (ImageExists("INVOICE")) LoadFormIconResource(this, "INVOICE");
  setMinimumSize(460, 300);
  lblRemark = new QLabel("Remark (Optional)", this);
  mmoRemark = new QPlainTextEdit(this);
  // Tab moves on to the next control instead of being typed into the remark.
  mmoRemark->setTabChangesFocus(true);
  lblCounter = new QLabel(this);
  lblCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cbxPrint = new QCheckBox("Print hold bill receipt", this);
  QHBoxLayout* buttons = NewButtonRow(this, btnCancel, btnSave, "Save");

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(lblRemark);
  layout->addWidget(mmoRemark, 1);
  layout->addWidget(lblCounter);
  layout->addWidget(cbxPrint);
  layout->addLayout(buttons);

  // Enter on the check box toggles it and is consumed, so it does not reach the form as well.
  InstallKeyFilter(cbxPrint, [this](QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    cbxPrint->toggle();
    return true;
  });
  connect(mmoRemark, &QPlainTextEdit::textChanged, this, [this] { RemarkChanged(); });
  connect(btnSave, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // No textChanged has fired yet, so this call gives the counter its first text, "0/200".
  RemarkChanged();
  mmoRemark->setFocus();
}

void TfrmHoldBill::RemarkChanged() {
  QString text = mmoRemark->toPlainText();
  // A plain text box has no length limit of its own: typed or pasted text beyond it is cut off.
  if (text.size() > THoldBillRemark::MaxLength) {
    text.truncate(THoldBillRemark::MaxLength);
    // setPlainText would emit textChanged and enter this method again; the blocker holds that back
    // until the block ends.
    const QSignalBlocker blocker(mmoRemark);
    mmoRemark->setPlainText(text);
    // Replacing the whole text puts the cursor at the start, so it is moved to the end for typing
    // to continue.
    mmoRemark->moveCursor(QTextCursor::End);
  }
  // Measured after the cut: a paste of 250 characters shows "200/200" in red.
  const int length = int(text.size());
  lblCounter->setText(QString::fromStdString(THoldBillRemark::CounterText(length)));
  lblCounter->setStyleSheet(
      QString("color: %1;").arg(ColorText(THoldBillRemark::CounterColor(length, TAppColor::TextPrimary))));
}

bool TfrmHoldBill::Execute(std::string& ARemark, bool& APrint, QWidget* AOwner) {
  // Both results are reset first, so a cancelled dialog leaves an empty remark and no printing.
  ARemark.clear();
  APrint = false;
  TfrmHoldBill window(AOwner);
  if (window.ShowModal() != mrOk) return false;
  // A remark of blanks only comes back empty.
  ARemark = TrimText(window.mmoRemark->toPlainText().toStdString());
  APrint = window.cbxPrint->isChecked();
  return true;
}
