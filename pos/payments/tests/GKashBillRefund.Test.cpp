/*
 * Tests refunding the GKash payments of a bill. A handler is prepared for a void or a refund,
 * which picks the payments from the database and checks them; Execute then sends one request per
 * payment to a simulated GKash server. The fixture supplies the database, the server and a
 * settings map read through counting callbacks. Tests check which requests went out and for what
 * amounts, the error texts, and whether the handler counts as started, since a started refund must
 * not be run a second time.
 */
#include "GKashBillRefund.h"

#include "BillPaymentsTestDb.h"
#include "GKashSimulator.h"

#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using enum TPOSPaymentGatewayProvider;

const std::string RefundPath = "/api/payment/refund";
const std::string NotCompleted = "\r\nThe Gkash refund was not completed. Check Gkash before retrying.";
const std::string OutOfRange = "The requested amount exceeds the remaining Gkash payment or is less than 0.01.";

// GKash's answer confirming the refund of `amount` of the payment `cartId`.
TTestHttpAnswer Refunded(const std::string& cartId, const std::string& amount, const std::string& status = "00") {
  // The description says Refused even with status 00, so a confirmation must be judged by its
  // status.
  return {.Status = 200,
          .Headers = {{"Content-Type", "application/json"}},
          .Body = R"({"CID":"M-77","cartid":")" + cartId + R"(","currency":"MYR","amount":")" + amount +
                  R"(","POID":"PO-1","status":")" + status + R"(","description":"Refused"})"};
}

class GKashBillRefundTest : public TBillPaymentsTest {
protected:
  GKashBillRefundTest() {
    AddMethod("GKW", 2, pgpGKash);
    AddMethod("GKQ", 3, pgpGKash);
    AddMethod("CASH", 0, pgpNotApplicable);
  }

  TGKashBillRefund Handler() {
    // Both readers look the key up in Settings on each call, so a test can change a setting after
    // the handler exists, and they count the reads. They hold this fixture's address; a missing
    // key yields an empty string.
    TGKashService service({[this](std::string_view key) {
                             ++SettingsRead;
                             return Settings[std::string(key)];
                           },
                           [this](std::string_view key) {
                             ++SettingsRead;
                             return Settings[std::string(key)];
                           }});
    service.SetCaFile(Server.CaFile());
    return TGKashBillRefund(service);
  }

  // Cart id and amount of each refund request sent.
  std::vector<std::pair<std::string, std::string>> Sent() {
    std::vector<std::pair<std::string, std::string>> sent;
    for (const TTestHttpRequest& request : Server.Requests()) {
      EXPECT_EQ(request.Path, RefundPath);
      const auto member = [&](const std::string& name) {
        // The 4 covers the quotes and colon around the name: for cartid the value begins 10
        // characters after the match. This relies on JSON without blanks and on string values.
        const std::size_t at = request.Body.find("\"" + name + "\":\"") + name.size() + 4;
        return request.Body.substr(at, request.Body.find('"', at) - at);
      };
      sent.emplace_back(member("cartid"), member("amount"));
    }
    return sent;
  }

  // Declared before Settings, whose initial base URL comes from it.
  TGKashSimulator Server{"T-01", "M-77", "key"};
  std::map<std::string, std::string> Settings{
      {"gkash.baseUrl", Server.Url("")}, {"gkash.merchantId", "M-77"}, {"gkash.signatureKey", "key"}};
  int SettingsRead = 0;
};

using TSent = std::vector<std::pair<std::string, std::string>>;

TEST_F(GKashBillRefundTest, AVoidRefundsEachGKashPaymentInFullInLineOrder) {
  const std::int64_t bill = AddBill("T01-00001");
  AddPayment(bill, "CASH", "", "T01-00001", "5");
  AddPayment(bill, "GKW", "GKASH", "20261215100000123-7", "30", "R-1");
  // In a foreign currency: 100 x 0.33335 is 33.335, refunded as 33.34.
  AddPayment(bill, "GKW", "GKASH", "20261215100001456-7", "100", "R-2", "0.33335");
  // Two answers for three payments: the cash line is not sent to GKash.
  Server.AnswerInTurn("POST", RefundPath,
                      {Refunded("20261215100000123-7", "30.00"), Refunded("20261215100001456-7", "33.34")});
  TGKashBillRefund handler = Handler();
  handler.PrepareVoid(bill);
  EXPECT_EQ(handler.ReferenceNo(), "");
  handler.Execute();
  EXPECT_TRUE(handler.Started());
  EXPECT_EQ(Sent(), (TSent{{"20261215100000123-7", "30.00"}, {"20261215100001456-7", "33.34"}}));
}

