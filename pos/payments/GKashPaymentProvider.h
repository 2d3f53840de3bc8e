#pragma once

#include "GKashService.h"
#include "PaymentProvider.h"

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// A merchant reference: the local time as "yyyymmddhhnnsszzz", "-" and the terminal key in
// decimal ("20260314091502123-7").
std::string GKashNewReference(std::chrono::system_clock::time_point now, std::int64_t terminalKey);
// The same for now and the session's terminal.
std::string GKashNewReference();

// The terminal provider for the GKash remote-payment service: a sale sends a payment request to
// the merchant's GKash terminal and then asks for its status every few seconds until it is paid,
// the cashier cancels (the terminal's request is withdrawn) or the cashier confirms it by hand.
class TGKashPaymentProvider : public ITerminalPaymentProvider {
public:
  // pollRoundMs: the wait of each of the 100 rounds between two status queries.
  explicit TGKashPaymentProvider(TGKashService service = TGKashService(), int pollRoundMs = 80);

  std::string ProviderName() const override { return "Gkash"; }
  bool Supports(const TPayment& payment) const override;
  bool RequiresCashierConfirmation() const override { return false; }
  TTerminalPaymentResult StartPayment(const TTerminalPaymentRequest& request, const TEventPtr& cancellation,
                                      const TEventPtr& completion) override;
  TTerminalPaymentResult QueryPayment(const TTerminalPaymentRequest& request) override;
  TTerminalPaymentResult CancelPayment(const TTerminalPaymentRequest& request) override;

private:
  TGKashService FService;
  int FPollRoundMs;
  std::mutex FReferenceLock;
  std::string FPendingReferenceNo;  // the payment this object started last
};
