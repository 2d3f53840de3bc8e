#pragma once

#include "PaymentVoidHandler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Runs every provider's void step for one paid bill before the caller voids it locally, collects
// the failures and builds the two texts the caller shows: the question before the local void and
// the reconciliation warning when the local void fails afterwards. Serves one void attempt.
class TPaymentVoidService {
public:
  // The GKash refund, the Fiuu void and the Adaptis void, in that order.
  TPaymentVoidService();
  // The given handlers, prepared and executed in list order.
  explicit TPaymentVoidService(std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers);
  ~TPaymentVoidService();

  // Prepares every handler, then executes those that prepared, each failure becoming one line of
  // the collected errors; a failure never stops the others and nothing is thrown for a handler.
  // A bill with a refund document that is not voided is left alone at the providers (the refund
  // has already paid part of it back): no handler runs and one failure line says so. Must run
  // outside any transaction of the shared connection; database errors of that check pass through.
  void ExecuteVoid(std::int64_t salesId);
  // "" when nothing failed; else the failures and the Abort/OK choice to put to the user.
  std::string ProviderFailureWarning() const;
  // The failures, then the warning of each handler that started, for an error after a failed local
  // void; "" when nothing failed and nothing started.
  std::string ReconciliationWarning() const;

  const std::vector<std::string>& ProviderErrors() const { return FProviderErrors; }

private:
  std::string CollectedErrors() const;

  std::vector<std::unique_ptr<TPaymentVoidHandler>> FHandlers;
  std::vector<std::string> FProviderErrors;
};

// Whether the bill has a refund document that is not voided.
bool BillHasActiveRefunds(std::int64_t salesId);
