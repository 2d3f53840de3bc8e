/*
 * Runs whole refunds through RunRefund against a test database and a simulated GKash gateway, then
 * compares the stored rows. A test prepares the bill, builds a controller with the chosen lines
 * and method, and passes both on with the reason, the back office payments and the services. A
 * gateway refund happens before the database transaction, which stores the refund document, its
 * payment, its lines, the stock changes and, for a bill not held locally, a copy of that bill.
 * Failures end in a recorded message box, and the tests check that no partial documents remain.
 */
#include "ProcessRefund.Run.h"

#include "BillPaymentsTestDb.h"
#include "GKashBillRefund.h"
#include "GKashSimulator.h"
#include "ProcessRefund.Data.h"

#include <DbQuery.h>
#include <HelperFunction.h>
#include <dmFirebird.h>

#include <MessageRecorder.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using enum TPOSPaymentGatewayProvider;

// A bill of AMOUNT 100.00 and DISCAMT 10.00 with two lines, the methods CARD and GKW (GKash), and a
// terminal numbering its documents "T01-00001" onwards.
class ProcessRefundRunTest : public TBillPaymentsTest {
protected:
  // The session ids are distinctive so that the tests can tell rows stamped with the current user
  // and counter from rows that are not.
  ProcessRefundRunTest() {
    TAppSession::TerminalCode = "T01";
    TAppSession::UserID = 42;
    TAppSession::CounterID = 7;
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::CURRENCY + " (CODE, SELLINGRATE) VALUES ('MYR', 1)");
    AddMethod("CARD", 1, pgpNotApplicable);
    AddMethod("GKW", 2, pgpGKash);
    // The methods need the local currency, or LoadRefundMethods would not offer them. Rounding is
    // off so that the expected totals keep their cents.
    TCheckoutFixture::Exec("UPDATE " + TDBTable::POS_PMMETHOD + " SET CURRENCYCODE = 'MYR', ROUNDING = 0");
    TCheckoutFixture::AddItem("A", "Apple");
    TCheckoutFixture::AddItem("B", "Bread");
    // Both items start from a stock of 10, the base of the balances expected below.
    TCheckoutFixture::Exec("UPDATE " + TDBTable::ST_ITEM + " SET BALSQTY = 10");
    Bill.DocNo = "S-00001";
    // The bill is filled in memory only. A test that wants it in the local database also calls
    // AddBill with the same number.
    Bill.DocDateTime = MakeDateTime(2026, 12, 14, 9);
    Bill.CustId = "C1";
    Bill.CashierName = "ANN";
    Bill.Amount = Currency(100);
    Bill.DiscAmt = Currency(10);
    Bill.Tender = Currency(90);
  }
  // The session values are static and outlive the fixture, so they are put back for the tests that
  // run afterwards.
  ~ProcessRefundRunTest() override {
    TAppSession::UserID = 0;
    TAppSession::CounterID = -1;
    TAppSession::LastDocNo.clear();
  }

  // Apple has a batch and no discount, bread a discount and no batch, so both the filled and the
  // null columns are covered. Together they come to 24.00 of the bill's 100.00.
  static std::vector<TRefundLine> Lines() {
    TRefundLine a{.ItemCode = "A", .ItemDesc = "Apple", .Uom = "UNIT", .UomRate = Currency(1), .UnitPrice = Currency(10),
                  .Qty = Currency(2), .FinalPrice = Currency(20), .Seq = 1, .MaxRefundQty = 2};
    TRefundLine b{.ItemCode = "B", .ItemDesc = "Bread", .Uom = "UNIT", .UomRate = Currency(1), .UnitPrice = Currency(5),
                  .Qty = Currency(1), .FinalPrice = Currency(4), .DiscAmt = Currency(1), .Seq = 2, .MaxRefundQty = 1};
    a.BatchNo = "LOT-1";
    return {a, b};
  }

  // Selects the method by its code, because its index depends on the order in which the methods
  // are loaded. A code that is not found leaves the method as it was. Only line A gets a quantity;
  // a test ticks B itself.
  TProcessRefundController Refund(const char* method, int qtyA) {
    std::vector<TRefundMethod> methods = LoadRefundMethods();
    TProcessRefundController refund(Bill.Amount, Bill.DiscAmt, Lines(), methods);
    for (std::size_t i = 0; i < methods.size(); ++i)
      if (methods[i].Code == method) refund.ChooseMethod(int(i));
    refund.SetRefundQty(0, qtyA);
    return refund;
  }

  TProcessRefundServices Services() {
    TProcessRefundServices services;
    // The service is built when a refund asks for it, so it reads the settings as they are at that
    // moment. A key missing from the map gives an empty string. The lambdas use the fixture
    // through this, so the services must not outlive it.
    services.NewGKashRefund = [this] {
      const auto setting = [this](std::string_view key) { return GKashSettings[std::string(key)]; };
      TGKashService service({setting, setting});
      service.SetCaFile(GKash.CaFile());
      return std::make_unique<TGKashBillRefund>(service);
    };
    // Records the confirmation instead of opening a dialog, which would wait for a user.
    services.ShowConfirmation = [this](const std::string& docNo, const std::string& method, Currency total) {
      Confirmed = docNo + " " + method + " " + total.ToString(2);
    };
    return services;
  }

  // Rows of a statement, each row's columns joined by "|" (null as "-").
  static std::vector<std::string> Rows(const std::string& sql) {
    const std::unique_ptr<TDbQuery> query = NewQuery();
    query->SetSQL(sql);
    query->Open();
    std::vector<std::string> rows;
    for (; !query->Eof(); query->Next()) {
      std::string row;
      for (std::size_t i = 0; i < query->FieldCount(); ++i) {
        const TDbField& field = query->Fields(i);
        row += (i ? "|" : "") + (field.IsNull() ? std::string("-") : field.AsString());
      }
      rows.push_back(row);
    }
    return rows;
  }

  TRefundBill Bill;
  // Must stay above GKashSettings, whose initial values call GKash.Url: members are initialised in
  // the order of declaration.
  TGKashSimulator GKash{"T-01", "M-77", "key"};
  std::map<std::string, std::string> GKashSettings{
      {"gkash.baseUrl", GKash.Url("")}, {"gkash.merchantId", "M-77"}, {"gkash.signatureKey", "key"}};
  std::string Confirmed;
  TMessageRecorder Boxes;
};

