/*
 * Tests the service that voids a bill's payments through a list of handlers, and the two texts it
 * builds afterwards: a question for the user and a warning for manual reconciliation. Fake
 * handlers show the order of calls and how errors are collected. The real GKash, Fiuu and Adaptis
 * handlers then run against simulators, with bills and payments in a test database. Every test
 * follows the same path: set up the bill, call ExecuteVoid, then read the texts and count the
 * requests that reached a provider.
 */
#include "PaymentVoidService.h"

#include "AdaptisBillVoid.h"
#include "AdaptisTerminalSimulator.h"
#include "BillPaymentsTestDb.h"
#include "FiuuBillVoid.h"
#include "FiuuTerminalSimulator.h"
#include "GKashBillRefund.h"
#include "GKashSimulator.h"

#include <DbConnection.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using namespace std::string_literals;
using enum TPOSPaymentGatewayProvider;

const std::string Choice =
    "\r\n\r\n1. Select Abort to keep the sale as not voided\r\n"
    "2. Select OK to void it in POS and reconcile the payment manually.";
// Serves both as the start of the question and as the whole reconciliation text.
const std::string HasRefunds = "This bill has refunds. Reconcile its provider payments manually.";
const std::string GKashRefundPath = "/api/payment/refund";

// A handler that records its calls and fails where told.
class TFakeHandler : public TPaymentVoidHandler {
public:
  TFakeHandler(std::string name, std::vector<std::string>& log, std::string prepareError = "",
               std::string executeError = "", std::string warning = "")
      : FName(std::move(name)), FLog(log), FPrepareError(std::move(prepareError)),
        FExecuteError(std::move(executeError)), FWarning(std::move(warning)) {}

  bool Started() const override { return FStarted; }
  void PrepareVoid(std::int64_t) override {
    FLog.push_back(FName + " prepare");
    if (!FPrepareError.empty()) throw std::runtime_error(FPrepareError);
  }
  void Execute() override {
    FLog.push_back(FName + " execute");
    // Set before a possible throw, so a handler that fails while executing still adds its warning.
    FStarted = true;
    if (!FExecuteError.empty()) throw std::runtime_error(FExecuteError);
  }
  std::string ReconciliationWarning() const override { return FWarning; }

private:
  std::string FName;
  std::vector<std::string>& FLog;
  std::string FPrepareError, FExecuteError, FWarning;
  bool FStarted = false;
};

class PaymentVoidServiceTest : public TBillPaymentsTest {
protected:
  // Creates one method for each provider and one for cash. The bill starts without payments; each
  // test adds its own.
  PaymentVoidServiceTest() {
    AddMethod("CASH", 0, pgpNotApplicable);
    AddMethod("GKW", 2, pgpGKash);
    AddMethod("FCARD", 1, pgpFiuu);
    AddMethod("ACARD", 1, pgpAdaptis);
    Bill = AddBill("T01-00001");
  }

  // The three real handlers, each speaking to its simulator.
  TPaymentVoidService RealService() {
    // The order of this list, GKash, Fiuu, Adaptis, is also the order of the error and warning
    // texts that the tests compare.
    std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
    // Reads the fixture's map through this, so the service must not outlive the fixture. A key
    // missing from the map gives an empty string.
    const auto setting = [this](std::string_view key) { return GKashSettings[std::string(key)]; };
    TGKashService gkash({setting, setting});
    gkash.SetCaFile(GKash.CaFile());
    handlers.push_back(std::make_unique<TGKashBillRefund>(gkash));
    // Short waits, so that a missing reply costs a test milliseconds.
    const TFiuuWaits fiuuWaits{.ControlByteMs = 150, .ReplyMs = 400, .InquiryReplyMs = 300, .PollMs = 5};
    handlers.push_back(std::make_unique<TFiuuBillVoid>(
        TFiuuTerminalService([port = Fiuu.Port()] { return port; }, [] { return 7; }, fiuuWaits)));
    handlers.push_back(std::make_unique<TAdaptisBillVoid>(TAdaptisTerminalService(
        [port = Adaptis.Port()](const std::string& key) { return key == "adaptis.port" ? port : ""s; }, [] { return 7; },
        {.AcknowledgeMs = 150, .LongMs = 500, .ShortMs = 300, .PollMs = 5})));
    return TPaymentVoidService(std::move(handlers));
  }

  // Counts requests that arrived at the simulators, so zero proves that nothing was sent.
  std::size_t ProviderCalls() { return GKash.Requests().size() + Fiuu.Requests().size() + Adaptis.Requests().size(); }

