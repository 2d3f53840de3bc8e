#pragma once

#include "PaymentProviderFactory.h"

#include <string>

class QWidget;

// The payment operations the payment screens share.
class TPaymentService {
public:
  // True when the method is paid through a terminal or payment service provider.
  static bool IsTerminalPayment(const TPayment& payment,
                                const TPaymentProviderMakers& providers = BuiltInPaymentProviders());

  // Runs one terminal tender while the cashier watches the wait dialog (see RunTerminalTender):
  // the owner window is disabled meanwhile and gets back the enabled state it had. True exactly
  // when result.Status is tpsCompleted; `error` is the text to show otherwise. UI thread only.
  static bool ExecuteTerminalPayment(QWidget* owner, const TPayment& payment, Currency amount,
                                     TTerminalPaymentResult& result, std::string& error,
                                     const TPaymentProviderMakers& providers = BuiltInPaymentProviders());
};
