/*
 * Checks how the Fiuu provider turns an exchange with the terminal into a payment result, using a
 * simulated terminal on a port of its own. StartPayment sends a "20" sale and waits for a reply, a
 * cancel event or a manual completion event. The provider remembers the id of the sale it started,
 * and a later QueryPayment asks about that id. A query made while the sale still holds the
 * terminal is answered as busy.
 */
#include "FiuuPaymentProvider.h"
#include "PaymentProviderFactory.h"

#include "FiuuTerminalSimulator.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace {

using TSim = TFiuuTerminalSimulator;
using enum TPOSPaymentGatewayProvider;

const std::string Id = "20261217094500123007";

TFiuuPaymentProvider ProviderOn(const std::string& port) {
  return TFiuuPaymentProvider(TFiuuTerminalService([port] { return port; }, [] { return 7; },
                                                   {.ControlByteMs = 150, .ReplyMs = 400, .InquiryReplyMs = 300,
                                                    .PollMs = 5}));
}

// The reference is what the provider sends as the transaction id in "66" and falls back to when
// the terminal gives no number.
TTerminalPaymentRequest Request(int pmType, const std::string& reference = Id) {
  TTerminalPaymentRequest request;
  request.Payment.Provider = pgpFiuu;
  request.Payment.PMType = pmType;
  request.Amount = Currency(25);
  request.ReferenceNo = reference;
  return request;
}

std::string Approval(const TFiuuSimRequest& r, const TFiuuFields& extra) {
  // "06" is the value that the result returns as its ReferenceNo.
  TFiuuFields fields{{"02", "APPROVED"}, {"66", r.Field("66")}, {"06", "RRN-1"}};
  fields.insert(fields.end(), extra.begin(), extra.end());
  return TSim::Ack() + TSim::Reply(r.Code, "00", fields);
}