  // Answers of the simulators: each approves, unless the test refuses.
  bool FiuuApproves = true;
  bool AdaptisApproves = true;
  // Must stay declared before GKashSettings, whose initializer asks it for its address; members
  // are built in the order of declaration.
  TGKashSimulator GKash{"T-01", "M-77", "key"};
  std::map<std::string, std::string> GKashSettings{
      {"gkash.baseUrl", GKash.Url("")}, {"gkash.merchantId", "M-77"}, {"gkash.signatureKey", "key"}};
  // Looks at the flag on each request, so a test can switch to refusal after the simulator has
  // been built. Both replies return field 66 as it was received.
  TFiuuTerminalSimulator Fiuu{[this](const TFiuuSimRequest& r, int) {
    if (!FiuuApproves) return TFiuuTerminalSimulator::Ack() + TFiuuTerminalSimulator::Reply(r.Code, "ND", {{"02", "VOID NOT ALLOWED"}, {"66", r.Field("66")}});
    return TFiuuTerminalSimulator::Ack() +
           TFiuuTerminalSimulator::Reply(r.Code, "00", {{"02", "APPROVED"}, {"66", r.Field("66")}});
  }};
  TAdaptisTerminalSimulator Adaptis{[this](const adaptis_sim::TRequest& r, int) {
    if (!AdaptisApproves) return adaptis_sim::Ack + adaptis_sim::Reply(0xA2, 0xC3);
    return adaptis_sim::Ack + adaptis_sim::Reply(0xA2, 0x00,
                                                 {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)},
                                                  {adaptis::TagRetrievalReferenceNo, "V1"}});
  }};
  std::int64_t Bill = 0;
};

