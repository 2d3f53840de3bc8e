#pragma once

#include "SinglePaymentScreen.Controller.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The window of the single payment screen: summary, amount with a number pad, outstanding amount and
// the no-change box, over TSinglePaymentScreenController.
class TfrmSinglePaymentScreen : public QDialog {
public:
  using TServicesMaker = std::function<TSinglePaymentServices(QWidget* ASelf)>;

  TfrmSinglePaymentScreen(QWidget* AOwner, const std::string& ASalesNo, Currency ASubTotal, const TPayment& APayment,
                          TSinglePaymentMode AMode, const TServicesMaker& AMakeServices = ProgramServices);

  // The real services: the payment service's tender and finish with this window as owner, the
  // reference dialog, the checkout's payment methods and the pole display.
  static TSinglePaymentServices ProgramServices(QWidget* ASelf);

  TSinglePaymentScreenController& Controller() { return *FController; }
  // The amount preset as text with the cursor at its end (editing a split line).
  void PresetAmount(const std::string& AText);

  void done(int AResult) override;

  QLabel* lblSubTotalValue;
  QLabel* lblRounding;
  QLabel* lblRoundingValue;
  QLabel* lblPaymentUsed;
  QLabel* lblTotal;
  QLabel* lblTotalValue;
  QLabel* lblCurrencyValue;
  QLabel* lblRateValue;
  QLineEdit* edAmountPaidValue;
  QLabel* lblLocalAmountPaid;
  QLabel* lblLocalAmountPaidValue;
  QWidget* pnlGainLoss;
  QLabel* lblGainLossValue;
  QLabel* lblOutstandingValue;
  QCheckBox* cbxNoChange;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnProceedPayment;

protected:
  void showEvent(QShowEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  QWidget* BuildPad();
  void AmountEdited();
  void PadKey(const QString& AText);
  void ProceedPressed();
  void Refresh();

  std::unique_ptr<TSinglePaymentScreenController> FController;
  bool FUpdating = false;
  bool FClosingOk = false;
};

// Opens the screen modally in standalone mode; true when the sale was paid and saved.
bool ShowSinglePaymentScreen(QWidget* AOwner, const std::string& ADocNo, Currency AAmount, const TPayment& AMethod,
                             const TProceedPaymentProc& AProceed);
