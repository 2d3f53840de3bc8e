/*
 * Runs whole tenders of 25.00 through RunTerminalTender, with the real Adaptis provider talking to
 * a simulated terminal and a dialog without a window. The cashier is played from the
 * message-processing callback, which presses buttons once the terminal and the dialog have reached
 * a given state. The tests cover which methods get a provider, how a pending sale is resolved, and
 * what happens when a cancel is confirmed or overtaken by an approval.
 */
#include "AdaptisPaymentProvider.h"
#include "PaymentProcessingDialog.Controller.h"
#include "PaymentProviderFactory.h"
#include "TerminalTender.h"

#include "AdaptisTerminalSimulator.h"
#include "FakeTerminalProvider.h"
#include "WindowlessWaitDialog.h"

#include <FakeClock.h>

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using TSim = TAdaptisTerminalSimulator;
using adaptis_sim::Ack;
using adaptis_sim::Reply;
using adaptis_sim::TRequest;
using enum TPOSPaymentGatewayProvider;

// One tender of 25.00 with the real Adaptis provider against the simulated terminal. The cashier
// presses Cancel once the sale went out when `Cancel` says so, and asks for the status (after the
// terminal's cool-down) when the dialog offers manual resolution.
struct TAdaptisTender {
  TSim& Terminal;
  bool Cancel = false;
  TFakeClock Clock{};
  // Must stay below Clock, since members are initialised in order of declaration and this one
  // takes its tick source from it.
  TPaymentProcessingController Dialog{{[] { return true; }, Clock.TickSource()}};
  bool Queried = false;
  TTerminalPaymentResult Result{};
  std::string Error{};

  // Returns whether the tender was paid; Result and Error keep the details for the test. The
  // callbacks capture this object and are used only during the call.
  bool Run(int pmType) {
    TTerminalTenderServices services;
    services.CreateProvider = [this](const TPayment&) -> TTerminalPaymentProviderPtr {
      const std::map<std::string, std::string> settings{{"adaptis.useTCP", ""}, {"adaptis.port", Terminal.Port()}};
      return std::make_shared<TAdaptisPaymentProvider>(
          TAdaptisTerminalService([settings](const std::string& key) { return settings.at(key); }, [] { return 7; },
                                  {.AcknowledgeMs = 150, .LongMs = 1500, .ShortMs = 400, .PollMs = 5}));
    };
    services.CreateDialog = [this] { return std::make_unique<TWindowlessWaitDialog>(Dialog); };
    // Called repeatedly while the tender waits. The short sleep gives the terminal time to answer
    // between two looks at the dialog.
    services.ProcessMessages = [this] {
      std::this_thread::sleep_for(5ms);
      // A cancel before the request arrived would test another path, so both the terminal and the
      // dialog text are checked. Clearing the flag makes it a single press.
      if (Cancel && !Terminal.Requests().empty() && Dialog.Message() == "Waiting for Adaptis payment") {
        Cancel = false;
        Dialog.PressCancel();
      }
      // Pending sales stop at this text until the cashier asks. Queried limits this to one
      // question per tender.
      if (!Queried && Dialog.Message() == AdaptisPendingText) {
        Queried = true;
        // The clock moves first and the tick then lets the dialog notice it; only after that is
        // the status button pressed. The fake clock saves waiting the 66 seconds.
        Clock.Advance(66s);
        Dialog.CooldownTick();
        Dialog.PressQueryStatus();
      }
    };
    return RunTerminalTender(services, CardMethod(pgpAdaptis, pmType), Currency(25), Result, Error);
  }
};

// Leaves out the retrieval reference on purpose, so the terminal's invoice number, 00 04 56, has
// to serve as the reference.
std::string Approval(const TRequest& r) {
  return Reply(r.Command, 0x00,
               {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)},
                {adaptis::TagTerminalInvoiceNo, "\x00\x04\x56"s},
                {adaptis::TagTransactionReferenceNo, "QR-88"}},
               r.Sequence);
}

TEST(AdaptisTender, OnlyCardAndWalletMethodsOfTheAdaptisTerminalGetTheProvider) {
  for (const int pmType : {0, 4}) EXPECT_EQ(CreatePaymentProvider(CardMethod(pgpAdaptis, pmType)), nullptr) << pmType;
  for (const int pmType : {1, 2, 3}) {
    const TTerminalPaymentProviderPtr provider = CreatePaymentProvider(CardMethod(pgpAdaptis, pmType));
    ASSERT_NE(provider, nullptr) << pmType;
    EXPECT_EQ(provider->ProviderName(), "Adaptis");
    EXPECT_FALSE(provider->RequiresCashierConfirmation());
  }

  // An amount the terminal cannot take raises through the provider and leaves its lock free.
  TAdaptisPaymentProvider unconfigured(TAdaptisTerminalService([](const std::string&) { return ""s; }, [] { return 7; }));
  // One cent more than the largest amount of 9999999999.99.
  const TTerminalPaymentRequest tooMuch{CardMethod(pgpAdaptis, 1), Currency::Parse("10000000000"), ""};
  EXPECT_THROW(unconfigured.StartPayment(tooMuch, nullptr, nullptr), EAdaptisProtocolError);
  // Reaching the missing endpoint shows that the call got past the provider's lock after the
  // exception.
  const TTerminalPaymentResult cancel = unconfigured.CancelPayment(tooMuch);
  EXPECT_EQ(cancel.Status, tpsFailed);
  EXPECT_EQ(cancel.ErrorMessage, AdaptisNoEndpointText);
  const TTerminalPaymentRequest unsupported{CardMethod(pgpAdaptis, 4), Currency(1), ""};
  // An unsupported type is reported in the result, unlike the amount above, which raises.
  EXPECT_EQ(unconfigured.StartPayment(unsupported, nullptr, nullptr).ErrorMessage, "Unsupported Adaptis payment type.");
}