TEST_F(PaymentVoidServiceTest, HandlersRunInListOrderAndEveryFailureIsCollected) {
  struct TCase {
    const char* Name;
    std::string PrepareErrors[3];
    std::string ExecuteErrors[3];
    std::vector<std::string> Calls;
    std::string Question;
    std::string Reconciliation;
  };
  // Each row gives the errors for A, B and C, then the expected calls, question and
  // reconciliation. All preparations run before the first execution, so the second row still
  // prepares C after B has failed but skips B's execution. B never started and adds its error
  // without a warning, while A and C in the third row fail later and add both. Line ends and
  // spaces after an error are cut, as in "C failed ".
  const TCase cases[] = {
      {"nothing fails", {}, {}, {"A prepare", "B prepare", "C prepare", "A execute", "B execute", "C execute"}, "",
       "A warning\r\nB warning\r\nC warning"},
      {"a failed preparation is never executed and the others go on",
       {"", "B refused\r\n", ""},
       {"", "", ""},
       {"A prepare", "B prepare", "C prepare", "A execute", "C execute"},
       "B refused" + Choice,
       "B refused\r\nA warning\r\nC warning"},
      {"two failures in handler order",
       {"", "", ""},
       {"A failed", "", "C failed "},
       {"A prepare", "B prepare", "C prepare", "A execute", "B execute", "C execute"},
       "A failed\r\nC failed" + Choice,
       "A failed\r\nC failed\r\nA warning\r\nB warning\r\nC warning"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
    for (int i = 0; i < 3; ++i) {
      // 'A' + i names the handlers A, B and C.
      const std::string name(1, char('A' + i));
      handlers.push_back(std::make_unique<TFakeHandler>(name, calls, c.PrepareErrors[i], c.ExecuteErrors[i],
                                                        name + " warning"));
    }
    TPaymentVoidService service(std::move(handlers));
    service.ExecuteVoid(Bill);
    EXPECT_EQ(calls, c.Calls);
    EXPECT_EQ(service.ProviderFailureWarning(), c.Question);
    EXPECT_EQ(service.ReconciliationWarning(), c.Reconciliation);
  }
}

TEST_F(PaymentVoidServiceTest, ABillPaidInCashCallsNoProviderAndWarnsOfNothing) {
  AddPayment(Bill, "CASH", "", "T01-00001", "20");
  TPaymentVoidService service = RealService();
  service.ExecuteVoid(Bill);
  // The real handlers are in the list but find no payment of their own, so none starts and both
  // texts stay empty.
  EXPECT_EQ(ProviderCalls(), 0u);
  EXPECT_EQ(service.ProviderFailureWarning(), "");
  EXPECT_EQ(service.ReconciliationWarning(), "");
}

TEST_F(PaymentVoidServiceTest, EveryProviderVoidsItsOwnPayments) {
  AddPayment(Bill, "GKW", "GKASH", "20261215100000123-7", "30", "R-1");
  AddPayment(Bill, "FCARD", "FIUU", "000045", "12");
  AddPayment(Bill, "ACARD", "ADAPTIS", "ECR-1", "8");
  AddPayment(Bill, "CASH", "", "T01-00001", "5");
  // The prepared answer repeats the cart id and the amount of the payment added above, 30 as
  // "30.00".
  GKash.AnswerInTurn("POST", GKashRefundPath,
                     {{.Status = 200,
                       .Headers = {{"Content-Type", "application/json"}},
                       .Body = R"({"CID":"M-77","cartid":"20261215100000123-7","currency":"MYR","amount":"30.00",)"
                               R"("POID":"PO-1","status":"00","description":"OK"})"}});
  TPaymentVoidService service = RealService();
  service.ExecuteVoid(Bill);
  EXPECT_EQ(service.ProviderFailureWarning(), "");
  // One request for each provider, and the Fiuu and Adaptis ones carry the reference of their own
  // payment, so no handler took another's.
  ASSERT_EQ(GKash.Requests().size(), 1u);
  ASSERT_EQ(Fiuu.Requests().size(), 1u);
  EXPECT_EQ(Fiuu.Requests()[0].Field("65"), "000045");
  ASSERT_EQ(Adaptis.Requests().size(), 1u);
  EXPECT_EQ(Adaptis.Requests()[0].Tag(adaptis::TagECRInvoiceNo), "ECR-1");
}

TEST_F(PaymentVoidServiceTest, FailuresAreListedInHandlerOrderAndOnlyStartedHandlersAskForReconciliation) {
  AddPayment(Bill, "FCARD", "FIUU", "000045", "12");
  AddPayment(Bill, "ACARD", "ADAPTIS", "ECR-1", "8");
  // Both flags are set before the run, and the second refusal does not depend on the first: the
  // Adaptis terminal is still asked after Fiuu has said no.
  FiuuApproves = AdaptisApproves = false;
  TPaymentVoidService service = RealService();
  service.ExecuteVoid(Bill);
  const auto& errors = service.ProviderErrors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Unable to void the Fiuu payment: VOID NOT ALLOWED");
  EXPECT_EQ(errors[1], "Unable to void the Adaptis payment: Transaction not found");
  EXPECT_EQ(service.ProviderFailureWarning(), errors[0] + "\r\n" + errors[1] + Choice);
  // GKash had nothing to refund, so never started: its sentence is left out.
  const std::string reconciliation = service.ReconciliationWarning();
  EXPECT_EQ(reconciliation.find("Gkash"), std::string::npos) << reconciliation;
  // Handlers are built here just to read their fixed sentences, so the test does not repeat the
  // wording. Adaptis is last in the list and must end the text.
  EXPECT_NE(reconciliation.find(TFiuuBillVoid().ReconciliationWarning()), std::string::npos);
  EXPECT_TRUE(reconciliation.ends_with("\r\n" + TAdaptisBillVoid().ReconciliationWarning()));
}

TEST_F(PaymentVoidServiceTest, AnAlreadyVoidedAdaptisBillIsRefusedWhilePreparingAndNeverSent) {
  AddPayment(Bill, "ACARD", "ADAPTIS", "ECR-1", "8");
  // The bill is already voided, so the Adaptis handler fails in its preparation. It never starts,
  // which is why the reconciliation text holds the error alone.
  VoidBill(Bill);
  TPaymentVoidService service = RealService();
  service.ExecuteVoid(Bill);
  EXPECT_EQ(service.ProviderFailureWarning(), "Only an active sales bill can be voided through Adaptis." + Choice);
  EXPECT_EQ(service.ReconciliationWarning(), "Only an active sales bill can be voided through Adaptis.");
  EXPECT_EQ(Adaptis.Requests().size(), 0u);
}

TEST_F(PaymentVoidServiceTest, ABillWithRefundsIsLeftToManualReconciliation) {
  AddPayment(Bill, "GKW", "GKASH", "20261215100000123-7", "30", "R-1");
  AddPayment(Bill, "ACARD", "ADAPTIS", "ECR-1", "8");
  // Refund bills point to the original by its number, T01-00001. This one is voided and must not
  // block the providers.
  VoidBill(AddBill("RF-00001", "RF", "T01-00001"));  // a voided refund pays nothing back
  {
    TPaymentVoidService service = RealService();
    service.ExecuteVoid(Bill);
    // One GKash and one Adaptis request. Only the count matters here, not whether the providers
    // agreed.
    EXPECT_EQ(ProviderCalls(), 2u) << "without a live refund the providers are called";
  }
  // Now a live refund exists for the same bill, and that alone changes the outcome.
  AddBill("RF-00002", "RF", "T01-00001");
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<TPaymentVoidHandler>> handlers;
  handlers.push_back(std::make_unique<TFakeHandler>("A", calls));
  TPaymentVoidService service(std::move(handlers));
  service.ExecuteVoid(Bill);
  // Not even the preparation is called: the refund check comes before all handlers, and its
  // sentence takes the place of provider errors in both texts.
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(service.ProviderFailureWarning(), HasRefunds + Choice);
  EXPECT_EQ(service.ReconciliationWarning(), HasRefunds);
}

}  // namespace