TEST_F(ProcessRefundRunTest, ARefundOfALocalBillWritesTheDocumentPaymentLinesAndStock) {
  const std::int64_t bill = AddBill("S-00001");
  AddPayment(bill, "CARD", "", "S-00001", "90");
  TProcessRefundController refund = Refund("CARD", 2);
  refund.SetSelected(1, true);
  // The remark is a single blank, which is expected to be stored as null.
  TRefundEntry entry{.Reason = "Wrong Item", .Remark = " ", .ReferNo = "R-9"};
  ASSERT_TRUE(RunRefund(Bill, refund, entry, {}, Services())) << ::testing::PrintToString(Boxes.Texts());
  EXPECT_EQ(TAppSession::LastDocNo, Confirmed.substr(0, Confirmed.find(' ')));
  // Lines of 20.00 and 4.00 make 24.00, and their share of the discount is 10 * 24 / 100 = 2.40,
  // so 21.60 is paid back.
  EXPECT_EQ(Confirmed, TAppSession::LastDocNo + " CARD -21.60");
  EXPECT_EQ(Rows("SELECT \"TYPE\", RECORDBYID, CUSTID, CTRLOGID, AMOUNT, DISCAMT, ROUNDING, TENDER, REMARK, REASON, "
                 "REFDOC FROM SALES WHERE \"TYPE\" = 'RF'"),
            std::vector<std::string>{"RF|42|C1|7|-24.00|-2.40|0.00|-21.60|-|Wrong Item|S-00001"});
  EXPECT_EQ(Rows("SELECT P.DOCNO, P.PMCODE, P.AMOUNT, P.RECEIVEDAMOUNT, P.REFNO, P.KNOCKOFF FROM SALES_PAYMENT P "
                 "JOIN SALES S ON S.AUTOKEY = P.SALESID WHERE S.\"TYPE\" = 'RF'"),
            std::vector<std::string>{TAppSession::LastDocNo + "|CARD|-21.60|-21.60|R-9|-21.60"});
  // Quantities and final prices are negative, but the discount and the discounted price keep their
  // positive sign. Columns without a discount or batch are null, not zero.
  EXPECT_EQ(Rows("SELECT I.SEQ, I.ITEMCODE, I.QTY, I.BATCHNO, I.DISC, I.DISCAMT, I.DISCOUNTEDPRICE, I.FINALPRICE, "
                 "I.TAXINCLUSIVE FROM SALES_ITEMS I JOIN SALES S ON S.AUTOKEY = I.SALESID WHERE S.\"TYPE\" = 'RF' "
                 "ORDER BY I.SEQ"),
            (std::vector<std::string>{"1|A|-2.0000|LOT-1|-|-|-|-20.00|True", "2|B|-1.0000|-|1.00|1.00|4.00|-4.00|True"}));
  // Returned goods go back into stock: 10 + 2 and 10 + 1.
  EXPECT_EQ(Rows("SELECT CODE, BALSQTY FROM " + TDBTable::ST_ITEM + " ORDER BY CODE"),
            (std::vector<std::string>{"A|12.0000", "B|11.0000"}));
  // The bill is already in the local database, so it must not be copied a second time.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SALES WHERE DOCNO = 'S-00001'"), std::vector<std::string>{"1"});
  // A second refund is offered only what is left.
  const std::map<TRefundLineKey, Currency> returned = ReturnedByRefunds("S-00001");
  std::vector<TRefundLine> again = Lines();
  ApplyEarlierRefunds(again, returned);
  EXPECT_EQ(again[0].MaxRefundQty, 0);
  EXPECT_EQ(again[1].MaxRefundQty, 0);
}

