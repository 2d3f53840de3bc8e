#include "Authorization.fm.h"

#include "WindowParts.h"

#include <AppColor.h>
#include <MainForm.h>
#include <UserAuthorization.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAuthorization::TfrmAuthorization(QWidget* owner, std::vector<std::string> accessRight)
    : TBaseForm(owner), FController(std::move(accessRight)) {
  setObjectName("frmAuthorization");
  setWindowTitle("Authorization Required");
  setWindowFlag(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet(QString("#frmAuthorization { background: white; border: 1px solid %1; }").arg(ColorText(TAppColor::Border)));
  setFixedWidth(420);

  edStaffID = NewTextBox(this, "Enter your staff ID");
  UpperCaseAsTyped(edStaffID);
  edPwd = NewPasswordBox(this, "Enter your password");
  btnCancel = NewButton(this, "Cancel");
  btnAuthenticate = NewPrimaryButton(this, "Authenticate");

  connect(edStaffID, &QLineEdit::returnPressed, this, [this] { edPwd->setFocus(); });
  connect(edPwd, &QLineEdit::returnPressed, this, [this] { AuthenticateClick(); });
  connect(btnAuthenticate, &QPushButton::clicked, this, [this] { AuthenticateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnAuthenticate);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 24, 28, 24);
  layout->setSpacing(8);
  layout->addWidget(NewTitle(this, "Authorization Required"));
  layout->addWidget(NewSubtitle(this, "A user who holds this right may sign in here to allow the action."));
  layout->addSpacing(12);
  layout->addWidget(NewFieldCaption(this, "BADGE_BLACK", "Staff ID"));
  layout->addWidget(edStaffID);
  layout->addSpacing(6);
  layout->addWidget(NewFieldCaption(this, "PIN", "Password"));
  layout->addWidget(edPwd);
  layout->addSpacing(16);
  layout->addLayout(buttons);
  edStaffID->setFocus();
}

void TfrmAuthorization::AuthenticateClick() {
  TAuthorizationController::TResult result;
  try {
    result = FController.Authenticate(edStaffID->text().toStdString(), edPwd->text().toStdString());
  } catch (const std::exception& e) {
    // The dialog stays open; the user may try again or cancel.
    MessageDlg(e.what(), mtError, mbOK);
  }
  edPwd->clear();
  if (result.Granted) {
    SetModalResult(mrOk);
    return;
  }
  if (result.ClearStaffId) {
    edStaffID->clear();
    edStaffID->setFocus();
  }
}

void RegisterAuthorizationDialog() {
  SetAuthorizationPrompt([](const std::vector<std::string>& rightIds) {
    TfrmAuthorization dialog(ApplicationMainForm(), rightIds);
    return dialog.ShowModal() == mrOk;
  });
}
