#pragma once

#include <Authorization.Controller.h>
#include <BaseForm.h>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// "Authorization Required": a user holding every listed right signs in on the spot with staff ID
// and PIN. OK only after a successful authentication; the signed-in user does not change.
class TfrmAuthorization : public TBaseForm {
public:
  TfrmAuthorization(QWidget* owner, std::vector<std::string> accessRight);

  QLineEdit* edStaffID = nullptr;
  QLineEdit* edPwd = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnAuthenticate = nullptr;

private:
  void AuthenticateClick();

  TAuthorizationController FController;
};

// Makes the dialog the program's supervisor prompt (CheckAccessRight, RequestAuthorization).
void RegisterAuthorizationDialog();
