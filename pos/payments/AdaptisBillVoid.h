#pragma once

#include "AdaptisTerminalService.h"
#include "PaymentVoidHandler.h"

#include <Currency.h>

#include <stdexcept>
#include <string>
#include <vector>

// Refusals and terminal failures of an Adaptis bill void; the message is meant for the user.
class EAdaptisVoidError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Voids a bill's Adaptis payments on the terminal before the bill is voided locally. The payments
// are the bill's SALES_PAYMENT rows stored under the provider "ADAPTIS", whatever their payment
// method says today; the method still gives the payment type. Runs on the UI thread on the shared
// connection, which each terminal void blocks (up to the void's wait after the terminal's
// acknowledgement).
class TAdaptisBillVoid : public TPaymentVoidHandler {
public:
  struct TVoidPayment {
    Currency Amount;
    std::string PaymentDocNo;  // the ECR invoice number the terminal took the payment under
  };

  TAdaptisBillVoid() = default;
  explicit TAdaptisBillVoid(TAdaptisTerminalService terminal) : FTerminal(std::move(terminal)) {}

  bool Started() const override { return FStarted; }
  // Throws EAdaptisVoidError: the bill is no active sale ("Only an active sales bill can be voided
  // through Adaptis."), a payment's type is not card or e-wallet or its method is gone ("The Adaptis
  // payment type does not support terminal void."), or its number or amount is unusable ("The
  // original Adaptis payment document number or amount is invalid."). Database errors propagate.
  void PrepareVoid(std::int64_t salesId) override;
  // Voids the collected payments in payment order; throws EAdaptisVoidError on the first failure
  // ("Unable to void the Adaptis payment: " and the terminal's text), leaving the rest untried.
  void Execute() override;
  std::string ReconciliationWarning() const override;

  const std::vector<TVoidPayment>& Payments() const { return FPayments; }

private:
  TAdaptisTerminalService FTerminal;
  std::vector<TVoidPayment> FPayments;
  bool FStarted = false;
};
