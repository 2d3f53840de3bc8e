/*
 * Lets tests run the tender code against a real TPaymentProcessingController with no window. Calls
 * that change the state and requests for the events go straight to that controller, so a test can
 * act on the controller while the runner waits on the same events.
 */
#pragma once

#include "PaymentProcessingDialog.Controller.h"
#include "TerminalTender.h"

// The wait dialog without widgets: the real controller behind the tender runner's interface.
class TWindowlessWaitDialog : public ITerminalPaymentWaitDialog {
public:
  explicit TWindowlessWaitDialog(TPaymentProcessingController& controller) : FController(controller) {}
  void SetConfirmationMode(const std::string& name) override { FController.SetConfirmationMode(name); }
  void EnableManualResolution(const std::string& name, const std::string& error) override {
    FController.EnableManualResolution(name, error);
  }
  void CompleteStatusQuery(bool success, const std::string& message, bool answered) override {
    FController.CompleteStatusQuery(success, message, answered);
  }
  TEventPtr CancelEvent() const override { return FController.CancelEvent(); }
  TEventPtr ProceedEvent() const override { return FController.ProceedEvent(); }
  TEventPtr QueryEvent() const override { return FController.QueryEvent(); }
  // Nothing to show, as there is no window.
  void ShowIfHidden() override {}

private:
  // Held by reference: the controller must outlive this object.
  TPaymentProcessingController& FController;
};
