#pragma once

#include "PaymentProcessingDialog.Controller.h"
#include "TerminalTender.h"

#include <BaseForm.h>

#include <array>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

// The wait dialog of a terminal tender: picture, message, three pulsing dots and the buttons
// Cancel, Get Status and Completed, over TPaymentProcessingController. It is a top-level window
// (centred on its owner, not a child of it), so it stays usable while the owner is disabled.
class TfrmPaymentProcessing : public TBaseForm, public ITerminalPaymentWaitDialog {
public:
  explicit TfrmPaymentProcessing(TPaymentProcessingServices services, QWidget* owner = nullptr);

  void SetConfirmationMode(const std::string& providerName) override;
  void EnableManualResolution(const std::string& providerName, const std::string& error) override;
  void CompleteStatusQuery(bool success, const std::string& errorMessage, bool answered) override;
  void SetConnectionTestMode(const std::string& providerName);
  TEventPtr CancelEvent() const override { return FController.CancelEvent(); }
  TEventPtr ProceedEvent() const override { return FController.ProceedEvent(); }
  TEventPtr QueryEvent() const override { return FController.QueryEvent(); }
  void ShowIfHidden() override;

  const TPaymentProcessingController& Controller() const { return FController; }
  // Moves the controls to the controller's state; the view calls it after every change.
  void Refresh();

  QLabel* imgMain = nullptr;
  QLabel* lblMessage = nullptr;
  QFrame* pnlIndicator = nullptr;
  std::array<QFrame*, 3> FShapes{};
  QPushButton* btnCancel = nullptr;
  QPushButton* btnQueryStatus = nullptr;
  QPushButton* btnProceed = nullptr;
  QTimer* tmrIndicator = nullptr;
  QTimer* queryCooldownTimer = nullptr;

private:
  void NextIndicator();

  TPaymentProcessingController FController;
  QWidget* FOwner = nullptr;
  QHBoxLayout* FButtonRow = nullptr;
  int FCurrentIndex = 0;
  std::string FShownPicture;
};
