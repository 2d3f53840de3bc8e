/*
 * Holds, recalls and rewrites bills against a real test database and reads the rows back with SQL,
 * so the stored columns are checked apart from the code that writes them. Holding saves a sale
 * with its lines and a hold row, then clears the cart; recalling loads them again and remembers
 * the hold id. A later hold with that id updates the same sale. Failures before the save is
 * complete must leave both the tables and the bill on screen as they were.
 */
#include <CheckoutDbRows.h>
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <DBTable.h>
#include <dmCheckout.HoldBill.h>

#include <gmock/gmock.h>

namespace {

using testing::StartsWith;

class HoldBillTest : public TCheckoutScreenTest {
protected:
  void SetUp() override {
    TCheckoutScreenTest::SetUp();
    // Held-bill numbers continue from the highest row, so the table has to be empty for the first
    // one to be HB-00001. Sales are not deleted, which is why the rollback test compares counts
    // instead of expecting zero.
    TCheckoutFixture::Exec("DELETE FROM " + TDBTable::HOLD_BILL);
    TAppSession::UserID = 7;
    Controller->FormCreate();
    Controller->FormShow();
  }
  // Apple and Bread for PR1 with a bill discount of 1: 6.50, 1.00 off.
  void RingUp() {
    Scan("9551000000011");
    Scan("B200");
    Controller->SM_SetPromoter("PR1");
    Controller->State().SetBillDisc("1");
    Controller->RecalculateCart();
  }
  void Hold(const char* remark, bool print = false) {
    // The answer is queued before the call. If HoldBill stops before its dialog, the answer stays
    // queued for the next one.
    Fakes.HoldRemarkAnswers.push_back(THoldBillChoice{remark, print});
    Controller->HoldBill();
  }
  std::int64_t Count(const std::string& table, const std::string& where = "1 = 1") {
    return CountRows("SELECT COUNT(*) FROM " + table + " WHERE " + where);
  }
  // Gives an empty map unless exactly one sale with its hold row matches, so a sale saved without
  // a hold row counts as not held.
  std::map<std::string, std::string> HeldSale(const std::string& docNo) {
    const auto rows = IsqlRows(Catalogue->DatabasePath(),
        "SELECT S.AUTOKEY, S.DOCNO, S.DOCDATETIME, S.\"TYPE\", S.RECORDBYID, S.CUSTID, S.CTRLOGID, S.PROMOTER, "
        "S.PRICETAG, S.AMOUNT, S.DISC, S.DISCAMT, S.TAXAMT, S.ROUNDING, S.TENDER, S.REMARK, H.AUTOKEY AS HOLDID, "
        "(SELECT COUNT(*) FROM " + TDBTable::SALES_ITEMS + " I WHERE I.SALESID = S.AUTOKEY) AS LINES FROM " +
        TDBTable::SALES + " S JOIN " + TDBTable::HOLD_BILL + " H ON H.SALESID = S.AUTOKEY WHERE S.DOCNO = '" + docNo + "'");
    return rows.size() == 1 ? rows[0] : std::map<std::string, std::string>{};
  }
};

TEST_F(HoldBillTest, NewHeldBillReadsBackColumnByColumn) {
  RingUp();
  // A remark of blanks alone is stored as null, not as spaces.
  Hold("   ");
  ASSERT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
  EXPECT_TRUE(Cart().IsEmpty());
  EXPECT_EQ(Controller->State().BillDisc(), "");
  EXPECT_TRUE(Fakes.Printed.empty()) << "the print box was not ticked";

  const std::map<std::string, std::string> held = HeldSale("HB-00001");
  // AMOUNT is the total before the bill discount: 2.50 plus 4.00 is 6.50, with the 1.00 kept apart
  // in DISCAMT.
  const std::map<std::string, std::string> want = {
      {"TYPE", "HB"}, {"RECORDBYID", "7"}, {"CUSTID", "CASH"}, {"CTRLOGID", "1"}, {"PROMOTER", "PR1"},
      {"PRICETAG", "<null>"}, {"AMOUNT", "6.50"}, {"DISC", "1"}, {"DISCAMT", "1.00"}, {"TAXAMT", "0.00"},
      {"ROUNDING", "0.00"}, {"TENDER", "0.00"}, {"REMARK", "<null>"}, {"HOLDID", "1"}, {"LINES", "2"}};
  ASSERT_FALSE(held.empty()) << "the first held bill of an empty table is HB-00001";
  for (const auto& [column, value] : want) EXPECT_EQ(held.at(column), value) << column;

  Scan("P01");
  // The remark is trimmed before it is stored, and the true ticks the print box.
  Hold(" Table 4 ", true);
  EXPECT_EQ(Fakes.Printed, std::vector<std::string>{"hold HB-00002"});
  EXPECT_EQ(HeldSale("HB-00002").at("REMARK"), "Table 4");
}

TEST_F(HoldBillTest, HoldIdCountsEveryHeldRowEvenUnlisted) {
  // A held bill the list leaves out (its sale is gone) still holds its number.
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::HOLD_BILL + " (AUTOKEY, SALESID) VALUES (123455, 999999)");
  ASSERT_TRUE(TdmCheckout::GetHoldBills().empty());
  RingUp();
  Hold("");
  ASSERT_TRUE(Messages.Texts().empty()) << Messages.Texts().front();
  // The next number is 123455 plus 1. Numbers are padded to five digits but never cut, so six
  // digits appear in full.
  EXPECT_EQ(HeldSale("HB-123456").at("HOLDID"), "123456") << "the width of five is a minimum";
}

