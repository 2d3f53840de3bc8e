#include "AdaptisBillVoid.h"

#include "AdaptisTerminalSimulator.h"

#include <CheckoutFixture.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace std::string_literals;
using TSim = TAdaptisTerminalSimulator;
using adaptis_sim::Ack;
using adaptis_sim::Reply;
using adaptis_sim::TRequest;

// A program database with the payment methods CARD (card, Adaptis), WALLET (e-wallet, Adaptis),
// FIUUCARD (card, Fiuu), CASH and ODD (type 4, Adaptis), and a bill to fill with payments.
class AdaptisBillVoidTest : public testing::Test {
protected:
  void SetUp() override {
    for (const auto& [code, type, provider] : {std::tuple{"CARD", 1, 3}, std::tuple{"WALLET", 2, 3},
                                               std::tuple{"FIUUCARD", 1, 1}, std::tuple{"CASH", 0, 0},
                                               std::tuple{"ODD", 4, 3}})
      TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD + " (CODE, PMTYPE, PROVIDER) VALUES (:P1, :P2, :P3)",
                             {std::string(code), std::int64_t(type), std::int64_t(provider)});
    Bill = AddBill("SL");
  }

  std::int64_t AddBill(const std::string& type, bool voided = false) {
    TCheckoutFixture::Exec("INSERT INTO SALES (DOCNO, \"TYPE\", VOIDAT) VALUES (:P1, :P2, " +
                               std::string(voided ? "CURRENT_TIMESTAMP" : "NULL") + ")",
                           {"B" + std::to_string(++FBills), type});
    return std::stoll(Scalar("SELECT MAX(AUTOKEY) FROM SALES"));
  }
  static void AddPayment(std::int64_t bill, std::int64_t key, const std::string& method, const std::string& provider,
                         const std::string& docNo, const std::string& knockOff) {
    TCheckoutFixture::Exec(
        "INSERT INTO SALES_PAYMENT (AUTOKEY, SALESID, PMCODE, PROVIDER, DOCNO, KNOCKOFF) VALUES (:P1, :P2, :P3, :P4, "
        ":P5, :P6)",
        {key, bill, method, provider, docNo, TDbDecimal::FromCurrency(Currency::Parse(knockOff))});
  }
  static std::string Scalar(const std::string& sql) {
    TDbQuery q(GetConnection());
    q.SetSQL(sql);
    q.Open();
    return q.Fields(0).AsString();
  }
  static TAdaptisTerminalService On(const std::string& port) {
    return TAdaptisTerminalService([port](const std::string& key) { return key == "adaptis.port" ? port : ""s; },
                                   [] { return 7; }, {.AcknowledgeMs = 150, .LongMs = 500, .ShortMs = 300, .PollMs = 5});
  }
  static std::string VoidError(TAdaptisBillVoid& handler) {
    try {
      handler.Execute();
    } catch (const EAdaptisVoidError& e) {
      return e.what();
    }
    return "";
  }

  TCheckoutFixture Db;
  int FBills = 0;
  std::int64_t Bill = 0;
};

std::string Voided(const TRequest& r, int = 0) {
  return Ack + Reply(0xA2, 0x00,
                     {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)}, {adaptis::TagRetrievalReferenceNo, "V1"}});
}

TEST_F(AdaptisBillVoidTest, TheBillsAdaptisPaymentsAreVoidedInPaymentOrder) {
  AddPayment(Bill, 20, "WALLET", "ADAPTIS", " ECR-2 ", "4.00");
  AddPayment(Bill, 10, "CARD", "ADAPTIS", "ECR-1", "10.50");
  AddPayment(Bill, 15, "CASH", "", "", "3.00");
  AddPayment(Bill, 30, "FIUUCARD", "ADAPTIS", "ECR-3", "1.00");  // the method was moved to Fiuu since
  AddPayment(Bill, 40, "CARD", "FIUU", "000123", "2.00");        // taken by Fiuu before the method moved
  AddPayment(AddBill("SL"), 50, "CARD", "ADAPTIS", "OTHER-BILL", "9.00");
  TSim terminal(Voided);
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  EXPECT_FALSE(handler.Started());
  handler.Execute();
  EXPECT_TRUE(handler.Started());
  const auto requests = terminal.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::pair<std::string, std::string> want[] = {
      {"ECR-1", "\x00\x00\x00\x00\x10\x50"s}, {"ECR-2", "\x00\x00\x00\x00\x04\x00"s}, {"ECR-3", "\x00\x00\x00\x00\x01\x00"s}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(requests[i].Command, 0xA2);
    EXPECT_EQ(requests[i].Tag(adaptis::TagECRInvoiceNo), want[i].first);
    EXPECT_EQ(requests[i].Tag(adaptis::TagAmount), want[i].second);
  }
  EXPECT_EQ(VoidError(handler), "This Adaptis void attempt has already started.");
}

