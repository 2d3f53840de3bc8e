#pragma once

#include "MultiPaymentScreen.Controller.h"

#include <QDialog>

#include <functional>
#include <map>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The window of the split payment screen: a button per payment method, a row per payment line with
// its edit and delete buttons, the totals and the outstanding amount, over
// TMultiPaymentScreenController.
class TfrmMultiPaymentScreen : public QDialog {
public:
  using TServicesMaker = std::function<TMultiPaymentServices(QWidget* ASelf)>;

  TfrmMultiPaymentScreen(QWidget* AOwner, const std::string& ASalesNo, Currency ASubTotal,
                         const TServicesMaker& AMakeServices = ProgramServices);

  // The real services: the single payment screen embedded, the supervisor prompt, the provider's
  // void of one payment under the busy window, the payment service and the pole display.
  static TMultiPaymentServices ProgramServices(QWidget* ASelf);

  TMultiPaymentScreenController& Controller() { return *FController; }
  void done(int AResult) override;

  QLabel* lblSubTotalValue;
  QLabel* lblRounding;
  QLabel* lblRoundingValue;
  QLabel* lblTotal;
  QLabel* lblTotalValue;
  QLabel* lblAmtMyr;
  QScrollArea* sbPaymentDetails;
  QWidget* pnlRowContainer;
  QWidget* pnlGainLoss;
  QLabel* lblGainLossValue;
  QLabel* lblOutstandingValue;
  QCheckBox* cbxNoChange;
  QWidget* pnlPaymentTypeButton;
  QPushButton* btnCancel;
  QPushButton* btnProceedPayment;
  std::map<std::string, QPushButton*> FButtonMap;

protected:
  void showEvent(QShowEvent* AEvent) override;

private:
  void Act(TMultiPaymentScreenController::TAction AAction);
  void Refresh();
  void RebuildRows();

  std::unique_ptr<TMultiPaymentScreenController> FController;
  QVBoxLayout* FRows = nullptr;
  bool FUpdating = false;
  bool FClosingOk = false;
};

// Opens the screen modally; true when the sale was paid and saved.
bool ShowMultiPaymentScreen(QWidget* AOwner, const std::string& ADocNo, Currency AAmount,
                            const TProceedPaymentProc& AProceed);