TEST(FiuuPaymentProvider, ApprovedSalesTakeTheTerminalNumberOfTheirKindElseTheTransactionId) {
  struct TCase {
    int PMType;
    TFiuuFields Reply;
    std::string WantDocNo;
  };
  // The second wallet case carries its reference inside "99": two tag bytes, a length of 3, then
  // "W-1". In the last case "N5" is taken although "N9" is there too.
  const TCase cases[] = {
      {1, {{"65", "000123"}}, "000123"},
      {2, {}, Id},  // no wallet reference
      {2, {{"99", "\xB9\x05\x03W-1"}}, "W-1"},
      {3, {{"N5", "BILL-3"}, {"N9", "QR-3"}}, "BILL-3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.PMType);
    TSim sim([&c](const TFiuuSimRequest& r, int) { return Approval(r, c.Reply); });
    TFiuuPaymentProvider provider = ProviderOn(sim.Port());
    const TTerminalPaymentResult result = provider.StartPayment(Request(c.PMType), nullptr, nullptr);
    EXPECT_EQ(result.Status, tpsCompleted) << result.ErrorMessage;
    EXPECT_EQ(result.PaymentDocNo, c.WantDocNo);
    EXPECT_EQ(result.ReferenceNo, "RRN-1");
    EXPECT_EQ(result.TransactionId, Id);
    EXPECT_EQ(result.ResponseCode, "00");
    EXPECT_FALSE(result.RawResponse.empty());
  }
}

TEST(FiuuPaymentProvider, CancelledDeclinedManualAndUnsupportedOutcomes) {
  TSim cancelling([](const TFiuuSimRequest& r, int) {
    // The sale is acknowledged but never answered, so it keeps waiting until the cancel request
    // "XX" ends it.
    return r.Code == "XX" ? TSim::Ack() + TSim::Reply("XX", "00", {}) : TSim::Ack();
  });
  const TEventPtr cancel = MakeManualResetEvent();
  std::thread([cancel] {
    // The delay lets the sale get going before the cancel, and stays well inside the 400 ms reply
    // wait. The thread is detached, so it holds its own copy of the event pointer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    cancel->Set();
  }).detach();
  TTerminalPaymentResult result = ProviderOn(cancelling.Port()).StartPayment(Request(1), cancel, nullptr);
  EXPECT_EQ(result.Status, tpsCancelled);
  EXPECT_EQ(result.ErrorMessage, "Payment cancelled.");

  TSim declining([](const TFiuuSimRequest&, int) { return TSim::Ack() + TSim::Reply("20", "51", {{"02", "DECLINED"}}); });
  result = ProviderOn(declining.Port()).StartPayment(Request(1), nullptr, nullptr);
  EXPECT_EQ(result.Status, tpsFailed);
  EXPECT_EQ(result.ErrorMessage, "DECLINED");
  // A declined sale has no terminal number, so the document number falls back to the transaction
  // id.
  EXPECT_EQ(result.PaymentDocNo, Id);

  const TEventPtr completion = MakeManualResetEvent();
  // Completion is already set when the sale starts, so it ends as completed by hand without a
  // request being sent; the count at the end of the test confirms this.
  completion->Set();
  result = ProviderOn(declining.Port()).StartPayment(Request(3), nullptr, completion);
  EXPECT_EQ(result.Status, tpsCompleted);
  EXPECT_EQ(result.ResponseText, PaymentCompletedManuallyText);
  EXPECT_EQ(result.PaymentDocNo, Id);

  result = ProviderOn(declining.Port()).StartPayment(Request(4), nullptr, nullptr);
  EXPECT_EQ(result.Status, tpsFailed);
  EXPECT_EQ(result.ErrorMessage, "Unsupported Fiuu payment type.");
  result = ProviderOn(declining.Port()).CancelPayment(Request(1));
  EXPECT_EQ(result.Status, tpsFailed);
  EXPECT_EQ(result.ErrorMessage, "Fiuu cancellation is handled by the active terminal request.");
  EXPECT_EQ(declining.Requests().size(), 1u);  // only the declined sale reached the terminal
}

TEST(FiuuPaymentProvider, QueriesAskAboutTheSaleStartedLastAndCheckItsId) {
  TSim sim([](const TFiuuSimRequest& r, int) {
    if (r.Code == "20") return TSim::Ack() + TSim::Reply("20", "51", {});
    return Approval(r, {{"65", "000777"}});
  });
  TFiuuPaymentProvider provider = ProviderOn(sim.Port());
  // The sale runs under one id and the query below passes another. The "66" of the second request
  // shows that the started sale's id wins, even though that sale was declined.
  provider.StartPayment(Request(1, "20261217094500999007"), nullptr, nullptr);
  TTerminalPaymentResult result = provider.QueryPayment(Request(1));
  EXPECT_EQ(result.Status, tpsCompleted) << result.ErrorMessage;
  EXPECT_EQ(result.PaymentDocNo, "000777");
  EXPECT_EQ(sim.Requests().at(1).Field("66"), "20261217094500999007");

  // A new provider has no started sale, so it asks with the request's own reference. The terminal
  // answers with a different id, and an approval for another transaction must not count as
  // payment.
  TSim other([](const TFiuuSimRequest& r, int) { return TSim::Ack() + TSim::Reply(r.Code, "00", {{"66", Id}}); });
  result = ProviderOn(other.Port()).QueryPayment(Request(1, "20261217094500999007"));
  EXPECT_EQ(result.Status, tpsFailed);
  EXPECT_EQ(result.ErrorMessage, FiuuIdMismatchText);
  EXPECT_EQ(result.PaymentDocNo, "20261217094500999007");
}

TEST(FiuuPaymentProvider, AQueryDuringTheRunningSaleNeverOpensThePort) {
  TSim sim([](const TFiuuSimRequest&, int) { return TSim::Ack(); });  // the customer takes their time
  TFiuuPaymentProvider provider = ProviderOn(sim.Port());
  const TEventPtr completion = MakeManualResetEvent();
  // The sale must be running on another thread while the query is made. The loop below waits for
  // its request to arrive, since only then is the terminal certainly in use.
  auto sale = std::async(std::launch::async, [&] { return provider.StartPayment(Request(1), nullptr, completion); });
  while (sim.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const TTerminalPaymentResult query = provider.QueryPayment(Request(1));
  // Busy is reported as unknown, not failed, because the sale may still succeed.
  EXPECT_EQ(query.Status, tpsUnknown);
  EXPECT_EQ(query.ErrorMessage, FiuuTerminalBusyText);
  // Manual completion ends the waiting sale, and the single request proves that the query sent
  // nothing.
  completion->Set();
  EXPECT_EQ(sale.get().Status, tpsCompleted);
  EXPECT_EQ(sim.Requests().size(), 1u);
}

TEST(FiuuPaymentProvider, TheFactoryMakesOneForFiuuCardAndWalletMethods) {
  TPayment method;
  method.Provider = pgpFiuu;
  for (const int pmType : {1, 2, 3}) {
    method.PMType = pmType;
    const TTerminalPaymentProviderPtr provider = CreatePaymentProvider(method);
    ASSERT_NE(provider, nullptr);
    EXPECT_EQ(provider->ProviderName(), "Fiuu");
    EXPECT_FALSE(provider->RequiresCashierConfirmation());
  }
  method.PMType = 4;
  EXPECT_EQ(CreatePaymentProvider(method), nullptr);
  // The type goes back to a supported one so that only the provider can be the reason for the null
  // result.
  method.PMType = 1;
  method.Provider = pgpNotApplicable;
  EXPECT_EQ(CreatePaymentProvider(method), nullptr);
}

}  // namespace
