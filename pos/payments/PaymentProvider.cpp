/*
 * Builds a cleared result that is marked failed and carries the error.
 */
#include "PaymentProvider.h"

TTerminalPaymentResult TTerminalPaymentResult::Failed(const std::string& error) {
  TTerminalPaymentResult result;
  result.Status = tpsFailed;
  result.ErrorMessage = error;
  return result;
}