TEST_F(GKashBillRefundTest, ARefundTakesBackPartOfThePaymentAndGivesItsReference) {
  const std::int64_t bill = AddBill("T01-00002");
  AddPayment(bill, "GKQ", "GKASH", "REF-Q", "10", "R-Q");
  AddPayment(bill, "GKW", "GKASH", "REF-W", "30", "R-W");
  Server.Answer("POST", RefundPath, Refunded("REF-W", "12.00"));
  TGKashBillRefund handler = Handler();
  // The amount comes in negative and is sent as a positive 12.00. The method code picks REF-W,
  // although REF-Q is the first payment on the bill.
  handler.PrepareRefund("T01-00002", "GKW", Currency(-12), false);
  EXPECT_EQ(handler.ReferenceNo(), "R-W");
  handler.Execute();
  EXPECT_EQ(Sent(), (TSent{{"REF-W", "12.00"}}));
}

TEST_F(GKashBillRefundTest, ARefundIsCappedAtWhatEarlierRefundsLeft) {
  const std::int64_t bill = AddBill("T01-00003");
  AddPayment(bill, "GKW", "GKASH", "REF-W", "30", "R-W");
  // Leaves 30 - 12 = 18 to refund, the limit for what follows.
  AddPayment(AddBill("T01-RF1", "RF", "T01-00003"), "GKW", "", "T01-RF1", "-12");
  // Neither a voided refund nor one paid back with another method counts.
  const std::int64_t voided = AddBill("T01-RF2", "RF", "T01-00003");
  AddPayment(voided, "GKW", "", "T01-RF2", "-10");
  VoidBill(voided);
  AddPayment(AddBill("T01-RF3", "RF", "T01-00003"), "CASH", "", "T01-RF3", "-10");

  TGKashBillRefund handler = Handler();
  // With 18 left, -40 and -18.01 are too much and -0.004 is under one cent; 0 fails the check on
  // the sign. After each failure the handler must hold no payments.
  for (const char* amount : {"-40", "-0.004", "-18.01", "0"}) {
    SCOPED_TRACE(amount);
    const std::string expected = std::string(amount) == "0" ? "The refund amount must be negative." : OutOfRange;
    EXPECT_EQ(ErrorOf([&] { handler.PrepareRefund("T01-00003", "GKW", Currency::Parse(amount), false); }), expected);
    EXPECT_TRUE(handler.Payments().empty());
  }
  // The exact remainder is accepted, and by the handler that has just refused four amounts: a
  // failed preparation does not use it up.
  handler.PrepareRefund("T01-00003", "GKW", Currency(-18), false);
  ASSERT_EQ(handler.Payments().size(), 1u);
  EXPECT_EQ(handler.Payments()[0].Amount, Currency(18));
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(GKashBillRefundTest, RefundsThatCannotBePreparedSayWhy) {
  // One GKW payment but two GKQ ones: a refund by GKQ cannot tell which of the two it should take
  // from.
  const std::int64_t bill = AddBill("T01-00004");
  AddPayment(bill, "GKW", "GKASH", "REF-1", "30");
  AddPayment(bill, "GKQ", "GKASH", "REF-2", "10");
  AddPayment(bill, "GKQ", "GKASH", "REF-3", "10");
  const std::int64_t voided = AddBill("T01-00005");
  AddPayment(voided, "GKW", "GKASH", "REF-4", "30");
  VoidBill(voided);
  const std::int64_t noDocNo = AddBill("T01-00006");
  AddPayment(noDocNo, "GKW", "GKASH", " ", "30");
  AddBill("T01-00007");
  // A bill with nothing wrong, so the settings are the only reason left to fail.
  AddPayment(AddBill("T01-00008"), "GKW", "GKASH", "REF-5", "30");

  struct TCase {
    const char* DocNo;
    const char* PmCode;
    const char* Amount;
    bool Manual;
    std::string Error;
  };
  const TCase cases[] = {
      {"T01-00004", "NONE", "-5", false, "Select a refund payment method."},
      {"", "GKW", "-5", true, "Gkash refunds require the original local bill. Open it from the transaction list."},
      {"T01-00004", "GKW", "5", false, "The refund amount must be negative."},
      {"T01-99999", "GKW", "-5", false, "Gkash refunds require the original local bill and payment reference."},
      {"T01-00005", "GKW", "-5", false, "Only an active sales bill can be refunded through Gkash."},
      {"T01-00006", "GKW", "-5", false, "The original Gkash payment document number or amount is missing."},
      {"T01-00007", "GKW", "-5", false, "The original bill has no payment using this Gkash method."},
      {"T01-00004", "GKQ", "-5", false,
       "This bill has multiple payments using this Gkash method. Refund them individually through the merchant "
       "portal."},
  };
  TGKashBillRefund handler = Handler();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    EXPECT_EQ(ErrorOf([&] { handler.PrepareRefund(c.DocNo, c.PmCode, Currency::Parse(c.Amount), c.Manual); }), c.Error);
  }
  EXPECT_EQ(ErrorOf([&] { handler.PrepareVoid(voided); }), "Only an active sales bill can be refunded through Gkash.");
  EXPECT_EQ(ErrorOf([&] { handler.PrepareVoid(999999); }), "The original bill was not found.");

  Settings["gkash.signatureKey"] = " ";
  EXPECT_EQ(ErrorOf([&] { handler.PrepareRefund("T01-00008", "GKW", Currency(-5), false); }),
            "Configure the Gkash Merchant ID and Signature Key before refunding.");
  // Restored so that the Merchant ID is the only setting missing next.
  Settings["gkash.signatureKey"] = "key";
  Settings["gkash.merchantId"] = "";
  EXPECT_EQ(ErrorOf([&] { handler.PrepareVoid(bill); }),
            "Configure the Gkash Merchant ID and Signature Key before refunding.");
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(GKashBillRefundTest, NothingForGKashLeavesTheSettingsAndTheServiceAlone) {
  const std::int64_t cashOnly = AddBill("T01-00009");
  AddPayment(cashOnly, "CASH", "", "T01-00009", "30");
  AddPayment(cashOnly, "GKW", "", "T01-00009", "5");  // taken by hand, not through GKash
  TGKashBillRefund handler = Handler();
  handler.PrepareVoid(cashOnly);
  handler.Execute();
  handler.PrepareRefund("T01-00009", "CASH", Currency(-5), true);
  EXPECT_EQ(handler.ReferenceNo(), "");
  handler.Execute();
  EXPECT_FALSE(handler.Started());
  // Settings are read only once there is a GKash payment to refund, so bills without one can be
  // voided with GKash left unconfigured.
  EXPECT_EQ(SettingsRead, 0);
  EXPECT_TRUE(Server.Requests().empty());
}

TEST_F(GKashBillRefundTest, AMethodNoLongerNamingGKashIsStillRefunded) {
  const std::int64_t bill = AddBill("T01-00010");
  AddPayment(bill, "GKW", "GKASH", "REF-W", "30");
  // The change comes after the payment was taken. The provider stored with the payment, GKASH,
  // decides, so the money still goes back the way it came.
  SetMethodProvider("GKW", pgpNotApplicable);
  Server.Answer("POST", RefundPath, Refunded("REF-W", "30.00"));
  TGKashBillRefund handler = Handler();
  handler.PrepareVoid(bill);
  handler.Execute();
  EXPECT_EQ(Sent(), (TSent{{"REF-W", "30.00"}}));
}

TEST_F(GKashBillRefundTest, ARefusedRefundStopsTheRestAndLeavesTheHandlerStarted) {
  const std::int64_t bill = AddBill("T01-00011");
  AddPayment(bill, "GKW", "GKASH", "REF-1", "30");
  AddPayment(bill, "GKW", "GKASH", "REF-2", "20");
  AddPayment(bill, "GKQ", "GKASH", "REF-3", "10");
  // The second answer has status 05, which ends Execute; REF-3 is therefore never requested and
  // has no answer queued.
  Server.AnswerInTurn("POST", RefundPath, {Refunded("REF-1", "30.00"), Refunded("REF-2", "20.00", "05")});
  TGKashBillRefund handler = Handler();
  handler.PrepareVoid(bill);
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "Gkash refund was not confirmed: 05 Refused" + NotCompleted);
  EXPECT_TRUE(handler.Started());
  EXPECT_EQ(Sent(), (TSent{{"REF-1", "30.00"}, {"REF-2", "20.00"}}));
  // A second run would ask for REF-1 again, so the handler refuses although it never finished.
  EXPECT_EQ(ErrorOf([&] { handler.Execute(); }), "This Gkash refund attempt has already started.");
  EXPECT_EQ(Server.Requests().size(), 2u);
  EXPECT_EQ(handler.ReconciliationWarning(),
            "Gkash may have refunded the payment. Check the merchant portal and reconcile this bill before retrying.");

  TGKashBillRefund fresh = Handler();
  fresh.PrepareVoid(bill);
  // An HTTP refund cannot be rolled back with the local transaction, so Execute checks for an open
  // one before its first request; Started stays false and the server's count stays at 2.
  GetConnection().StartTransaction();
  EXPECT_EQ(ErrorOf([&] { fresh.Execute(); }), "Gkash refunds must start before the local bill transaction.");
  GetConnection().Rollback();
  EXPECT_FALSE(fresh.Started());
  EXPECT_EQ(Server.Requests().size(), 2u);
}

}  // namespace
