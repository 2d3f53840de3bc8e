/*
 * Asks for a staff ID and password in a frameless modal dialog and passes both to FController,
 * which received the required rights at construction. Enter in the staff ID moves on to the
 * password; Enter there, or the Authenticate button, runs the check. A grant closes the dialog
 * with mrOk, while a refusal leaves it open for another try. Prompt wraps all this into a yes or
 * no for the caller.
 */
#include "Authorization.fm.h"

#include "FormFields.h"

#include <AppColor.h>
#include <CustomDraw.h>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAuthorization::TfrmAuthorization(QWidget* owner, std::vector<std::string> accessRight)
    : TBaseForm(owner), FController(std::move(accessRight)) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(460, 420);
  setWindowTitle("Authorization Required");

  auto* title = new QLabel("Authorization Required", this);
  title->setStyleSheet(QString("font-size: 16pt; font-weight: 700; color: %1;").arg(ColorText(TAppColor::TextPrimary)));
  auto* hint = new QLabel("A supervisor signs in to allow this action.", this);
  hint->setStyleSheet(QString("color: %1;").arg(ColorText(TAppColor::TextMuted)));
  edStaffID = NewTextField(this, "Enter staff ID");
  UpperCaseAsTyped(edStaffID);
  edPwd = NewTextField(this, "Enter password");
  MaskWithReveal(edPwd);
  btnCancel = new QPushButton("Cancel", this);
  btnAuthenticate = new QPushButton("Authenticate", this);
  for (QPushButton* b : {btnCancel, btnAuthenticate}) {
    b->setMinimumHeight(42);
    // Enter in a field is handled by the returnPressed connections below; an auto-default button
    // could take the same key as a click.
    b->setAutoDefault(false);
  }
  SetButtonColors(btnAuthenticate, TAppColor::Primary, TAppColor::OnPrimary);
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(btnAuthenticate, &QPushButton::clicked, this, [this] { AuthenticateClick(); });
  connect(edStaffID, &QLineEdit::returnPressed, this, [this] { edPwd->setFocus(); });
  connect(edPwd, &QLineEdit::returnPressed, this, [this] { AuthenticateClick(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnAuthenticate);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(32, 28, 32, 28);
  layout->setSpacing(8);
  layout->addWidget(title);
  layout->addWidget(hint);
  layout->addSpacing(14);
  layout->addWidget(NewFieldCaption(this, "BADGE_BLACK", "Staff ID"));
  layout->addWidget(edStaffID);
  layout->addSpacing(6);
  layout->addWidget(NewFieldCaption(this, "PIN", "Password"));
  layout->addWidget(edPwd);
  layout->addStretch();
  layout->addLayout(buttons);
}

bool TfrmAuthorization::Prompt(const std::vector<std::string>& rightIds) {
  // The dialog lives for one call, so each prompt starts with empty fields and its own controller.
  // Any result but mrOk counts as refused.
  TfrmAuthorization dialog(nullptr, rightIds);
  return dialog.ShowModal() == mrOk;
}

void TfrmAuthorization::AuthenticateClick() {
  TAuthorizationController::TResult result;
  try {
    result = FController.Authenticate(edStaffID->text().toStdString(), edPwd->text().toStdString());
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtError, mbOK);
  }
  // The password is emptied after every attempt, also when Authenticate threw. The staff ID stays
  // unless the result asks for it to be cleared.
  edPwd->clear();
  if (result.Granted) {
    SetModalResult(mrOk);
  } else if (result.ClearStaffId) {
    edStaffID->clear();
    edStaffID->setFocus();
  }
}

void TfrmAuthorization::keyPressEvent(QKeyEvent* event) {
  // Esc goes through the Cancel button, so both ways out end in the same mrCancel.
  if (event->key() == Qt::Key_Escape) btnCancel->click();
  else TBaseForm::keyPressEvent(event);
}

// The window background is translucent, so the visible card has to be painted here.
void TfrmAuthorization::paintEvent(QPaintEvent*) { PaintDialogCard(*this); }
