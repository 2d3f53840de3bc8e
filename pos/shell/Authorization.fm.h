#pragma once

#include <Authorization.Controller.h>
#include <BaseForm.h>

#include <string>
#include <vector>

class QLineEdit;
class QPushButton;

// "Authorization Required": a user who holds every listed right signs in on the spot with staff ID
// and PIN. Closes with mrOk when that user qualifies, mrCancel on Cancel or Esc.
class TfrmAuthorization : public TBaseForm {
public:
  TfrmAuthorization(QWidget* owner, std::vector<std::string> accessRight);

  // The prompt the access checks use: the dialog, modally, for the rights given.
  static bool Prompt(const std::vector<std::string>& rightIds);

  QLineEdit* edStaffID = nullptr;
  QLineEdit* edPwd = nullptr;
  QPushButton* btnAuthenticate = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  void AuthenticateClick();

  TAuthorizationController FController;
};