TEST_F(ProcessRefundRunTest, ABackOfficeBillIsCopiedWithTheRefundOrNotAtAll) {
  // The bill is not inserted first, so RunRefund has to store a copy of it beside the refund.
  TProcessRefundController refund = Refund("CARD", 1);
  TRefundEntry entry{.Reason = "Change mind"};
  ASSERT_TRUE(RunRefund(Bill, refund, entry, {{"CARD", Currency(50)}, {"GKW", Currency(40)}}, Services()))
      << ::testing::PrintToString(Boxes.Texts());
  // The copy is a sale with user and counter log 0, not the 42 and 7 of the session doing the
  // refund.
  EXPECT_EQ(Rows("SELECT \"TYPE\", RECORDBYID, CTRLOGID, AMOUNT, DISCAMT, TENDER FROM SALES WHERE DOCNO = 'S-00001'"),
            std::vector<std::string>{"SL|0|0|100.00|10.00|90.00"});
  // The copied payments get the bill number with a running suffix, in the order in which they were
  // passed.
  EXPECT_EQ(Rows("SELECT P.DOCNO, P.PMCODE, P.AMOUNT FROM SALES_PAYMENT P JOIN SALES S ON S.AUTOKEY = P.SALESID "
                 "WHERE S.DOCNO = 'S-00001' ORDER BY P.AUTOKEY"),
            (std::vector<std::string>{"S-00001-1|CARD|50.00", "S-00001-2|GKW|40.00"}));
  EXPECT_EQ(Rows("SELECT I.SEQ, I.ITEMCODE, I.QTY, I.DISCOUNTEDPRICE FROM SALES_ITEMS I JOIN SALES S ON "
                 "S.AUTOKEY = I.SALESID WHERE S.DOCNO = 'S-00001' ORDER BY I.SEQ"),
            (std::vector<std::string>{"1000|A|2.0000|-", "2000|B|1.0000|5.00"}));
  // Apple: 10 - 2 sold + 1 refunded; bread: 10 - 1 sold.
  EXPECT_EQ(Rows("SELECT CODE, BALSQTY FROM " + TDBTable::ST_ITEM + " ORDER BY CODE"),
            (std::vector<std::string>{"A|9.0000", "B|9.0000"}));

  // A payment the database refuses stores neither the refund nor the copy.
  TRefundBill other = Bill;
  other.DocNo = "S-00002";
  TProcessRefundController second = Refund("CARD", 1);
  // A method code of 60 characters makes the insert of the copied payment fail, and that must undo
  // the rest of the transaction.
  EXPECT_FALSE(RunRefund(other, second, entry, {{std::string(60, 'X'), Currency(90)}}, Services()));
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_TRUE(Boxes.Messages[0].Text.starts_with("Error: ")) << Boxes.Messages[0].Text;
  // The two rows are the copy and the refund from the first, successful call.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SALES"), std::vector<std::string>{"2"});
}

