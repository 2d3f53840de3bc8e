#pragma once

#include <POSModels.h>
#include <SyncEvent.h>

#include <Currency.h>

#include <memory>
#include <string>

// The one contract through which the payment service drives a payment terminal or a remote payment
// service, and the records that cross it.

enum TTerminalPaymentStatus {
  tpsUnknown,    // nothing known; a cleared result. From a query: the terminal could not be asked
  tpsPending,    // accepted, outcome not final
  tpsCompleted,  // confirmed as paid
  tpsCancelled,  // cancelled at the terminal or by the cashier
  tpsFailed,     // failed or not carried out; ErrorMessage says why
};

struct TTerminalPaymentRequest {
  TPayment Payment;  // a copy of the payment method paid with
  Currency Amount;   // in the local currency
  std::string ReferenceNo;  // empty: the provider makes its own
};

struct TTerminalPaymentResult {
  TTerminalPaymentStatus Status = tpsUnknown;
  std::string TransactionCode;
  std::string ResponseCode;   // shown to the cashier on failure
  std::string ResponseText;   // "Payment completed manually" when the cashier's confirmation stopped it
  std::string PaymentDocNo;   // the reference the payment was made under at the terminal
  std::string TransactionId;
  std::string ReferenceNo;    // host or retrieval reference
  std::string QRId;
  std::string ErrorMessage;
  std::string RawResponse;    // the raw replies, one a line, for diagnosis

  // A cleared result with Status tpsFailed and ErrorMessage `error`.
  static TTerminalPaymentResult Failed(const std::string& error);
};

inline constexpr const char* PaymentCompletedManuallyText = "Payment completed manually";

// One provider object serves one terminal tender: one start, any number of status queries and at
// most one cancel, each called on a worker thread of its own; a query may run while the start does.
// The object keeps, under a lock of its own, the reference of the payment it started last.
//
// Failures of the terminal, port or network come back as tpsFailed with ErrorMessage; an exception
// that escapes counts as a failed call with the exception's message.
class ITerminalPaymentProvider {
public:
  virtual ~ITerminalPaymentProvider() = default;

  // "Fiuu", "Gkash" or "Adaptis": shown in the wait dialog's texts and error messages.
  virtual std::string ProviderName() const = 0;
  // True when the method's Provider is this provider's own and its PMType is 1, 2 or 3.
  virtual bool Supports(const TPayment& payment) const = 0;
  // True: the cashier's Cancel runs CancelPayment on a thread of its own, and the tender's outcome
  // is that cancel's result.
  virtual bool RequiresCashierConfirmation() const = 0;

  // Carries out one sale; returns once it has an outcome or one of the events made it stop. The
  // provider watches `cancellation` at short intervals and then cancels as its protocol allows,
  // returning tpsCancelled (or tpsFailed when the cancel was refused, never tpsPending). It may
  // watch `completion` (the cashier confirmed the payment by hand) and then return at once with
  // ResponseText "Payment completed manually". The provider only waits on the events.
  virtual TTerminalPaymentResult StartPayment(const TTerminalPaymentRequest& request,
                                              const TEventPtr& cancellation,
                                              const TEventPtr& completion) = 0;
  // The outcome of the pending payment (the reference this object started last, else the request's):
  // tpsCompleted only when confirmed as paid; tpsUnknown when the terminal could not be asked.
  virtual TTerminalPaymentResult QueryPayment(const TTerminalPaymentRequest& request) = 0;
  // Cancels the payment in progress; tpsCancelled when that worked.
  virtual TTerminalPaymentResult CancelPayment(const TTerminalPaymentRequest& request) = 0;
};

using TTerminalPaymentProviderPtr = std::shared_ptr<ITerminalPaymentProvider>;
