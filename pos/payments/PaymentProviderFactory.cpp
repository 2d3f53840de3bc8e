/*
 * Picks the maker registered for a payment method's Provider and returns a new provider object, or
 * null when none fits.
 */
#include "PaymentProviderFactory.h"

#include "AdaptisPaymentProvider.h"
#include "FiuuPaymentProvider.h"
#include "GKashPaymentProvider.h"

const TPaymentProviderMakers& BuiltInPaymentProviders() {
  // Built once, on the first call. The makers create a new object each time, since a provider
  // serves a single tender.
  static const TPaymentProviderMakers makers{
      {TPOSPaymentGatewayProvider::pgpFiuu, [] { return std::make_shared<TFiuuPaymentProvider>(); }},
      {TPOSPaymentGatewayProvider::pgpGKash, [] { return std::make_shared<TGKashPaymentProvider>(); }},
      {TPOSPaymentGatewayProvider::pgpAdaptis, [] { return std::make_shared<TAdaptisPaymentProvider>(); }},
  };
  return makers;
}

TTerminalPaymentProviderPtr CreatePaymentProvider(const TPayment& payment,
                                                  const TPaymentProviderMakers& makers) {
  const auto maker = makers.find(payment.Provider);
  // An empty function is treated like a missing entry, as calling it would throw.
  if (maker == makers.end() || !maker->second) return nullptr;
  TTerminalPaymentProviderPtr provider = maker->second();
  // A matching Provider is not enough: the object itself can still decline the method.
  if (!provider || !provider->Supports(payment)) return nullptr;
  return provider;
}
