#pragma once

#include "Login.Controller.h"

#include <BaseForm.h>

#include <QPixmap>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

// The sign-in module: picture on the left, the staff login card on the right (centred alone on
// narrow screens).
class TfrmLogin : public TBaseForm {
public:
  TfrmLogin(QWidget* owner, IMainWindow& mainWindow, TLoginServices services);

  TLoginController& Controller() { return FController; }
  void LoadLoginImages();

  QLabel* imgLogo1 = nullptr;
  QFrame* pnlStaffLogin = nullptr;
  QLineEdit* edStaffID = nullptr;
  QLineEdit* edPassword = nullptr;
  QPushButton* btnLogin = nullptr;
  QToolButton* imgSetting = nullptr;
  QMenu* popImage = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void LoginClick();
  void LoadPicture();
  void SetFitMode(int mode);

  TLoginController FController;
  QPixmap FPicture;        // the file picture, or none for the built-in one
  int FFitMode = 2;        // 2 proportional stretch, 3 fit
};
