/*
 * Runs the Fiuu bill void against stored bills and a simulated terminal, checking the requests
 * that arrive there and the state the handler reports. A typical test stores a bill with its
 * payment lines, scripts the terminal's replies, then calls PrepareVoid, which checks the lines,
 * and Execute, which talks to the terminal. A stored terminal number is voided directly with a
 * "40" request, while a stored transaction id first needs a "15" inquiry to learn the number.
 * Started turns true only when voiding begins, so it tells whether money may already have moved.
 */
#include "FiuuBillVoid.h"

#include "BillPaymentsTestDb.h"
#include "FiuuTerminalSimulator.h"

#include <dmFirebird.h>

#include <gtest/gtest.h>

namespace {

using TSim = TFiuuTerminalSimulator;
using enum TPOSPaymentGatewayProvider;

// As a line's document number this value forces an inquiry first, where "000045" or "B-7781" is
// voided directly.
const std::string StoredId = "20261215100000123007";

// The terminal's approval of a request, echoing its "66".
std::string Approve(const TFiuuSimRequest& request, const TFiuuFields& extra = {}) {
  TFiuuFields fields{{"02", "APPROVED"}, {"66", request.Field("66")}};
  // The extra fields follow the fixed ones, so a case can add "65" or "67" and still echo the id
  // that the inquiry check compares.
  fields.insert(fields.end(), extra.begin(), extra.end());
  return TSim::Ack() + TSim::Reply(request.Code, "00", fields);
}

class FiuuBillVoidTest : public TBillPaymentsTest {
protected:
  // One Fiuu method for each of the types 1, 2 and 3, and a cash method whose lines the handler
  // has to pass over.
  FiuuBillVoidTest() {
    AddMethod("CARD", 1, pgpFiuu);
    AddMethod("WALLET", 2, pgpFiuu);
    AddMethod("QR", 3, pgpFiuu);
    AddMethod("CASH", 0, pgpNotApplicable);
  }

