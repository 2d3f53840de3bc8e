#pragma once

#include "AdaptisTerminalService.h"
#include "PaymentProvider.h"

#include <mutex>

// The terminal payment provider of methods bound to the Adaptis terminal: card and e-wallet scan
// sales, DuitNow QR sales, the status query (a reprint for cards, a status check otherwise) and a
// cancel. Terminal calls are serialised: a query or cancel issued while a sale runs waits for it;
// a running sale is cancelled through its own cancellation event.
class TAdaptisPaymentProvider : public ITerminalPaymentProvider {
public:
  TAdaptisPaymentProvider() = default;
  explicit TAdaptisPaymentProvider(TAdaptisTerminalService terminal) : FTerminal(std::move(terminal)) {}

  std::string ProviderName() const override { return "Adaptis"; }
  bool Supports(const TPayment& payment) const override;
  bool RequiresCashierConfirmation() const override { return false; }
  // Pays under the request's reference, or a new ECR invoice number; PaymentDocNo is that number.
  TTerminalPaymentResult StartPayment(const TTerminalPaymentRequest& request, const TEventPtr& cancellation,
                                      const TEventPtr& completion) override;
  // Asks about the ECR invoice number this object paid under last, else the request's reference.
  TTerminalPaymentResult QueryPayment(const TTerminalPaymentRequest& request) override;
  TTerminalPaymentResult CancelPayment(const TTerminalPaymentRequest& request) override;

private:
  TAdaptisTerminalService FTerminal;
  std::mutex FTransactionLock;
  std::string FPendingECRInvoiceNo;
};
