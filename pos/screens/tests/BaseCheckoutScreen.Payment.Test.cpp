/*
 * Exercises the path from a filled cart to a stored sale: a test rings up lines, queues the
 * outcome of the payment dialog in Fakes.PaymentAnswers and then starts payment through the
 * controller. The answer has to be queued before that call, because the sale is saved within it.
 * Results are read from three places: the database rows, the fakes' records of calls and errors,
 * and the cart and view left on screen. The failure tests compare row counts taken before and
 * after, so they do not depend on what the tables already hold.
 */
#include <CheckoutDbRows.h>
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <DBTable.h>
#include <dmShare.h>

#include <gmock/gmock.h>

#include <Qt>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Received amount equals the amount and the rate is 1, so a test overrides only the fields it is
// about. With the default provider the stored PROVIDER is null, and with an empty terminal number
// the payment row takes the sale's own number.
TPayment Tender(const char* code, const char* amount, TPOSPaymentGatewayProvider provider = {},
                const char* terminalDocNo = "") {
  TPayment p;
  p.Code = code;
  p.Provider = provider;
  p.Amount = Currency::Parse(amount);
  p.ReceivedAmount = Currency::Parse(amount);
  p.Rate = Currency(1);
  p.PaymentDocNo = terminalDocNo;
  return p;
}

class PaymentTest : public TCheckoutScreenTest {
protected:
  // The base SetUp must run first because it supplies the Controller used here. User 7 is what the
  // saved sale must later show in RECORDBYID.
  void SetUp() override {
    TCheckoutScreenTest::SetUp();
    TAppSession::UserID = 7;
    Controller->FormCreate();
    Controller->FormShow();
  }
  // The condition is pasted into the SQL as it stands, so it must be a complete expression. The
  // default 1 = 1 counts the whole table.
  std::int64_t Sales(const std::string& where = "1 = 1") {
    return CountRows("SELECT COUNT(*) FROM " + TDBTable::SALES + " WHERE " + where);
  }
  // Apple and Bread: 6.50 to pay (the catalogue charges no tax without a company profile).
  void RingUp() {
    // Apple goes in by barcode at 2.50 and Bread by item code at 4.00, which fixes the line order
    // the tests rely on: A100 first, B200 second.
    Scan("9551000000011");
    Scan("B200");
  }
  // Relies on cash being the first method in the loaded list. The result is a reference into the
  // controller's state, so use it at once and do not keep it.
  const TPayment& Cash() { return Controller->State().PaymentList().front(); }
};