  static TFiuuBillVoid Handler(const TSim& terminal) {
    // The waits are fractions of a second so that a silent terminal fails a test quickly. The port
    // is copied into the function, so the handler keeps no reference to the simulator, which must
    // still be running when Execute is called.
    const TFiuuWaits waits{.ControlByteMs = 150, .ReplyMs = 400, .InquiryReplyMs = 300, .PollMs = 5};
    return TFiuuBillVoid(TFiuuTerminalService([port = terminal.Port()] { return port; }, [] { return 7; }, waits));
  }
};

TEST_F(FiuuBillVoidTest, StoredTerminalNumbersAreVoidedInLineOrderWithoutInquiry) {
  const std::int64_t bill = AddBill("T01-00001");
  AddPayment(bill, "CARD", "FIUU", "000045", "30");
  // The cash line sits between the two Fiuu lines to show that it is skipped without disturbing
  // their order.
  AddPayment(bill, "CASH", "", "T01-00001", "5");
  AddPayment(bill, "QR", "FIUU", "B-7781", "12.5");
  TSim terminal([](const TFiuuSimRequest& r, int) { return Approve(r); });
  TFiuuBillVoid handler = Handler(terminal);
  handler.PrepareVoid(bill);
  EXPECT_FALSE(handler.Started());
  handler.Execute();
  EXPECT_TRUE(handler.Started());

  const auto requests = terminal.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_EQ(request.Code, "40");
  EXPECT_EQ(requests[0].Field("65"), "000045");
  EXPECT_EQ(requests[0].Field("67"), "");
  EXPECT_EQ(requests[1].Field("65"), "");
  // The bill number is right-aligned in 25 characters: 19 blanks and the 6 characters of "B-7781".
  EXPECT_EQ(requests[1].Field("67"), std::string(19, ' ') + "B-7781");
}

TEST_F(FiuuBillVoidTest, AStoredTransactionIdIsLookedUpAndTheTerminalsNumberVoided) {
  struct TCase {
    const char* Method;
    TFiuuFields InquiryFields;
    const char* VoidField;
    std::string Voided;
  };
  const TCase cases[] = {
      {"CARD", {{"65", "000777"}}, "65", "000777"},
      // A wallet or QR line that kept the sale's id is voided with the wallet reference, never the id.
      {"WALLET", {{"67", "WREF-1"}}, "67", std::string(19, ' ') + "WREF-1"},
      {"QR", {{"67", "BILL-9"}}, "67", std::string(19, ' ') + "BILL-9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Method);
    const std::int64_t bill = AddBill(std::string("T01-") + c.Method);
    AddPayment(bill, c.Method, "FIUU", StoredId, "30");
    // Only the inquiry gets the case's number; the void that follows gets a plain approval.
    TSim terminal([&c](const TFiuuSimRequest& r, int) {
      return r.Code == "15" ? Approve(r, c.InquiryFields) : Approve(r);
    });
    TFiuuBillVoid handler = Handler(terminal);
    handler.PrepareVoid(bill);
    handler.Execute();
    const auto requests = terminal.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Code, "15");
    EXPECT_EQ(requests[0].Field("66"), StoredId);
    // The line's 30.00 is 3000 cents, padded with zeros to twelve digits.
    EXPECT_EQ(requests[0].Field("40"), "000000003000");
    EXPECT_EQ(requests[1].Code, "40");
    EXPECT_EQ(requests[1].Field(c.VoidField), c.Voided);
    // The void is a transaction of its own and needs a new id; the sale's id belongs in the
    // inquiry alone.
    EXPECT_NE(requests[1].Field("66"), StoredId);
  }
}

TEST_F(FiuuBillVoidTest, AFailedLookupVoidsNothingAndLeavesTheHandlerNotStarted) {
  struct TCase {
    const char* Method;
    TSim::TScript Inquiry;
    std::string Error;
  };
  // The third case answers a QR line with a "65" number, which does not count there: a QR line
  // needs "67".
  const TCase cases[] = {
      {"CARD",
       [](const TFiuuSimRequest&, int) {
         // Approved and with an invoice number, but under another id. That number would belong to
         // a different sale, so voiding it would hit the wrong customer.
         return TSim::Ack() + TSim::Reply("15", "00", {{"66", "20261215100000999007"}, {"65", "000777"}});
       },
       "The Fiuu inquiry response does not match the original payment transaction ID."},
      {"CARD", [](const TFiuuSimRequest& r, int) { return Approve(r); },
       "The Fiuu inquiry did not return the original invoice number."},
      {"QR", [](const TFiuuSimRequest& r, int) { return Approve(r, {{"65", "000777"}}); },
       "The Fiuu inquiry did not return the original invoice number."},
      {"CARD",
       [](const TFiuuSimRequest& r, int) {
         return TSim::Ack() + TSim::Reply("15", "NF", {{"02", "NOT FOUND"}, {"66", r.Field("66")}});
       },
       "Unable to retrieve the original Fiuu transaction: NOT FOUND"},
  };
  int number = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    const std::int64_t bill = AddBill("T01-LOOKUP" + std::to_string(++number));
    // This line could be voided at once. That the inquiry is still the only request shows that
    // lookups are finished before the first void, so a failed one cannot leave the bill half
    // voided.
    AddPayment(bill, "CARD", "FIUU", "000045", "10");
    AddPayment(bill, c.Method, "FIUU", StoredId, "30");
    TSim terminal(c.Inquiry);
    TFiuuBillVoid handler = Handler(terminal);
    handler.PrepareVoid(bill);
    EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), c.Error);
    EXPECT_FALSE(handler.Started());
    ASSERT_EQ(terminal.Requests().size(), 1u);
    EXPECT_EQ(terminal.Requests()[0].Code, "15");
  }
}

TEST_F(FiuuBillVoidTest, LinesThatCannotBeVoidedAreRefusedWhilePreparing) {
  AddMethod("POINTS", 4, pgpFiuu);
  AddMethod("GONE", 1, pgpFiuu);
  struct TCase {
    const char* Method;
    std::string DocNo;
    const char* Amount;
    bool Voided;
    std::string Error;
  };
  // The over-long references have 26 characters, one more than the 25 that the void request's
  // field holds.
  const TCase cases[] = {
      {"CARD", "00004512", "30", false, "The original Fiuu card invoice number is invalid."},
      {"CARD", "000045", "30", true, "Only an active sales bill can be voided through Fiuu."},
      {"CARD", "000045", "0", false, "The original Fiuu payment document number or amount is invalid."},
      {"WALLET", "", "30", false, "The original Fiuu wallet reference ID is invalid."},
      {"WALLET", std::string(26, 'W'), "30", false, "The original Fiuu wallet reference ID is invalid."},
      {"QR", std::string(26, 'B'), "30", false, "The original Fiuu DuitNow bill number is invalid."},
      {"POINTS", "000045", "30", false, "The Fiuu payment type does not support terminal void."},
      // A method deleted since the sale leaves the line without a type: refused, never skipped.
      {"GONE", "000045", "30", false, "The Fiuu payment type does not support terminal void."},
  };
  TSim terminal([](const TFiuuSimRequest& r, int) { return Approve(r); });
  int number = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error + " " + c.Method);
    const std::int64_t bill = AddBill("T01-BAD" + std::to_string(++number));
    AddPayment(bill, c.Method, "FIUU", c.DocNo, c.Amount);
    // The bill is voided, and the method below deleted, after the line is stored and before
    // PrepareVoid, which therefore has to judge by the present state of the database.
    if (c.Voided) VoidBill(bill);
    if (std::string(c.Method) == "GONE") DeleteMethod("GONE");
    TFiuuBillVoid handler = Handler(terminal);
    EXPECT_EQ(ErrorOf([&] { handler.PrepareVoid(bill); }), c.Error);
  }
  // One terminal serves all the cases, so an empty list here proves that none of them sent
  // anything.
  EXPECT_TRUE(terminal.Requests().empty());
}

