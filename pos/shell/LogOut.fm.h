#pragma once

#include <BaseForm.h>

class QPushButton;

// "Are you sure you want to log out?": Logout (or Enter) returns mrOk after dropping the signed-in
// user's rights; Cancel (or Esc) returns mrCancel.
class TfrmLogOut : public TBaseForm {
public:
  explicit TfrmLogOut(QWidget* owner = nullptr);

  QPushButton* btnLogout = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};
