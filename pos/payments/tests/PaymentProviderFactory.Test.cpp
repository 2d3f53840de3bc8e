/*
 * Checks which payment methods get a terminal provider, that two tenders do not share one, and
 * what a failed terminal result carries. The provider makers are handed to the factory as an
 * argument, so the tests decide what is built in: here only a maker for the Fiuu code, which
 * returns a fake. The last test builds a result directly and needs no factory.
 */
#include "PaymentProviderFactory.h"

#include "FakeTerminalProvider.h"

#include <gtest/gtest.h>

namespace {

using enum TPOSPaymentGatewayProvider;

TPaymentProviderMakers FiuuOnly() {
  return {{pgpFiuu, [] { return std::make_shared<TFakeTerminalProvider>("Fiuu", pgpFiuu); }}};
}

}  // namespace

TEST(PaymentProviderFactory, GivesAProviderOnlyForItsOwnCodeAndTerminalPaymentTypes) {
  struct TCase { const char* Name; TPOSPaymentGatewayProvider Provider; int PMType; bool Want; };
  const TCase cases[] = {
      {"no provider code", pgpNotApplicable, 1, false},
      {"cash with a provider code", pgpFiuu, 0, false},
      {"card", pgpFiuu, 1, true},
      {"e-wallet by scan", pgpFiuu, 2, true},
      {"DuitNow QR", pgpFiuu, 3, true},
      {"unknown payment type", pgpFiuu, 4, false},
      {"provider not built in", pgpGKash, 1, false},
  };
  // A provider needs both a maker for its code and a payment type from 1 to 3: pgpFiuu with type 4
  // gives null, and so does pgpGKash with type 1.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CreatePaymentProvider(CardMethod(c.Provider, c.PMType), FiuuOnly()) != nullptr, c.Want);
  }
}

TEST(PaymentProviderFactory, EveryTenderGetsAProviderOfItsOwn) {
  const TPayment card = CardMethod(pgpFiuu);
  const TTerminalPaymentProviderPtr first = CreatePaymentProvider(card, FiuuOnly());
  const TTerminalPaymentProviderPtr second = CreatePaymentProvider(card, FiuuOnly());
  ASSERT_TRUE(first && second);
  // Compares the pointers, so handing out one cached provider twice would fail here.
  EXPECT_NE(first, second);
  const TTerminalPaymentRequest request{card, Currency(), ""};
  first->StartPayment(request, MakeManualResetEvent(), MakeManualResetEvent());
  // The second tender's status query asks for its own payment, never the first one's.
  EXPECT_NE(second->QueryPayment(request).PaymentDocNo, first->QueryPayment(request).PaymentDocNo);
}

TEST(TerminalPaymentResult, FailedFillsOnlyTheErrorMessage) {
  const TTerminalPaymentResult r = TTerminalPaymentResult::Failed("Port closed");
  EXPECT_EQ(r.Status, tpsFailed);
  EXPECT_EQ(r.ErrorMessage, "Port closed");
  for (const std::string* text : {&r.TransactionCode, &r.ResponseCode, &r.ResponseText, &r.PaymentDocNo,
                                  &r.TransactionId, &r.ReferenceNo, &r.QRId, &r.RawResponse})
    EXPECT_TRUE(text->empty());
}