TEST_F(HoldBillTest, RecalledBillIsRewrittenInPlace) {
  RingUp();
  Hold("Window seat");
  const std::map<std::string, std::string> first = HeldSale("HB-00001");
  Controller->RecallHoldBill(1);
  EXPECT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(Controller->State().CurrentPromoter().Code, "PR1");
  EXPECT_EQ(Controller->State().BillDisc(), "1");

  // The new line exists on screen only. Answering No must neither save it nor drop it, so the
  // stored sale keeps two lines.
  Scan("P01");
  Messages.Answers.push_back(mrNo);
  Controller->HoldBill();
  EXPECT_EQ(Cart().RecordCount(), 3) << "No leaves everything";
  EXPECT_EQ(Controller->State().CurrentHoldID(), 1);
  EXPECT_EQ(HeldSale("HB-00001").at("LINES"), "2");

  // The clock is moved far ahead so that the rewritten sale gets a clearly different time; within
  // the same second the two could be equal.
  TAppSession::Current = TDateTimeOffset::FromLocal(MakeDateTime(2030, 1, 2, 3, 4, 5));
  Messages.Answers.push_back(mrYes);
  Controller->HoldBill();
  TAppSession::Current = TDateTimeOffset::FromLocal(LocalNow());
  EXPECT_EQ(Messages.Texts().back(), "Do you want to update the existing hold bill with the current items?");
  EXPECT_EQ(std::count(Fakes.Calls.begin(), Fakes.Calls.end(), "HoldBillRemark"), 1) << "no remark is asked";
  EXPECT_TRUE(Cart().IsEmpty());
  EXPECT_EQ(Controller->State().CurrentHoldID(), 0);
  const std::map<std::string, std::string> rewritten = HeldSale("HB-00001");
  EXPECT_EQ(rewritten.at("AUTOKEY"), first.at("AUTOKEY"));
  EXPECT_EQ(rewritten.at("TYPE"), "HB");
  EXPECT_EQ(rewritten.at("REMARK"), "Window seat");
  // The pen adds 1.00 to the 6.50. Three lines, not five, show that the old lines were replaced
  // and not added to.
  EXPECT_EQ(rewritten.at("AMOUNT"), "7.50");
  EXPECT_EQ(rewritten.at("LINES"), "3");
  EXPECT_NE(rewritten.at("DOCDATETIME"), first.at("DOCDATETIME"));
  EXPECT_EQ(Count(TDBTable::HOLD_BILL), 1);
}

