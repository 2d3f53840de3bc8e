#pragma once

#include "OpenCtr.Controller.h"

#include <BaseForm.h>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The open-counter dialog: the opening float, an optional note and the choice to print the opening
// receipt on a chosen template. Ends with OK once the counter row is written, else Cancel.
class TfrmOpenCtr : public TBaseForm {
public:
  explicit TfrmOpenCtr(QWidget* owner);

  // Shows the dialog; on OK `amount` is the typed float (0 when it is no amount) and `print` the
  // print choice; both reset on Cancel.
  static bool Execute(QWidget* owner, Currency& amount, bool& print);

  QLineEdit* edOpenCounterAmount = nullptr;
  QLineEdit* edNote = nullptr;
  QCheckBox* cbxPrint = nullptr;
  QComboBox* cbOpenCounterTemplate = nullptr;
  QPushButton* btnOpenCounter = nullptr;
  QPushButton* btnCancel = nullptr;

  // Opens the counter, as the button does; a database error is shown and the dialog stays.
  void btnOpenCounterClick();

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TOpenCtrController FController;
};
