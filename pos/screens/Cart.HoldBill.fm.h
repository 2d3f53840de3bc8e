#pragma once

#include <BaseForm.h>

#include <string>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Hold Bill": asks for the held bill's optional remark (at most 200 characters, with a counter)
// and whether to print the hold-bill slip. Enter on the print box toggles it; Esc cancels.
class TfrmHoldBill : public TBaseForm {
public:
  explicit TfrmHoldBill(QWidget* AOwner = nullptr);

  // True with the trimmed remark and the print choice; false with an empty remark.
  static bool Execute(std::string& ARemark, bool& APrint, QWidget* AOwner = nullptr);

  QLabel* lblRemark = nullptr;
  QPlainTextEdit* mmoRemark = nullptr;
  QLabel* lblCounter = nullptr;
  QCheckBox* cbxPrint = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void RemarkChanged();
};