TEST_F(FiuuBillVoidTest, TheStoredProviderDecidesWhichLinesAreVoided) {
  const std::int64_t bill = AddBill("T01-00002");
  AddPayment(bill, "CARD", "FIUU", "000045", "30");
  AddPayment(bill, "WALLET", "", "T01-00002", "5");  // taken by hand while the method was no Fiuu method
  // The line keeps the provider stored at the sale, so it is still voided through Fiuu after its
  // method moved elsewhere. The wallet line is the reverse: a Fiuu method, but no stored provider,
  // so it is left out.
  SetMethodProvider("CARD", pgpGKash);
  TSim terminal([](const TFiuuSimRequest& r, int) { return Approve(r); });
  TFiuuBillVoid handler = Handler(terminal);
  handler.PrepareVoid(bill);
  ASSERT_EQ(handler.Payments().size(), 1u);
  EXPECT_EQ(handler.Payments()[0].PaymentType, 1);
  handler.Execute();
  ASSERT_EQ(terminal.Requests().size(), 1u);
  EXPECT_EQ(terminal.Requests()[0].Field("65"), "000045");
}

TEST_F(FiuuBillVoidTest, ARefusedVoidStopsTheRestAndLeavesTheHandlerStarted) {
  const std::int64_t bill = AddBill("T01-00003");
  AddPayment(bill, "CARD", "FIUU", "000045", "30");
  AddPayment(bill, "CARD", "FIUU", "000046", "20");
  AddPayment(bill, "QR", "FIUU", "B-1", "20");
  // The index counts requests from zero: the first void is approved, the second refused, and the
  // third line is never sent. The tab in the refusal comes out as a blank in the error text.
  TSim terminal([](const TFiuuSimRequest& r, int index) {
    if (index == 0) return Approve(r);
    return TSim::Ack() + TSim::Reply("40", "ND", {{"02", "VOID\tNOT ALLOWED"}, {"66", r.Field("66")}});
  });
  TFiuuBillVoid handler = Handler(terminal);
  handler.PrepareVoid(bill);
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "Unable to void the Fiuu payment: VOID NOT ALLOWED");
  EXPECT_TRUE(handler.Started());
  EXPECT_EQ(terminal.Requests().size(), 2u);
  // The first void has gone through, so a second Execute is refused before it reaches the
  // terminal; otherwise that line would be voided twice.
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "This Fiuu void attempt has already started.");
  EXPECT_EQ(terminal.Requests().size(), 2u);
  EXPECT_EQ(handler.ReconciliationWarning(),
            "Fiuu may have voided the payment. Check the terminal or merchant portal and reconcile this bill before "
            "retrying.");
}

TEST_F(FiuuBillVoidTest, NothingToVoidOrAnOpenTransactionSendsNothing) {
  const std::int64_t cashOnly = AddBill("T01-00004");
  AddPayment(cashOnly, "CASH", "", "T01-00004", "30");
  const std::int64_t card = AddBill("T01-00005");
  AddPayment(card, "CARD", "FIUU", "000045", "30");
  TSim terminal([](const TFiuuSimRequest& r, int) { return Approve(r); });
  TFiuuBillVoid handler = Handler(terminal);
  handler.PrepareVoid(cashOnly);
  EXPECT_TRUE(handler.Payments().empty());
  // With no lines to void Execute returns without marking the handler as started, which is why the
  // same handler can be prepared for another bill below.
  handler.Execute();
  EXPECT_FALSE(handler.Started());

  handler.PrepareVoid(card);
  // A rollback cannot take back a void made at the terminal, so Execute refuses to run inside an
  // open transaction. It checks this before sending, and Started stays false.
  GetConnection().StartTransaction();
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "Fiuu void must start before the local bill transaction.");
  GetConnection().Rollback();
  EXPECT_FALSE(handler.Started());
  EXPECT_TRUE(terminal.Requests().empty());
}

}  // namespace
