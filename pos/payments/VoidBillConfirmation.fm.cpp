/*
 * Builds the void dialog and runs it modally. Each edit of the remark passes through
 * RemarkChanged, which enforces the length limit and refreshes the counter. Void copies the remark
 * into the controller before closing with mrOk, and Execute reads it from there once ShowModal
 * returns.
 */
#include "VoidBillConfirmation.fm.h"

#include <AppColor.h>
#include <CustomDraw.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QVBoxLayout>

TfrmVoidBillConfirmation::TfrmVoidBillConfirmation(QWidget* owner) : TBaseForm(owner) {
  setWindowTitle("Void Bill");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(420, 300);

  lblVoidBill = new QLabel("Void Bill", this);
  lblVoidBill->setStyleSheet(
      QString("font-size: 15pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  lblRemark = new QLabel("Remark (Optional)", this);
  mmoRemark = new QPlainTextEdit(this);
  // Tab moves on to the next control instead of entering a tab character in the remark.
  mmoRemark->setTabChangesFocus(true);
  lblCounter = new QLabel(this);
  lblCounter->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  btnCancel = new QPushButton("Cancel", this);
  btnVoid = new QPushButton("Void", this);
  SetButtonColors(btnVoid, TAppColor::Primary, TAppColor::OnPrimary);
  // With no default button, Enter pressed elsewhere in the dialog does not trigger Void.
  btnVoid->setDefault(false);
  btnVoid->setAutoDefault(false);
  btnCancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnVoid);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 20);
  layout->addWidget(lblVoidBill);
  layout->addWidget(lblRemark);
  layout->addWidget(mmoRemark, 1);
  layout->addWidget(lblCounter);
  layout->addLayout(buttons);

  connect(mmoRemark, &QPlainTextEdit::textChanged, this, [this] { RemarkChanged(); });
  connect(btnVoid, &QPushButton::clicked, this, [this] {
    FController.Confirm(mmoRemark->toPlainText().toStdString());
    SetModalResult(mrOk);
  });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // No edit has happened yet, so this call fills the counter with "0/150".
  RemarkChanged();
}

void TfrmVoidBillConfirmation::RemarkChanged() {
  const int limit = TVoidBillConfirmationController::MaxRemarkLength;
  QString text = mmoRemark->toPlainText();
  // A plain text box has no length limit of its own: typed or pasted text beyond it is cut off.
  if (text.size() > limit) {
    text.truncate(limit);
    // setPlainText emits textChanged, which would re-enter RemarkChanged without the blocker.
    const QSignalBlocker blocker(mmoRemark);
    mmoRemark->setPlainText(text);
    // setPlainText leaves the cursor at the start; typing should go on at the end.
    mmoRemark->moveCursor(QTextCursor::End);
  }
  // Counts UTF-16 units after the cut: 160 pasted letters give 150, while one emoji usually counts
  // as two.
  const int length = int(text.size());
  lblCounter->setText(QString::fromStdString(TVoidBillConfirmationController::CounterText(length)));
  lblCounter->setStyleSheet(
      QString("color: %1;").arg(ColorText(TVoidBillConfirmationController::CounterColor(length))));
}

void TfrmVoidBillConfirmation::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }

bool TfrmVoidBillConfirmation::Execute(std::string& remark, QWidget* owner) {
  TfrmVoidBillConfirmation window(owner);
  const bool ok = window.ShowModal() == mrOk;
  // Any result but mrOk also overwrites what the caller's string held.
  remark = ok ? window.VoidRemark() : std::string();
  return ok;
}
