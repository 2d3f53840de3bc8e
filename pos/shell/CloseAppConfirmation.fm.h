#pragma once

#include <BaseForm.h>

#include <functional>

class QPushButton;

// Asked before the program closes: "Quit" returns mrYes; Esc or the close box keep the program
// running (mrCancel). "Backup" opens the backup folders window and stays open afterwards.
class TfrmCloseAppConfirmation : public TBaseForm {
public:
  explicit TfrmCloseAppConfirmation(QWidget* owner = nullptr);

  // The backup folders window, run modally over the confirmation; without one the Backup button is
  // hidden.
  static void SetBackupWindow(std::function<void(QWidget* owner)> runBackupWindow);

  QPushButton* btnBackup = nullptr;
  QPushButton* btnQuit = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
