/*
 * Voids the Adaptis payments of a bill through a simulated terminal, with bills and payments kept
 * in a test database. A test fills a bill, lets PrepareVoid read and check it, then has Execute
 * send one void request per Adaptis payment, and compares what the terminal received. The order
 * matters: Execute must run before a local transaction is opened, and a handler that has started
 * refuses to be executed again.
 */
#include "AdaptisBillVoid.h"

#include "AdaptisTerminalSimulator.h"
#include "BillPaymentsTestDb.h"

#include <DbConnection.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;
using TSim = TAdaptisTerminalSimulator;
using adaptis_sim::Ack;
using adaptis_sim::Reply;
using adaptis_sim::TRequest;
using enum TPOSPaymentGatewayProvider;

// Payment methods CARD (card) and WALLET (e-wallet) of the Adaptis terminal, FIUUCARD, CASH and ODD
// (an Adaptis method of type 4), and an active bill to fill with payments.
class AdaptisBillVoidTest : public TBillPaymentsTest {
protected:
  void SetUp() override {
    AddMethod("CARD", 1, pgpAdaptis);
    AddMethod("WALLET", 2, pgpAdaptis);
    AddMethod("FIUUCARD", 1, pgpFiuu);
    AddMethod("CASH", 0, pgpNotApplicable);
    AddMethod("ODD", 4, pgpAdaptis);
    Bill = AddBill("B1");
  }

  // Answers only the port setting and leaves the others empty, which selects the serial line over
  // TCP. The waits are cut to fractions of a second so that a failing exchange ends quickly.
  static TAdaptisTerminalService On(const std::string& port) {
    return TAdaptisTerminalService([port](const std::string& key) { return key == "adaptis.port" ? port : ""s; },
                                   [] { return 7; }, {.AcknowledgeMs = 150, .LongMs = 500, .ShortMs = 300, .PollMs = 5});
  }

  std::int64_t Bill = 0;
};

// Repeats the invoice number of the request and adds a retrieval reference, so the reply counts as
// the completed void of that very payment.
std::string Voided(const TRequest& r, int) {
  return Ack + Reply(0xA2, 0x00,
                     {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)}, {adaptis::TagRetrievalReferenceNo, "V1"}});
}

TEST_F(AdaptisBillVoidTest, TheBillsAdaptisPaymentsAreVoidedInPaymentOrder) {
  AddPayment(Bill, "CARD", "ADAPTIS", "ECR-1", "10.50");
  AddPayment(Bill, "CASH", "", "", "3.00");
  // The stored number has blanks around it; the request must carry ECR-2 without them.
  AddPayment(Bill, "WALLET", "ADAPTIS", " ECR-2 ", "4.00");
  // The provider recorded with the payment decides, not the one its method names now: this payment
  // is voided, while the CARD payment recorded as FIUU is left out.
  AddPayment(Bill, "FIUUCARD", "ADAPTIS", "ECR-3", "1.00");
  SetMethodProvider("FIUUCARD", pgpFiuu);             // the method names another terminal since the sale
  AddPayment(Bill, "CARD", "FIUU", "000123", "2.00");  // taken by Fiuu before the method moved
  AddPayment(AddBill("B2"), "CARD", "ADAPTIS", "OTHER-BILL", "9.00");
  TSim terminal(Voided);
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  EXPECT_FALSE(handler.Started());
  handler.Execute();
  EXPECT_TRUE(handler.Started());
  const auto requests = terminal.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // Amounts travel as twelve packed decimal digits of cents: 10.50 is 1050 cents, sent as 00 00 00
  // 00 10 50.
  const std::pair<std::string, std::string> want[] = {
      {"ECR-1", "\x00\x00\x00\x00\x10\x50"s}, {"ECR-2", "\x00\x00\x00\x00\x04\x00"s}, {"ECR-3", "\x00\x00\x00\x00\x01\x00"s}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].Command, 0xA2);
    EXPECT_EQ(requests[i].Tag(adaptis::TagECRInvoiceNo), want[i].first);
    EXPECT_EQ(requests[i].Tag(adaptis::TagAmount), want[i].second);
  }
  // Success does not make the handler reusable; another attempt needs a new one.
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "This Adaptis void attempt has already started.");
}

