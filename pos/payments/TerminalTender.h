#pragma once

#include "PaymentProvider.h"

#include <functional>
#include <memory>
#include <string>

// What the wait dialog of a terminal tender offers the loop that runs it. The three events are set
// only by the dialog, on the UI thread: cancel (the cashier pressed Cancel), proceed (the payment
// counts as completed: the cashier confirmed it, or a status query found it paid) and query (the
// cashier asked for the status; the dialog resets it when the answer is in).
class ITerminalPaymentWaitDialog {
public:
  virtual ~ITerminalPaymentWaitDialog() = default;

  virtual void SetConfirmationMode(const std::string& providerName) = 0;
  // The start ended without completing the payment; `error` says why (may be empty).
  virtual void EnableManualResolution(const std::string& providerName, const std::string& error) = 0;
  // A status query ended: `success` when it found the payment paid. `answered` is false when the
  // terminal could not be asked at all: the text is shown, but it is no answer the cashier may
  // confirm the payment on.
  virtual void CompleteStatusQuery(bool success, const std::string& errorMessage, bool answered) = 0;
  virtual TEventPtr CancelEvent() const = 0;
  virtual TEventPtr ProceedEvent() const = 0;
  virtual TEventPtr QueryEvent() const = 0;
  // Shows the dialog, or shows it again when something hid it.
  virtual void ShowIfHidden() = 0;
};

struct TTerminalTenderServices {
  // The provider for a method, or null when it is no terminal payment.
  std::function<TTerminalPaymentProviderPtr(const TPayment&)> CreateProvider;
  // The wait dialog, made once a provider was found.
  std::function<std::unique_ptr<ITerminalPaymentWaitDialog>()> CreateDialog;
  // Handles the window messages that are waiting; called between waits of at most 50 ms.
  std::function<void()> ProcessMessages;
};

inline constexpr const char* UnsupportedTerminalProviderText =
    "Unsupported or unconfigured terminal payment provider.";

// Runs one terminal tender on the UI thread while the cashier watches the wait dialog; each provider
// call runs on a worker thread of its own. True exactly when result.Status is tpsCompleted; `error`
// is the text to show when it is not (empty for a plain cancel).
//
// Outcomes beyond the plain ones: an approval that races the cashier's Cancel counts as paid. When
// the cashier cancelled a payment that did not complete, the provider is asked before the tender
// ends unpaid: a Cancel given during manual resolution first cancels at the provider, then one
// status query runs; a payment it finds paid is recorded as paid. A Cancel the running start could
// not confirm ends tpsFailed with "Unable to cancel the pending <name> payment." and the provider's
// error on the next line.
//
// The provider, the request and the dialog's events stay alive with the worker threads, also when
// one still runs after this returns.
bool RunTerminalTender(const TTerminalTenderServices& services, const TPayment& payment, Currency amount,
                       TTerminalPaymentResult& result, std::string& error);