TEST_F(HoldBillTest, RecalledBillDeletedMeanwhileIsHeldAsNew) {
  RingUp();
  Hold("");
  Controller->RecallHoldBill(1);
  TdmCheckout::DeleteHoldBills(1);  // from the held-bill list of another window
  // Both answers are used: Yes to the update question and, once the held row turns out to be gone,
  // the remark for a new bill.
  Messages.Answers.push_back(mrYes);
  Hold("again");
  ASSERT_EQ(Messages.Texts().size(), 1u) << Messages.Texts().back();
  // Lines written under sale id 0 would belong to no sale. This guards against an update that
  // finds no hold row and saves its lines anyway.
  EXPECT_EQ(Count(TDBTable::SALES_ITEMS, "SALESID = 0"), 0);
  // The table was empty again after the deletion, so the number starts over at 1.
  EXPECT_EQ(HeldSale("HB-00001").at("REMARK"), "again");
  EXPECT_TRUE(Cart().IsEmpty());
}

TEST_F(HoldBillTest, FailedHoldRollsBackAndKeepsTheBill) {
  struct TCase {
    const char* Name;
    std::string Remark;
    bool NoTotals;
  };
  const TCase cases[] = {{"a remark the column cannot take", std::string(2000, 'r'), false},
                         {"a layout without totals", "", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    MakeController();
    Controller->FormCreate();
    RingUp();
    // The cart survives in the shared state, but the new controller has no layout created and so
    // no totals to save.
    if (c.NoTotals) MakeController();
    Messages.Messages.clear();
    const std::int64_t sales = Count(TDBTable::SALES), lines = Count(TDBTable::SALES_ITEMS);
    Hold(c.Remark.c_str());
    ASSERT_EQ(Messages.Messages.size(), 1u);
    // Just the start is compared, because the rest depends on what went wrong.
    EXPECT_THAT(Messages.Texts()[0], StartsWith("Failed to hold bill: "));
    EXPECT_EQ(Messages.Messages[0].Type, mtError);
    EXPECT_EQ(Count(TDBTable::SALES), sales);
    EXPECT_EQ(Count(TDBTable::SALES_ITEMS), lines);
    EXPECT_EQ(Count(TDBTable::HOLD_BILL), 0);
    EXPECT_EQ(Cart().RecordCount(), 2);
    EXPECT_EQ(Controller->State().CurrentPromoter().Code, "PR1");
    EXPECT_EQ(Controller->State().BillDisc(), "1");
  }
}

TEST_F(HoldBillTest, PrintFailureKeepsTheHeldBill) {
  RingUp();
  Fakes.PrintError = "The printer is not ready.";
  // Printing comes after the bill is saved, so its error is reported but undoes nothing.
  Hold("", true);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Error printing: The printer is not ready."});
  EXPECT_FALSE(HeldSale("HB-00001").empty());
  EXPECT_TRUE(Cart().IsEmpty());
}

TEST_F(HoldBillTest, NothingWithoutLinesRightOrRemark) {
  Hold("");
  // The hold on the empty cart never reached its dialog and left its answer in the queue. Without
  // this line the last call would take it and hold the bill instead of being cancelled.
  Fakes.HoldRemarkAnswers.clear();
  RingUp();
  Rights.Deny({RightId::HoldBill});
  Controller->HoldBill();
  Rights.Deny({});
  Controller->HoldBill();  // the dialog is cancelled
  EXPECT_EQ(std::count(Fakes.Calls.begin(), Fakes.Calls.end(), "HoldBillRemark"), 1);
  EXPECT_EQ(Count(TDBTable::HOLD_BILL), 0);
  EXPECT_EQ(Cart().RecordCount(), 2);
}

}  // namespace
