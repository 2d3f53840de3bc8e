#pragma once

#include "PaymentDetails.Controller.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// One stored payment of a past sale, with its reference and method editable in place, over
// TPaymentDetailsController. Ends with OK when something was saved, else with Cancel.
class TfrmPaymentDetails : public QDialog {
public:
  TfrmPaymentDetails(QWidget* AOwner, const TSalesPayment& ASalesPayment, bool AIsPosted, bool AIsAPI,
                     std::int64_t ACounterID, TPaymentDetailsServices AServices = ProgramServices());

  static TPaymentDetailsServices ProgramServices();
  TPaymentDetailsController& Controller() { return *FController; }

  QLabel* lblValueMethod;
  QLabel* lblValueRate;
  QLabel* lblValueAmt;
  QLabel* lblValueReferNo;
  QComboBox* cbxPaymentMethod;
  QLineEdit* edtReferNo;
  QPushButton* btnOK;
  QWidget* pnlButtons;
  QPushButton* btnCancel;
  QPushButton* btnSave;
  QPushButton* pnlEditButton;

private:
  void ShowValues();
  void SetEditMode(bool AOn);

  std::unique_ptr<TPaymentDetailsController> FController;
  bool FInitialize = false;
};