TEST_F(ProcessRefundRunTest, AGKashRefundThatIsFollowedByAFailedTransactionAsksForReconciliation) {
  const std::int64_t bill = AddBill("S-00001");
  AddPayment(bill, "GKW", "GKASH", "20261214090000123-7", "90", "R-1");
  // The amount in the answer is that of one apple: 10.00 less a discount share of 1.00.
  GKash.AnswerInTurn("POST", "/api/payment/refund",
                     {{.Status = 200,
                       .Headers = {{"Content-Type", "application/json"}},
                       .Body = R"({"CID":"M-77","cartid":"20261214090000123-7","currency":"MYR","amount":"9.00",)"
                               R"("POID":"PO-1","status":"00","description":"OK"})"}});
  // Set only here so that the gateway call succeeds first and the failure comes afterwards, while
  // the document is being stored.
  TAppSession::TerminalCode = "T%1";  // no document number can be made for it
  TProcessRefundController refund = Refund("GKW", 1);
  TRefundEntry entry{.Reason = "Change mind"};
  EXPECT_FALSE(RunRefund(Bill, refund, entry, {}, Services()));
  // The gateway was asked exactly once. The money may therefore be gone although nothing is
  // stored, so the message must warn against simply trying again.
  EXPECT_EQ(GKash.Requests().size(), 1u);
  ASSERT_EQ(Boxes.Messages.size(), 1u);
  EXPECT_TRUE(Boxes.Messages[0].Text.starts_with("Error: ")) << Boxes.Messages[0].Text;
  EXPECT_TRUE(Boxes.Messages[0].Text.ends_with("\r\nGkash may have refunded the payment. Check the merchant portal and "
                                               "reconcile this bill before retrying."));
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SALES WHERE \"TYPE\" = 'RF'"), std::vector<std::string>{"0"});
}

TEST_F(ProcessRefundRunTest, VoidedBillsAreNotRefunded) {
  VoidBill(AddBill("S-00001"));
  TProcessRefundController refund = Refund("CARD", 1);
  TRefundEntry entry{.Reason = "Change mind"};
  // RunRefund looks up the state of the bill itself. The controller and Bill carry no sign of the
  // void, so the refusal can only come from the database.
  EXPECT_FALSE(RunRefund(Bill, refund, entry, {}, Services()));
  EXPECT_EQ(Boxes.Texts(), std::vector<std::string>{"Error: A voided bill cannot be refunded."});
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM SALES WHERE \"TYPE\" = 'RF'"), std::vector<std::string>{"0"});
}

}  // namespace
