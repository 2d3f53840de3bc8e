/*
 * Exercises how scans, customers, price tags, promotions and discounts shape the cart lines and
 * totals. A scan adds or joins a line, the quantity is booked under an item key, and prices follow
 * from the key's total rather than from the single line. The tests therefore check both the rows
 * and KeyTotal, which have to agree after adds, deletions and cancelled prompts. Settings in
 * TAppSession steer the merging and zero-price rules and are set before the scan they should
 * affect.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <Promotion.TestRules.h>
#include <UserAccessRight.h>

namespace {

using CartTest = TCheckoutScreenTest;

const char AppleBarcode[] = "9551000000011";
const char BreadBarcode[] = "9552000000010";

TEST_F(CartTest, MergeModesDecideWhetherAScanJoinsALine) {
  struct TCase {
    const char* Name;
    TMergeMode Mode;
    int Lines;
    const char* FirstQty;
  };
  const TCase cases[] = {{"merge last", TMergeMode::MergeLast, 3, "1"},
                         {"merge always", TMergeMode::MergeAlways, 2, "2"},
                         {"never merge", TMergeMode::NeverMerge, 3, "1"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    TAppSession::MergeScanItem = c.Mode;
    for (const char* code : {AppleBarcode, BreadBarcode, AppleBarcode}) Scan(code);
    EXPECT_EQ(Cart().RecordCount(), c.Lines);
    EXPECT_EQ(Money(1, "QTY").ToString(), c.FirstQty);
    // The key reads code, unit, hand-set price flag, template flag. Its total is 2 however the
    // scans are spread over lines.
    EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "2");
    EXPECT_EQ(View.Search, "") << "each scan empties the search box";
  }
}

TEST_F(CartTest, ALineWithABatchIsNoMergeTarget) {
  TAppSession::MergeScanItem = TMergeMode::MergeAlways;
  Scan(AppleBarcode);
  // The batch is written straight into the current row. It is not part of the item key, so the
  // total still counts both lines even though the second scan may not join the first.
  Cart().Edit();
  Cart().FieldByName("BATCH_NO").SetAsString("B1");
  Cart().Post();
  Scan(AppleBarcode);
  EXPECT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "2");
}

TEST_F(CartTest, CustomerTiersFollowTheKeysTotalBothWays) {
  Controller->SM_SetCustomer("C10");
  // Nine lines of 1 add up to 9, one short of the quantity at which C10 pays 1.50.
  for (int i = 0; i < 9; ++i) Scan(AppleBarcode);
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(Money(r, "REF_PRICE").ToString(2), "2.00");
  Scan(AppleBarcode);
  ASSERT_EQ(Cart().RecordCount(), 10);
  // The tenth scan re-prices the nine lines already there, not just the new one. Deleting a line
  // brings the total to 9 and all the remaining lines return to 2.00.
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(Money(r, "REF_PRICE").ToString(2), "1.50") << "row " << r;
  Controller->DeleteCurrentLine();
  for (int r = 1; r <= 9; ++r) EXPECT_EQ(Money(r, "REF_PRICE").ToString(2), "2.00") << "row " << r;
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "9");
}

TEST_F(CartTest, CustomerAndPriceTagRules) {
  Scan(AppleBarcode);
  Controller->SM_SetCustomer("NOBODY");
  EXPECT_EQ(Controller->State().CurrentCustomer().Code, "CASH") << "an unknown customer selects the default";
  Controller->SM_SetCustomer("CV");
  EXPECT_EQ(View.PriceTag, "VIP");
  EXPECT_EQ(Money(1, "REF_PRICE").ToString(2), "2.20") << "re-priced by the customer's price tag";
  // C10 brings no price tag of its own here, so the default is taken as it stands, even though the
  // list does not have it. Setting a tag by code does search the list, which is why NONE ends up
  // blank further down.
  TAppSession::DefaultPriceTag = "NOT-LISTED";
  Controller->SM_SetCustomer("C10");
  EXPECT_EQ(Controller->State().CurrentPriceTag().Code, "NOT-LISTED") << "the default tag is not looked up";
  Controller->SM_SetPriceTag("vip");
  EXPECT_EQ(View.PriceTag, "VIP");
  Controller->SM_SetPriceTag("NONE");
  EXPECT_EQ(View.PriceTag, "") << "neither the code nor the default is in the list";
  Controller->SM_SetPromoter("PR1");
  Controller->SM_SetPromoter("NOBODY");
  EXPECT_EQ(View.Promoter, "PR1") << "an unknown promoter keeps the current one";
  // The dashes are the reset value. They clear the promoter, whereas an unknown code leaves it
  // alone.
  Controller->SM_SetPromoter("----");
  EXPECT_EQ(View.Promoter, "----");
}

TEST_F(CartTest, TemplateAndWeightLinesAreExclusive) {
  TAppSession::MergeScanItem = TMergeMode::MergeAlways;
  Controller->SM_SetCustomer("C10");
  Scan(AppleBarcode);
  TItem fromTemplate;
  fromTemplate.Code = "A100";
  fromTemplate.UOM = "PCS";
  fromTemplate.BuyQty = Currency(10);
  fromTemplate.RefPrice = Currency(3);
  Controller->AddItemFromDialog(fromTemplate, "Party pack", false);
  ASSERT_EQ(Cart().RecordCount(), 2);
  EXPECT_EQ(Field(2, "GROUP"), "Party pack");
  EXPECT_EQ(Money(2, "REF_PRICE").ToString(2), "3.00") << "a template line keeps the template's price";
  EXPECT_EQ(Money(1, "REF_PRICE").ToString(2), "2.00") << "the normal line is priced by its own key";
  EXPECT_EQ(KeyTotal("A100|PCS|0|1").ToString(), "10");

  // The five digits before the last one carry the weight: 01234 becomes 1.234. The same label
  // scanned twice gives two lines although MergeAlways is on.
  Scan("2012345012349");
  Scan("2012345012349");
  ASSERT_EQ(Cart().RecordCount(), 4) << "weight lines are never merged";
  EXPECT_EQ(Money(3, "QTY").ToString(), "1.234");
  EXPECT_EQ(Money(4, "REF_PRICE").ToString(2), "30.00");
}

TEST_F(CartTest, ZeroPriceRules) {
  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbDisallow;
  Scan("Z0");
  EXPECT_TRUE(Cart().IsEmpty());
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{"Zero price is not allowed. Set a valid selling price before continuing."});

  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbPrompt;
  TAppSession::MergeScanItem = TMergeMode::MergeAlways;
  // The leading true accepts the dialog. A typed price of 5 makes the line a hand-set one, hence
  // the flag checked below.
  Fakes.PriceUomAnswers.push_back({true, "PCS", Currency(5), false});
  Scan("Z0");
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Money(1, "REF_PRICE").ToString(2), "5.00");
  EXPECT_TRUE(Cart().Row(0).AsBoolean("IS_CUSTOM_PRICE"));

  // Cancelled prompts undo the add: an appended line, and a merged quantity.
  TScreensTestCatalogue::ResetBill();
  // No answer is queued, so the prompt is cancelled. The line and its booked quantity both have to
  // go, or the key total would stay at 1 with no line behind it.
  Scan("Z0");
  EXPECT_TRUE(Cart().IsEmpty());
  EXPECT_EQ(KeyTotal("Z0|PCS|0|0").ToString(), "0");
  Fakes.PriceUomAnswers.push_back({true, "PCS", Currency(0), false});  // accepted as it stands
  Scan("Z0");
  // This scan joins the existing line and makes it 2, then its prompt finds no answer and is
  // cancelled. Only the added piece is taken back, so the first one remains.
  Scan("Z0");
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Money(1, "QTY").ToString(), "1");
  EXPECT_EQ(KeyTotal("Z0|PCS|0|0").ToString(), "1");
}

TEST_F(CartTest, ItemCountAndBillDiscountTexts) {
  for (int i = 0; i < 3; ++i) Scan("2012345007505");  // 0.750 kg each
  Scan("P01");
  Controller->SetLineQty(Currency(2));
  // A weight line counts as one item whatever it weighs: three of them plus two pieces of P01 give
  // 5, not 4.25.
  EXPECT_EQ(View.Totals.ItemQty, "(Qty: 5)");

  TScreensTestCatalogue::ResetBill();
  for (int i = 0; i < 5; ++i) Scan("N1");
  // Five N1 at 20.00 make 100.00. A discount of 150 is cut to that amount, in the stored text as
  // well, so the total cannot fall below zero.
  Controller->State().SetBillDisc("150");
  Controller->RecalculateCart();
  EXPECT_EQ(Controller->State().BillDisc(), "100");
  EXPECT_EQ(View.Totals.Total, "0.00");
  EXPECT_EQ(View.Totals.BillDisc, "100.00");
  EXPECT_EQ(View.Totals.TotalDisc, "(Total Disc: 100.00)");

  TScreensTestCatalogue::ResetBill();
  Controller->State().SetPromotions({promotest::MinSpendRule(9, "100", "10")});
  // Six N1 make 120.00, past the 100 the rule asks for, and its 10% takes off 12.00.
  for (int i = 0; i < 6; ++i) Scan("N1");
  EXPECT_EQ(View.Totals.SubTotal, "120.00");
  EXPECT_EQ(View.Totals.BillDisc, "12.00");
  EXPECT_EQ(View.Totals.Total, "108.00");
  Controller->State().SetBillDisc("1");
  Controller->RecalculateCart();
  EXPECT_EQ(View.Totals.BillDisc, "1.00") << "a manual discount replaces the rule";
  // 120.00 less 1.00 is 119.00; if the rule still applied as well it would be 107.00.
  EXPECT_EQ(View.Totals.Total, "119.00");
}

TEST_F(CartTest, EmptyingARecalledHeldBillAsksAndAlwaysStartsANewBill) {
  struct TCase {
    int Answer;
    std::vector<std::int64_t> Deleted;
  };
  for (const TCase& c : {TCase{mrNo, {}}, TCase{mrYes, {7}}}) {
    TScreensTestCatalogue::ResetBill();
    Fakes.DeletedHoldBills.clear();
    Messages.Messages.clear();
    Scan(AppleBarcode);
    Controller->State().SetCurrentHoldID(7);
    Messages.Answers = {c.Answer};
    // Deleting the only line empties the cart, and that raises the question because a hold id is
    // set. The id goes back to 0 for either answer, so the next scan does not belong to held bill
    // 7.
    Controller->DeleteCurrentLine();
    EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Do you want to delete this hold bill?"});
    EXPECT_EQ(Fakes.DeletedHoldBills, c.Deleted);
    EXPECT_EQ(Controller->State().CurrentHoldID(), 0);
  }
}

TEST_F(CartTest, TheCurrentLineStaysCurrentAcrossPromotionRows) {
  Controller->State().SetPromotions({promotest::BundleRule(2, {promotest::Item("P01")}, 3, "2.00")});
  Scan(BreadBarcode);
  Scan("P01");
  Scan("P01");
  Scan("P01");
  const int current = Controller->CurrentLineNo();
  ASSERT_GT(current, 0);
  EXPECT_EQ(Field(current, "CODE"), "P01");
  // CurrentLineNo, Field and SetRecNo count rows from 1, while Row counts from 0, hence the minus
  // one.
  EXPECT_FALSE(Cart().Row(current - 1).AsBoolean("IS_PROMOTION_HEADER"));
  bool header = false;
  for (int r = 1; r <= Cart().RecordCount(); ++r) header = header || Cart().Row(r - 1).AsBoolean("IS_PROMOTION_HEADER");
  EXPECT_TRUE(header) << "the bundle put a header row in";
  for (int r = 1; r <= Cart().RecordCount(); ++r)
    if (Field(r, "CODE") == "B200") Cart().SetRecNo(r);
  // The bread line is found by its code, because the promotion's extra rows shift the row numbers.
  // Recalculating must put the cursor back on it.
  Controller->RecalculateCart();
  EXPECT_EQ(Field(Controller->CurrentLineNo(), "CODE"), "B200");
}

}  // namespace
