#pragma once

#include "PaymentProcessingDialog.Controller.h"
#include "TerminalTender.h"

#include <LoadingDialog.fm.h>

class QHBoxLayout;
class QPushButton;
class QTimer;

// The wait dialog of a terminal tender: the busy window with the buttons Cancel, Get Status and
// Completed, over TPaymentProcessingController. It is a top-level window (centred on its owner,
// not a child of it), so it stays usable while the owner is disabled.
class TfrmPaymentProcessing : public TfrmLoading, public ITerminalPaymentWaitDialog {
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

  QPushButton* btnCancel = nullptr;
  QPushButton* btnQueryStatus = nullptr;
  QPushButton* btnProceed = nullptr;
  QTimer* queryCooldownTimer = nullptr;

private:
  // Moves the controls to the controller's state; called after every change.
  void Refresh();

  TPaymentProcessingController FController;
  QWidget* FOwner = nullptr;
  QHBoxLayout* FButtonRow = nullptr;
  std::string FShownPicture;
};