TEST(AdaptisTender, APendingSaleIsResolvedByAskingAboutItsGeneratedNumber) {
  struct TCase {
    const char* Name;
    int PMType;
    int QueryCommand;
  };
  // The query depends on the payment type: a card sale is looked up by a reprint, E6, an e-wallet
  // sale by a status check, E3.
  for (const TCase& c : {TCase{"card: reprint", 1, 0xE6}, TCase{"e-wallet: status check", 2, 0xE3}}) {
    SCOPED_TRACE(c.Name);
    // The sale itself stays pending with status EA; whichever query follows is approved with the
    // number it asked about.
    TSim terminal([](const TRequest& r, int) {
      return r.Command == 0xA1 ? Ack + Reply(0xA1, 0xEA, {}, r.Sequence) : Ack + Approval(r);
    });
    TAdaptisTender tender{terminal};
    EXPECT_TRUE(tender.Run(c.PMType)) << tender.Error;
    EXPECT_EQ(tender.Result.Status, tpsCompleted);
    const auto requests = terminal.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // The tender supplies no number of its own, so this one was generated. The query and the
    // stored document number must repeat it, or another sale could be taken for this one.
    const std::string generated = requests[0].Tag(adaptis::TagECRInvoiceNo);
    EXPECT_EQ(generated.size(), 20u);
    EXPECT_EQ(requests[1].Command, c.QueryCommand);
    EXPECT_EQ(requests[1].Tag(adaptis::TagECRInvoiceNo), generated);
    EXPECT_EQ(tender.Result.PaymentDocNo, generated);
    EXPECT_EQ(tender.Result.TransactionId, "QR-88");
    EXPECT_EQ(tender.Result.ReferenceNo, "000456");  // no retrieval reference: the terminal's invoice number
  }
}

TEST(AdaptisTender, ADuitNowSaleIsPaidAndACancelConfirmedByTheTerminalIsNot) {
  TSim paying([](const TRequest& r, int) { return Ack + Approval(r); });
  TAdaptisTender paid{paying};
  EXPECT_TRUE(paid.Run(3)) << paid.Error;
  EXPECT_EQ(paying.Requests().at(0).Tag(adaptis::TagProduct), "DUITNOW QR");

  // The sale is only acknowledged and stays open until the cancel arrives. Notification 0006 then
  // confirms the cancel, and a reprint query would find no transaction.
  TSim cancelling([](const TRequest& r, int) {
    if (r.Command == 0xC1) return Ack + Reply(0xC2, 0x00, {{adaptis::TagNotificationCode, "\x00\x06"s}});
    if (r.Command == 0xE6) return Ack + Reply(0xE6, 0xC3);
    return Ack;
  });
  TAdaptisTender cancelled{cancelling, true};
  EXPECT_FALSE(cancelled.Run(1));
  EXPECT_EQ(cancelled.Result.Status, tpsCancelled);
  // A confirmed cancel is an outcome of its own and leaves no error text to show.
  EXPECT_EQ(cancelled.Result.ErrorMessage, "");
  EXPECT_EQ(cancelled.Error, "");
  const auto requests = cancelling.Requests();
  // Only a lower bound, since further requests after the cancel are allowed; the second one must
  // be the cancel.
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1].Command, 0xC1);
}

TEST(AdaptisTender, AnApprovalRacingTheCashiersCancelIsPaid) {
  // The script remembers the sale between calls, hence mutable, because its approval is sent only
  // when the cancel comes in.
  TSim racing([sale = TRequest{}](const TRequest& r, int) mutable {
    if (r.Command == 0xA1) {
      sale = r;
      return Ack;
    }
    // The approval goes out ahead of the acknowledgement of the cancel, so the service meets it
    // while still waiting for that ACK.
    return r.Command == 0xC1 ? Approval(sale) + Ack : ""s;
  });
  TAdaptisTender raced{racing, true};
  // Money was taken, so the tender must count as paid although the cashier pressed Cancel.
  EXPECT_TRUE(raced.Run(1)) << raced.Error;
  EXPECT_EQ(raced.Result.Status, tpsCompleted);
  EXPECT_EQ(raced.Result.PaymentDocNo, racing.Requests().at(0).Tag(adaptis::TagECRInvoiceNo));
}

}  // namespace