TEST_F(AdaptisBillVoidTest, TheFirstFailureStopsTheVoidAndOffersReconciliation) {
  AddPayment(Bill, 1, "CARD", "ADAPTIS", "ECR-1", "10.00");
  AddPayment(Bill, 2, "CARD", "ADAPTIS", "ECR-2", "5.00");
  TSim terminal([](const TRequest&, int) { return Ack + Reply(0xA2, 0xC3); });
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  EXPECT_EQ(VoidError(handler), "Unable to void the Adaptis payment: Transaction not found");
  EXPECT_TRUE(handler.Started());
  EXPECT_EQ(terminal.Requests().size(), 1u);
  EXPECT_EQ(handler.ReconciliationWarning(),
            "Adaptis may have voided the payment. Check the terminal or merchant portal and reconcile this bill "
            "before retrying.");
}

TEST_F(AdaptisBillVoidTest, BillsAndPaymentsThatCannotBeVoidedAreRefusedInPreparation) {
  struct TCase {
    const char* Name;
    std::int64_t Bill;
    const char* Method;
    const char* DocNo;
    const char* KnockOff;
    const char* Want;
  };
  const TCase cases[] = {
      {"bill voided locally", AddBill("SL", true), "CARD", "ECR-1", "1.00",
       "Only an active sales bill can be voided through Adaptis."},
      {"not a sale", AddBill("RF"), "CARD", "ECR-1", "1.00", "Only an active sales bill can be voided through Adaptis."},
      {"type 4", Bill, "ODD", "ECR-1", "1.00", "The Adaptis payment type does not support terminal void."},
      {"method gone", Bill, "GONE", "ECR-1", "1.00", "The Adaptis payment type does not support terminal void."},
      {"negative knock-off", Bill, "WALLET", "ECR-1", "-1.00",
       "The original Adaptis payment document number or amount is invalid."},
      {"knock-off 0", Bill, "CARD", "ECR-1", "0.00", "The original Adaptis payment document number or amount is invalid."},
      {"no number", Bill, "CARD", "  ", "1.00", "The original Adaptis payment document number or amount is invalid."},
  };
  std::int64_t key = 100;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    GetConnection().ExecSQL("DELETE FROM SALES_PAYMENT");
    AddPayment(c.Bill, ++key, c.Method, "ADAPTIS", c.DocNo, c.KnockOff);
    TAdaptisBillVoid handler(On("/dev/kassora-no-terminal"));
    try {
      handler.PrepareVoid(c.Bill);
      ADD_FAILURE() << "prepared";
    } catch (const EAdaptisVoidError& e) {
      EXPECT_STREQ(e.what(), c.Want);
    }
  }
}

TEST_F(AdaptisBillVoidTest, NothingToVoidLeavesTheTerminalAloneAndATransactionBlocksTheStart) {
  AddPayment(Bill, 1, "CASH", "", "", "10.00");
  TSim terminal(Voided);
  TAdaptisBillVoid handler(On(terminal.Port()));
  handler.PrepareVoid(Bill);
  handler.Execute();
  EXPECT_FALSE(handler.Started());
  EXPECT_TRUE(terminal.Requests().empty());

  AddPayment(Bill, 2, "CARD", "ADAPTIS", "ECR-1", "10.00");
  handler.PrepareVoid(Bill);
  GetConnection().StartTransaction();
  EXPECT_EQ(VoidError(handler), "Adaptis void must start before the local bill transaction.");
  GetConnection().Rollback();
  EXPECT_FALSE(handler.Started());
  EXPECT_TRUE(terminal.Requests().empty());
}

}  // namespace
