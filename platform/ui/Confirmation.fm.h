#pragma once

#include "BaseForm.h"

#include <string>

class QLabel;
class QPushButton;

// The Yes/No question window: picture, title, message; "Yes" (or Enter) returns mrOk, "No" (or Esc)
// returns mrCancel.
class TfrmConfirmation : public TBaseForm {
public:
  TfrmConfirmation(QWidget* owner, const std::string& title, const std::string& message);

  void SetImage(const std::string& image);
  void SetTitle(const std::string& title);
  void SetMessage(const std::string& message);

  QPushButton* btnYes = nullptr;
  QPushButton* btnNo = nullptr;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QLabel* imgConfirmation = nullptr;
  QLabel* lblTitle = nullptr;
  QLabel* lblMessage = nullptr;
};
