#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a payment's reference: upper-case letters, digits, "-" and "/"; Yes needs a non-blank
// reference. There is no cancel button; closing the window counts as not confirmed.
class TfrmReferenceNumber : public QDialog {
public:
  explicit TfrmReferenceNumber(QWidget* AOwner = nullptr);

  // True and the trimmed reference when Yes was pressed; false and "" otherwise.
  static bool Execute(QWidget* AOwner, const std::string& AMethodName, const std::string& APreset, std::string& ARefNo);

  void SetrefNo(const std::string& ARefNo);
  const std::string& RefNo() const { return FRefNo; }

  // The key as kept: lower-case letters raised; false for anything not allowed.
  static bool FilterKey(char AKey, char& AKept);

  QLabel* lblRefNoRequest;
  QLineEdit* edtRefNo;
  QPushButton* btnClear;
  QPushButton* btnYes;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void Confirm();
  std::string FRefNo;
};