TEST_F(PaymentTest, SavedSaleReadsBackColumnByColumn) {
  RingUp();
  Controller->SM_SetPromoter("PR1");
  TPayment card = Tender("VISA", "5.00", TPOSPaymentGatewayProvider::pgpFiuu, "T-778");
  card.RefNo = "APP123";
  // Three amounts ending in half a cent show the rounding on storage: 1.885 becomes 1.88 and
  // 10.125 becomes 10.12, while 10.135 goes up to 10.14.
  TPayment cash = Tender("CASH", "1.885");
  cash.ReceivedAmount = Currency::Parse("10.125");
  cash.KnockOff = Currency::Parse("10.135");
  // A terminal number made only of spaces must count as none, so this row is expected to carry the
  // sale's number.
  TPayment blankTerminal = Tender("QR", "0.01", TPOSPaymentGatewayProvider::pgpGKash, "   ");
  // The answer holds the tenders, the shortfall, the rounding and the total tendered, in that
  // order. The tenders add up to 6.895 and not to the 6.51 due, so the stored rows show each
  // tender as given.
  Fakes.PaymentAnswers.push_back({{card, cash, blankTerminal}, Currency(), Currency::Parse("0.01"), Currency(12)});
  Controller->ProceedToPayment(&Cash());
  ASSERT_TRUE(Fakes.ProceedErrors.empty()) << Fakes.ProceedErrors.front();

  const std::string docNo = Fakes.PaymentDocNos.at(0);
  EXPECT_EQ(TAppSession::LastDocNo, docNo);
  EXPECT_TRUE(Cart().IsEmpty());
  EXPECT_NE(View.DocNo, docNo) << "the next number shows";
  // The change is 12.00 - (6.50 + 0.01) = 5.49, and the pole text carries it with four decimals.
  EXPECT_EQ(Fakes.Pole.back(), "payment 12.00 5.4900") << "12.00 tendered on 6.51 to pay (rounding 0.01)";

  // The values come back as text, so the number of decimals and the <null> marker are part of what
  // is compared.
  const auto sales = IsqlRows(Catalogue->DatabasePath(),
      "SELECT AUTOKEY, DOCNO, \"TYPE\", RECORDBYID, CUSTID, CTRLOGID, PROMOTER, PRICETAG, AMOUNT, DISC, DISCAMT, "
      "TAXAMT, ROUNDING, TENDER, REMARK FROM " + TDBTable::SALES + " WHERE DOCNO = '" + docNo + "'");
  ASSERT_EQ(sales.size(), 1u);
  const std::map<std::string, std::string> want = {
      {"DOCNO", docNo}, {"TYPE", "SL"}, {"RECORDBYID", "7"}, {"CUSTID", "CASH"}, {"CTRLOGID", "1"},
      {"PROMOTER", "PR1"}, {"PRICETAG", "<null>"}, {"AMOUNT", "6.50"}, {"DISC", "<null>"},
      {"DISCAMT", "0.00"}, {"TAXAMT", "0.00"}, {"ROUNDING", "0.01"}, {"TENDER", "12.00"},
      {"REMARK", "<null>"}};
  for (const auto& [column, value] : want) EXPECT_EQ(sales[0].at(column), value) << column;

  // Payment rows and item rows refer to the sale by this key and not by its number, which a
  // payment row may replace with the terminal's.
  const std::string id = sales[0].at("AUTOKEY");
  const auto payments = IsqlRows(Catalogue->DatabasePath(),
      "SELECT DOCNO, PMCODE, PROVIDER, AMOUNT, RECEIVEDAMOUNT, KNOCKOFF, RATE, REFNO FROM " + TDBTable::SALES_PAYMENT +
      " WHERE SALESID = " + id + " ORDER BY AUTOKEY");
  const std::vector<std::map<std::string, std::string>> wantPayments = {
      {{"DOCNO", "T-778"}, {"PMCODE", "VISA"}, {"PROVIDER", "FIUU"}, {"AMOUNT", "5.00"},
       {"RECEIVEDAMOUNT", "5.00"}, {"KNOCKOFF", "0.00"}, {"RATE", "1.00000000"}, {"REFNO", "APP123"}},
      // The cash line keeps the sale's number; half a cent goes to the even cent.
      {{"DOCNO", docNo}, {"PMCODE", "CASH"}, {"PROVIDER", "<null>"}, {"AMOUNT", "1.88"},
       {"RECEIVEDAMOUNT", "10.12"}, {"KNOCKOFF", "10.14"}, {"RATE", "1.00000000"}, {"REFNO", "<null>"}},
      // A provider that gave no number of its own.
      {{"DOCNO", docNo}, {"PMCODE", "QR"}, {"PROVIDER", "GKASH"}, {"AMOUNT", "0.01"},
       {"RECEIVEDAMOUNT", "0.01"}, {"KNOCKOFF", "0.00"}, {"RATE", "1.00000000"}, {"REFNO", "<null>"}}};
  // An ASSERT, because the loop below indexes wantPayments by the position of the stored row.
  ASSERT_EQ(payments.size(), wantPayments.size());
  for (std::size_t i = 0; i < payments.size(); ++i)
    for (const auto& [column, value] : wantPayments[i]) EXPECT_EQ(payments[i].at(column), value) << i << " " << column;

  const auto items = IsqlRows(Catalogue->DatabasePath(),
      "SELECT ITEMCODE, QTY, UNITPRICE FROM " + TDBTable::SALES_ITEMS + " WHERE SALESID = " + id + " ORDER BY SEQ");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].at("ITEMCODE"), "A100");
  EXPECT_EQ(items[1].at("ITEMCODE"), "B200");
}

