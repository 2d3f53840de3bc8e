#pragma once

#include "PaymentProvider.h"

#include <functional>
#include <map>

// Picks the terminal provider for a payment method.

using TPaymentProviderMaker = std::function<TTerminalPaymentProviderPtr()>;
using TPaymentProviderMakers = std::map<TPOSPaymentGatewayProvider, TPaymentProviderMaker>;

// The providers built into the program, by provider code.
const TPaymentProviderMakers& BuiltInPaymentProviders();

// A new provider for the method's provider code, or null when there is none or the provider does
// not support the method (a cash method, an unknown payment type). Nothing is cached: every call
// makes a new object.
TTerminalPaymentProviderPtr CreatePaymentProvider(const TPayment& payment,
                                                  const TPaymentProviderMakers& makers = BuiltInPaymentProviders());
