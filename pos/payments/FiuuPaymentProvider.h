#pragma once

#include "FiuuTerminalService.h"
#include "PaymentProvider.h"

#include <mutex>

// The terminal payment provider of methods bound to the Fiuu terminal: card, e-wallet scan and
// DuitNow QR sales, and the inquiry behind the wait dialog's status query. A sale is cancelled only
// through the cancellation event of its running start.
class TFiuuPaymentProvider : public ITerminalPaymentProvider {
public:
  TFiuuPaymentProvider() = default;
  explicit TFiuuPaymentProvider(TFiuuTerminalService terminal) : FTerminal(std::move(terminal)) {}

  std::string ProviderName() const override { return "Fiuu"; }
  bool Supports(const TPayment& payment) const override;
  bool RequiresCashierConfirmation() const override { return false; }
  TTerminalPaymentResult StartPayment(const TTerminalPaymentRequest& request, const TEventPtr& cancellation,
                                      const TEventPtr& completion) override;
  // Asks the terminal about the sale this object started last; tpsUnknown while that sale still
  // holds the port.
  TTerminalPaymentResult QueryPayment(const TTerminalPaymentRequest& request) override;
  TTerminalPaymentResult CancelPayment(const TTerminalPaymentRequest& request) override;

private:
  TFiuuTerminalService FTerminal;
  std::mutex FTransactionLock;
  std::string FPendingTransactionId;
  bool FSaleRunning = false;
};

inline constexpr const char* FiuuTerminalBusyText = "The Fiuu terminal is busy with the sale in progress.";