// The first half checks the discount text alone, without saving anything; the second half checks
// that a shortfall accepted at payment reaches the DISC and DISCAMT columns.
TEST_F(PaymentTest, DiscountTextAndShortfall) {
  struct TCase {
    const char* Name;
    const char* BillDisc;
    const char* PromotionAmt;
    const char* Shortfall;
    const char* Want;
  };
  // M marks a manual discount, which hides the promotion amount: 2 with promotion 5 and shortfall
  // 0.3 gives M2+0.3, with no 5 in it. A zero part is left out, and 2.00 is written as 2.
  const TCase cases[] = {
      {"manual bill discount", "10%", "0", "0", "M10%"},
      {"manual wins over a promotion", "2", "5", "0.3", "M2+0.3"},
      {"promotion and shortfall", "", "5", "0.3", "5+0.3"},
      {"shortfall alone", "", "0", "2.00", "2"},
      {"nothing", "", "0", "0", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Controller->State().SetBillDisc(c.BillDisc);
    Controller->State().SetBillDiscAmtPromotion(Currency::Parse(c.PromotionAmt));
    EXPECT_EQ(Controller->SaleDiscText(Currency::Parse(c.Shortfall)), c.Want);
  }
  Controller->State().SetBillDisc("");
  Controller->State().SetBillDiscAmtPromotion(Currency());

  RingUp();
  // 4.50 tendered plus a shortfall of 2.00 covers the 6.50 bill.
  Fakes.PaymentAnswers.push_back({{Tender("CASH", "4.50")}, Currency(2), Currency(), Currency::Parse("4.50")});
  Controller->ProceedToPayment(nullptr);
  ASSERT_TRUE(Fakes.ProceedErrors.empty()) << Fakes.ProceedErrors.front();
  auto q = NewQuery();
  q->SetSQL("SELECT DISC, DISCAMT FROM " + TDBTable::SALES + " WHERE DOCNO = :D");
  q->ParamByName("D").SetString(TAppSession::LastDocNo);
  q->Open();
  EXPECT_EQ(q->FieldByName("DISC").AsString(), "2");
  EXPECT_EQ(q->FieldByName("DISCAMT").AsCurrency(), Currency(2)) << "no bill discount plus the 2.00 shortfall";
}

// The number on screen is only provisional. If another sale has taken it by the time of saving,
// the save must move to a free one, and the next provisional number must follow on from that.
TEST_F(PaymentTest, ClashingNumberIsSkippedAndTheSavedOneCarriesOn) {
  RingUp();
  Controller->UI_UpdateDocNo();
  const std::string provisional = Controller->SalesNo();
  // Takes the provisional number after the controller has shown it, as a second till would.
  TCheckoutFixture::Exec("INSERT INTO " + TDBTable::SALES + " (DOCNO, DOCDATETIME, \"TYPE\", AMOUNT) VALUES (:P1, "
                         "CURRENT_TIMESTAMP, 'SL', 0)", {provisional});
  Fakes.PaymentAnswers.push_back({{Tender("CASH", "6.50")}, {}, {}, Currency::Parse("6.50")});
  Controller->FormKeyDown(Qt::Key_F5, {});  // the cash method's shortcut key
  ASSERT_TRUE(Fakes.ProceedErrors.empty()) << Fakes.ProceedErrors.front();
  EXPECT_EQ(Fakes.PaymentDocNos.at(0), provisional) << "the screen shows the provisional number";
  EXPECT_NE(TAppSession::LastDocNo, provisional);
  EXPECT_EQ(Sales("DOCNO = '" + TAppSession::LastDocNo + "'"), 1);
  EXPECT_NE(View.DocNo, TAppSession::LastDocNo);

  Scan("P01");
  Controller->PaymentMethodClick("CASH");
  EXPECT_EQ(Fakes.PaymentDocNos.at(1), View.DocNo) << "button and shortcut show the same provisional number";
  // The count stays at two, one opening from the shortcut and one from the button.
  Controller->PaymentMethodClick("NOPE");
  EXPECT_EQ(Fakes.PaymentDocNos.size(), 2u) << "an unknown method opens nothing";
}

TEST_F(PaymentTest, FailedSaveRollsBackAndKeepsTheBill) {
  RingUp();
  // A non-zero hold id makes it visible whether the failed save wrongly lets go of the recalled
  // bill.
  Controller->State().SetCurrentHoldID(4);
  const std::int64_t before = Sales();
  const std::int64_t lines = CountRows("SELECT COUNT(*) FROM " + TDBTable::SALES_ITEMS);
  // The second tender's code does not fit its column: the sale and its lines are already written.
  Fakes.PaymentAnswers.push_back({{Tender("CASH", "1"), Tender(std::string(300, 'X').c_str(), "5.89")}, {}, {}, {}});
  Controller->ProceedToPayment(nullptr);
  ASSERT_EQ(Fakes.ProceedErrors.size(), 1u);
  EXPECT_THAT(Fakes.ProceedErrors[0], StartsWith("Failed to process payment: \n"));
  // Some text must follow the fixed prefix, so the cashier sees a reason and not just the heading.
  EXPECT_GT(Fakes.ProceedErrors[0].size(), std::string("Failed to process payment: \n").size());
  EXPECT_EQ(Sales(), before);
  EXPECT_EQ(CountRows("SELECT COUNT(*) FROM " + TDBTable::SALES_ITEMS), lines);
  EXPECT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(Controller->State().CurrentHoldID(), 4) << "the recalled held bill stays";
  EXPECT_TRUE(Fakes.DeletedHoldBills.empty());
  EXPECT_EQ(Fakes.Pole.back(), "item Bread PCS 4.00") << "the pole display shows the cart again";
}

TEST_F(PaymentTest, MissingTotalsRaiseInsteadOfSavingNothing) {
  RingUp();
  const std::int64_t before = Sales();
  // From here Controller is a new object on which this test calls neither FormCreate nor FormShow,
  // while the bill rung up before stays.
  MakeController();  // a layout joining the bill before it has totals of its own
  try {
    // Called directly, SaveSale throws to its caller; through ProceedToPayment the same kind of
    // error ends up in Fakes.ProceedErrors.
    Controller->SaveSale({Tender("CASH", "6.50")}, {}, {}, {});
    ADD_FAILURE() << "saved without totals";
  } catch (const std::exception& e) {
    EXPECT_THAT(e.what(), StartsWith("Failed to process payment: \n"));
  }
  EXPECT_EQ(Sales(), before);
  EXPECT_FALSE(Controller->VFDPaymentCompleted());
}

// The held bill is the only other copy of the cart, so it may go only once the sale is stored. A
// cancelled payment must leave both the cart and the held bill alone.
TEST_F(PaymentTest, RecalledHeldBillIsDeletedOnlyAfterTheSave) {
  RingUp();
  Controller->State().SetCurrentHoldID(9);
  Fakes.PaymentCompletes = false;  // cancelled
  Controller->ProceedToPayment(nullptr);
  EXPECT_TRUE(Fakes.DeletedHoldBills.empty());
  EXPECT_EQ(Cart().RecordCount(), 2);

  // Drops the calls of the cancelled attempt, so the exact comparison below covers the second
  // attempt alone.
  Fakes.Calls.clear();
  Fakes.PaymentAnswers.push_back({{Tender("CASH", "6.50")}, {}, {}, Currency::Parse("6.50")});
  Controller->ProceedToPayment(nullptr);
  EXPECT_EQ(Fakes.Calls, (std::vector<std::string>{"MultiPayment", "Proceeded", "DeleteHoldBill 9"}));
  EXPECT_EQ(Controller->State().CurrentHoldID(), 0);
}

// The deletion runs after the sale is stored, so its failure cannot undo the payment. It is shown
// as an error, and the cart and the hold id are cleared all the same.
TEST_F(PaymentTest, FailedDeletionOfTheRecalledBillStillClearsThePaidCart) {
  RingUp();
  Controller->State().SetCurrentHoldID(3);
  Fakes.DeleteHoldBillError = "Failed to delete hold bill: lock conflict";
  Fakes.PaymentAnswers.push_back({{Tender("CASH", "6.50")}, {}, {}, Currency::Parse("6.50")});
  Controller->ProceedToPayment(nullptr);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Failed to delete hold bill: lock conflict"});
  EXPECT_EQ(Messages.Messages.back().Type, mtError);
  EXPECT_TRUE(Cart().IsEmpty()) << "a paid cart never stays to be paid twice";
  EXPECT_EQ(Controller->State().CurrentHoldID(), 0);
}

// Covers three refusals: an empty cart, a filled cart without a total label, and the same state
// through the method button. An opened payment would leave a number in PaymentDocNos.
TEST_F(PaymentTest, NothingStartsWithoutACartOrATotalLabel) {
  Controller->ProceedToPayment(nullptr);
  RingUp();
  View.TotalLabel = false;
  Controller->ProceedToPayment(nullptr);
  Controller->PaymentMethodClick("CASH");
  EXPECT_TRUE(Fakes.PaymentDocNos.empty());
}

}  // namespace
