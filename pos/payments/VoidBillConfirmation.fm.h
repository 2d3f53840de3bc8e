#pragma once

#include "VoidBillConfirmation.Controller.h"

#include <BaseForm.h>

#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Void Bill": asks for the optional remark of a bill void. Borderless with rounded corners,
// centred on the main window.
class TfrmVoidBillConfirmation : public TBaseForm {
public:
  explicit TfrmVoidBillConfirmation(QWidget* owner = nullptr);

  // Shows the window modally; true with the remark typed (maybe empty) after Void, false with an
  // empty remark after Cancel.
  static bool Execute(std::string& remark, QWidget* owner = nullptr);

  const std::string& VoidRemark() const { return FController.VoidRemark(); }

  QLabel* lblVoidBill = nullptr;
  QLabel* lblRemark = nullptr;
  QPlainTextEdit* mmoRemark = nullptr;
  QLabel* lblCounter = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnVoid = nullptr;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  void RemarkChanged();

  TVoidBillConfirmationController FController;
};
