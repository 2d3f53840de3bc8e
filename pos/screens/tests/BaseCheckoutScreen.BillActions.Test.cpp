/*
 * Drives the checkout controller's bill-level actions, from clearing the bill to opening the list
 * windows, and checks what they leave in the bill state, the view and the fakes. Dialog answers
 * are queued in the fakes before an action runs, and an empty queue or a std::nullopt counts as
 * cancelling. Rights.Deny replaces the denied set instead of adding to it, so Deny({}) gives the
 * rights back. The call and print logs grow during a test, so the expectations depend on the order
 * of the actions before them.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>

#include <gmock/gmock.h>

namespace {

class BillActionsTest : public TCheckoutScreenTest {
protected:
  void SetUp() override {
    TCheckoutScreenTest::SetUp();
    Controller->FormCreate();
  }
};

TEST_F(BillActionsTest, ClearBillQuestions) {
  struct TCase {
    const char* Name;
    std::int64_t HoldId;
    std::vector<int> Answers;
    std::vector<std::string> Denied;
    bool Cleared;
    std::vector<std::int64_t> Deleted;
  };
  const TCase cases[] = {
      {"No at the first question changes nothing", 0, {mrNo}, {}, false, {}},
      {"refused right changes nothing", 0, {mrYes}, {RightId::ClearBill}, false, {}},
      {"a plain bill is cleared", 0, {mrYes}, {}, true, {}},
      {"a recalled bill kept in the list", 4, {mrYes, mrNo}, {}, true, {}},
      {"a recalled bill deleted too", 4, {mrYes, mrYes}, {}, true, {4}},
      {"deleting it needs its own right", 4, {mrYes, mrYes}, {RightId::DeleteHoldBill}, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    Controller->FormCreate();
    Scan("P01");
    // Hold id 0 is a plain bill, for which ClearBill asks one question. With id 4 a second answer
    // decides whether the held bill is deleted too.
    Controller->State().SetCurrentHoldID(c.HoldId);
    Rights.Deny(c.Denied);
    Messages.Answers.assign(c.Answers.begin(), c.Answers.end());
    Fakes.DeletedHoldBills.clear();
    Controller->ClearBill();
    EXPECT_EQ(Cart().IsEmpty(), c.Cleared);
    // Clearing drops the hold id even when the held bill itself stays, by choice or for want of
    // the right. Otherwise the next bill would still be tied to number 4.
    EXPECT_EQ(Controller->State().CurrentHoldID(), c.Cleared ? 0 : c.HoldId);
    EXPECT_EQ(Fakes.DeletedHoldBills, c.Deleted);
  }
  // The last case leaves the cart empty, and this check relies on that. A case added at the end
  // must clear the bill too.
  Messages.Messages.clear();
  Controller->ClearBill();
  EXPECT_TRUE(Messages.Messages.empty()) << "an empty cart asks nothing";
}

TEST_F(BillActionsTest, PromoterAndPriceTagPickers) {
  TAppSession::DefaultPriceTag = "VIP";
  struct TCase {
    const char* Name;
    bool PriceTag;
    std::optional<TTagChoice> Answer;
    const char* Want;
  };
  // The cases share one bill and run in order: the cancelled pick can only keep PR1 because the
  // case before it chose PR1.
  const TCase cases[] = {
      {"promoter chosen", false, TTagChoice{"PR1", false}, "PR1"},
      {"promoter cancelled keeps it", false, std::nullopt, "PR1"},
      {"promoter reset", false, TTagChoice{"", true}, "----"},
      {"price tag chosen", true, TTagChoice{"vip", false}, "VIP"},
      {"price tag reset to the default", true, TTagChoice{"", true}, "VIP"},
      {"unknown price tag falls back to the default", true, TTagChoice{"NONE", false}, "VIP"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fakes.TagAnswers.push_back(c.Answer);
    if (c.PriceTag) {
      Controller->SelectPriceTag();
      EXPECT_EQ(Controller->State().CurrentPriceTag().Code, c.Want);
    } else {
      Controller->SelectPromoter();
      EXPECT_EQ(Controller->State().CurrentPromoter().Code, c.Want);
    }
  }
  Controller->SM_SetPromoter("PR1");
  Controller->ClearPromoter();
  EXPECT_EQ(View.Promoter, "----");
  Controller->SM_SetPriceTag("");
  Controller->ClearPriceTag();
  EXPECT_EQ(View.PriceTag, "VIP");
}

TEST_F(BillActionsTest, BillDiscountDialog) {
  Controller->BillDiscClick();
  EXPECT_TRUE(Fakes.Calls.empty()) << "nothing while the total before discount is 0";
  Scan("B200");
  Fakes.BillDiscAnswers.push_back("10%");
  Controller->BillDiscClick();
  EXPECT_EQ(Fakes.Calls.back(), "BillDiscount 4.00 ");
  EXPECT_EQ(Controller->State().BillDisc(), "10%");
  // 10% of 4.00 is 0.40, which leaves 3.60.
  EXPECT_EQ(Controller->TotalsTexts().Total, "3.60");
  Controller->BillDiscClick();  // cancelled
  EXPECT_EQ(Controller->State().BillDisc(), "10%");
  Rights.Deny({RightId::AllowTotalBillDiscount});
  Controller->BillDiscClick();
  // The two entries are the accepted and the cancelled dialog. The click at total 0 and the click
  // without the right stop before the dialog opens.
  EXPECT_EQ(std::count_if(Fakes.Calls.begin(), Fakes.Calls.end(),
                          [](const std::string& s) { return s.rfind("BillDiscount", 0) == 0; }),
            2);
}

TEST_F(BillActionsTest, ReceiptDrawerAndWindows) {
  // An empty last number is not filtered out: the processing step and the preview both run with an
  // empty text.
  TAppSession::LastDocNo = "";
  Controller->PrintLastReceipt();
  TAppSession::LastDocNo = "CS-00042";
  Controller->PrintLastReceipt();
  EXPECT_EQ(Fakes.Printed, (std::vector<std::string>{"preview ", "preview CS-00042"}));
  EXPECT_EQ(Fakes.Calls, (std::vector<std::string>{"EnsureProcessed ", "EnsureProcessed CS-00042"}));

  Rights.Deny({RightId::DirectOpenCashDrawer});
  Controller->OpenDrawer();
  EXPECT_EQ(Fakes.Printed.size(), 2u) << "no right, nothing to the printer";
  Rights.Deny({});
  Controller->OpenDrawer();
  EXPECT_EQ(Fakes.Printed.back(), "kick Receipt");

  Fakes.Calls.clear();
  // With both rights denied the next two calls must leave no entry, so the list checked below
  // holds just the three calls made after the rights are back.
  Rights.Deny({RightId::ViewHoldBillListings, RightId::SearchItem});
  Controller->ShowHoldBillList();
  Controller->ItemLookUp();
  Rights.Deny({});
  View.Focus.clear();
  Controller->ItemLookUp();
  Controller->ShowPriceChecker();
  Controller->ShowHoldBillList();  // cancelled: nothing recalled
  EXPECT_EQ(Fakes.Calls, (std::vector<std::string>{"ItemLookUp", "PriceChecker", "HoldBillList"}));
  EXPECT_EQ(View.Focus, "search");
}

}  // namespace
