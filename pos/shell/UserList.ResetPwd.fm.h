#pragma once

#include "UserList.ResetPwd.Controller.h"

#include <BaseForm.h>

class QLineEdit;
class QPushButton;

// "Reset Password" of one account: OK after a saved change, Cancel otherwise.
class TResetPwd : public TBaseForm {
public:
  TResetPwd(QWidget* owner, std::int64_t userKey);

  QLineEdit* TextEditOri = nullptr;
  QLineEdit* TextEditNew = nullptr;
  QLineEdit* TextEditConfirm = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnSave = nullptr;

private:
  TResetPwdController FController;
};