TEST_F(AdaptisBillVoidTest, TheFirstFailureStopsTheVoidAndOffersReconciliation) {
  AddPayment(Bill, "CARD", "ADAPTIS", "ECR-1", "10.00");
  AddPayment(Bill, "CARD", "ADAPTIS", "ECR-2", "5.00");
  TSim terminal([](const TRequest&, int) { return Ack + Reply(0xA2, 0xC3); });
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "Unable to void the Adaptis payment: Transaction not found");
  // Started stays true after a failure, because a request did go out. The single request shows
  // that ECR-2 was not tried once ECR-1 had failed.
  EXPECT_TRUE(handler.Started());
  EXPECT_EQ(terminal.Requests().size(), 1u);
  EXPECT_EQ(handler.ReconciliationWarning(),
            "Adaptis may have voided the payment. Check the terminal or merchant portal and reconcile this bill "
            "before retrying.");
}

TEST_F(AdaptisBillVoidTest, BillsAndPaymentsThatCannotBeVoidedAreRefusedInPreparation) {
  const std::int64_t voided = AddBill("B3");
  VoidBill(voided);
  struct TCase {
    const char* Name;
    std::int64_t Bill;
    const char* Method;
    const char* DocNo;
    const char* Amount;
    const char* Want;
  };
  // Each row has one reason for refusal. GONE was never added as a payment method, and a number
  // made of blanks counts as missing.
  const TCase cases[] = {
      {"bill voided locally", voided, "CARD", "ECR-1", "1.00", "Only an active sales bill can be voided through Adaptis."},
      {"not a sale", AddBill("B4", "RF", "B1"), "CARD", "ECR-1", "1.00",
       "Only an active sales bill can be voided through Adaptis."},
      {"type 4", Bill, "ODD", "ECR-1", "1.00", "The Adaptis payment type does not support terminal void."},
      {"method gone", Bill, "GONE", "ECR-1", "1.00", "The Adaptis payment type does not support terminal void."},
      {"knock-off 0", Bill, "CARD", "ECR-1", "0.00", "The original Adaptis payment document number or amount is invalid."},
      {"negative knock-off", Bill, "WALLET", "ECR-1", "-1.00",
       "The original Adaptis payment document number or amount is invalid."},
      {"no number", Bill, "CARD", "  ", "1.00", "The original Adaptis payment document number or amount is invalid."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Most rows share one bill, so a payment left over from an earlier row could be refused first
    // and hide the reason this row is about.
    GetConnection().ExecSQL("DELETE FROM " + TDBTable::SALES_PAYMENT);
    AddPayment(c.Bill, c.Method, "ADAPTIS", c.DocNo, c.Amount);
    // No simulator stands behind this port; the refusal has to come from the checks in
    // PrepareVoid.
    TAdaptisBillVoid handler(On("/dev/kassora-no-terminal"));
    EXPECT_EQ(ErrorOf([&] { handler.PrepareVoid(c.Bill); }), c.Want);
  }
}

TEST_F(AdaptisBillVoidTest, NothingToVoidLeavesTheTerminalAloneAndATransactionBlocksTheStart) {
  AddPayment(Bill, "CASH", "", "", "10.00");
  TSim terminal(Voided);
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  // With only cash on the bill, Execute returns without an error and without counting as started.
  handler.Execute();
  EXPECT_FALSE(handler.Started());
  EXPECT_TRUE(terminal.Requests().empty());

  AddPayment(Bill, "CARD", "ADAPTIS", "ECR-1", "10.00");
  // The same handler may be prepared again because the empty run did not start it; this call picks
  // up the new card payment.
  handler.PrepareVoid(Bill);
  GetConnection().StartTransaction();
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "Adaptis void must start before the local bill transaction.");
  GetConnection().Rollback();
  // The refused call does not use up the attempt, and nothing reached the terminal.
  EXPECT_FALSE(handler.Started());
  EXPECT_TRUE(terminal.Requests().empty());
}

}  // namespace
