/*
 * Edits single cart lines by quantity, price, unit, discount, batch and serial number, and checks
 * that the line, its item key and the messages agree. An edit that changes the unit or the
 * hand-set price flag moves the quantity from one key to another, so the tests look at both the
 * old and the new key. Edits act on the current row, which is the last one added unless SetRecNo
 * chooses another. Answers, rights and supervisor sign-ins are queued before the edit, and the
 * fakes' logs show which dialogs were reached.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>
#include <Promotion.TestRules.h>
#include <UserAccessRight.h>

namespace {

using LineEditTest = TCheckoutScreenTest;

const char AppleBarcode[] = "9551000000011";
const char BreadBarcode[] = "9552000000010";

TEST_F(LineEditTest, QuantityEdits) {
  Scan(AppleBarcode);
  // A quantity of 0 removes the line, and its piece must leave the key total as well.
  Controller->SetLineQty(Currency(-3));
  EXPECT_TRUE(Cart().IsEmpty()) << "a negative quantity is taken as 0";
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "0");

  // A hand-set price goes back to the price by quantity when POSResetPrice is on.
  TAppSession::ResetPrice = true;
  Controller->SM_SetCustomer("C10");
  Scan(AppleBarcode);
  // The hand-set price moves the piece from the plain key to the one with the flag set, so it no
  // longer counts towards a quantity price.
  Controller->ChangeLinePrice(Currency(9));
  EXPECT_EQ(KeyTotal("A100|PCS|1|0").ToString(), "1");
  // The flag is dropped and all ten pieces go back to the plain key. That total reaches C10's
  // 10-piece step, so the price is 1.50 and not the 2.00 for a single apple.
  Controller->SetLineQty(Currency(10));
  EXPECT_FALSE(Cart().Row(0).AsBoolean("IS_CUSTOM_PRICE"));
  EXPECT_EQ(Money(1, "REF_PRICE").ToString(2), "1.50");
  EXPECT_EQ(KeyTotal("A100|PCS|1|0").ToString(), "0");
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "10");
}

TEST_F(LineEditTest, DiscountsAfterAQuantityChange) {
  Scan(BreadBarcode);
  Controller->ApplyLineDiscount("3");
  Controller->SetLineQty(Currency(2));
  EXPECT_EQ(Field(1, "DISCOUNT"), "3") << "still fits";
  // Bread costs 4.00, so 7 fits two pieces at 8.00 but not one at 4.00. Lowering the quantity
  // therefore resets the discount and says so.
  Controller->ApplyLineDiscount("7");
  Controller->SetLineQty(Currency(1));
  EXPECT_EQ(Messages.Texts(),
            std::vector<std::string>{"Over discount. Subtotal cannot be negative.The discount will be reset."});
  EXPECT_EQ(Field(1, "DISCOUNT"), "");

  TAppSession::ResetDiscount = true;
  // A discount of 1 easily fits three pieces at 12.00. It goes because of the setting, not because
  // it is too large.
  Controller->ApplyLineDiscount("1");
  Controller->SetLineQty(Currency(3));
  EXPECT_EQ(Field(1, "DISCOUNT"), "") << "POSResetDis removes the discount";

  Messages.Messages.clear();
  // The line is worth 12.00, so 50 is refused and the field keeps its earlier, empty value.
  Controller->ApplyLineDiscount("50");
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Over discount. Subtotal cannot be negative."});
  EXPECT_EQ(Field(1, "DISCOUNT"), "");
  // Percentages are stored as text with the sign, and values above 100 are cut to 100.
  for (const auto& [percent, text] : {std::pair{"5", "5%"}, {"12.5", "12.5%"}, {"150", "100%"}}) {
    Controller->SetLineDiscountPercent(Currency::Parse(percent));
    EXPECT_EQ(Field(1, "DISCOUNT"), text);
  }
}

// Bread costs 3.00 and may not go below 3.50.
TEST_F(LineEditTest, PriceChangesAndTheirRights) {
  using namespace RightId;
  struct TCase {
    const char* Name;
    std::vector<std::string> Denied;
    std::vector<int> Answers;
    std::vector<std::set<std::string>> Supervisors;
    const char* Price;
    std::vector<std::string> Questions;
    std::vector<std::string> Asked;  // rights the supervisor sign-in was asked for
    const char* Want;
  };
  const std::string cost = "Price Below Reference Cost. Reference cost RM 3.00. Override?";
  const std::string minimum = "Price Below Minimum Price. Minimum price RM 3.50. Override?";
  // Bread sells at 4, so 2 is below both limits and 3.2 is below the minimum alone. The cost check
  // comes first, and No there ends the change without the minimum question. Holding the right to
  // sell below cost silences the question but does not replace the price right, which is still
  // asked for. When both are denied, each needs its own supervisor.
  const TCase cases[] = {
      {"plain change", {}, {}, {}, "5", {}, {}, "5"},
      {"no right, no supervisor", {ChangeSellingPrice}, {}, {}, "5", {}, {ChangeSellingPrice}, "4"},
      {"below cost with the right to sell below cost but not to change prices",
       {ChangeSellingPrice}, {}, {}, "2", {}, {ChangeSellingPrice}, "4"},
      {"below cost, override granted, then the price right by a supervisor",
       {AllowSellBelowCost, ChangeSellingPrice}, {mrYes}, {{AllowSellBelowCost}, {ChangeSellingPrice}}, "2", {cost},
       {AllowSellBelowCost, ChangeSellingPrice}, "2"},
      {"below cost, override granted, price right refused",
       {AllowSellBelowCost, ChangeSellingPrice}, {mrYes}, {{AllowSellBelowCost}}, "2", {cost},
       {AllowSellBelowCost, ChangeSellingPrice}, "4"},
      {"below cost and minimum asks the cost question only",
       {AllowSellBelowCost, AllowSellBelowMinimumPrice}, {mrNo}, {}, "2", {cost}, {}, "4"},
      {"below minimum, override granted", {AllowSellBelowMinimumPrice}, {mrYes}, {{AllowSellBelowMinimumPrice}}, "3.2",
       {minimum}, {AllowSellBelowMinimumPrice}, "3.2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    Scan(BreadBarcode);
    Rights.Deny(c.Denied);
    Rights.Requests.clear();
    // Each set holds the rights one sign-in can grant, used in turn. With the queue empty a
    // sign-in fails, and the request is logged all the same.
    Rights.Supervisors.assign(c.Supervisors.begin(), c.Supervisors.end());
    Messages.Messages.clear();
    Messages.Answers.assign(c.Answers.begin(), c.Answers.end());
    Controller->ChangeLinePrice(Currency::Parse(c.Price));
    EXPECT_EQ(Messages.Texts(), c.Questions);
    EXPECT_EQ(Rights.Requests, c.Asked);
    EXPECT_EQ(Money(1, "REF_PRICE").ToString(), c.Want);
    // A refused change leaves the price at 4, the flag off and the piece under the plain key; an
    // accepted one moves it to the key with the flag set.
    const bool changed = std::string(c.Want) != "4";
    EXPECT_EQ(Cart().Row(0).AsBoolean("IS_CUSTOM_PRICE"), changed);
    EXPECT_EQ(KeyTotal(changed ? "B200|PCS|1|0" : "B200|PCS|0|0").ToString(), "1");
  }
}

TEST_F(LineEditTest, PriceAndUnitHandler) {
  struct TCase {
    const char* Name;
    const char* HandPrice;  // set on the line first; nullptr: none
    TPriceUomChoice Choice;
    bool Custom;
    const char* Want;  // UOM@REF_PRICE
    const char* Key;   // the key that holds the line's quantity afterwards
  };
  // In a choice the first value accepts the dialog and the last one asks for the reference price.
  // A price of 2.5 with PCS is what the apple has already, so the first case is a no-op that still
  // returns true.
  const TCase cases[] = {
      {"same unit and price change nothing", nullptr, {true, "PCS", Currency::Parse("2.5"), false}, false, "PCS@2.5",
       "A100|PCS|0|0"},
      {"a new price", nullptr, {true, "PCS", Currency(2), false}, true, "PCS@2", "A100|PCS|1|0"},
      {"a reset to the reference price", "2", {true, "PCS", Currency::Parse("2.5"), true}, false, "PCS@2.5",
       "A100|PCS|0|0"},
      {"another unit at another price", nullptr, {true, "BOX", Currency(25), false}, true, "BOX@25", "A100|BOX|1|0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    Scan(AppleBarcode);
    if (c.HandPrice) Controller->ChangeLinePrice(Currency::Parse(c.HandPrice));
    // The counter is compared below to prove that an accepted dialog without a change does not
    // trigger a recalculation.
    const std::uint64_t recalculations = Controller->RecalculationCount();
    Fakes.PriceUomAnswers.push_back(c.Choice);
    EXPECT_TRUE(Controller->ChangeItemPriceUOM());
    EXPECT_EQ(Field(1, "UOM") + "@" + Money(1, "REF_PRICE").ToString(), c.Want);
    EXPECT_EQ(Cart().Row(0).AsBoolean("IS_CUSTOM_PRICE"), c.Custom);
    EXPECT_EQ(KeyTotal(c.Key).ToString(), "1");
    if (std::string(c.Name) == cases[0].Name) EXPECT_EQ(Controller->RecalculationCount(), recalculations);
  }

  // Back from BOX to PCS at the reference price: priced by quantity (the customer's tier), not 2.50.
  TScreensTestCatalogue::ResetBill();
  Controller->SM_SetCustomer("C10");
  // Entering the item code, unlike its barcode, opens the price and unit dialog, so this answer is
  // used by the scan on the next line. The second answer is for the explicit change after it.
  Fakes.PriceUomAnswers.push_back({true, "BOX", Currency(28), false});
  Scan("A100");
  Fakes.PriceUomAnswers.push_back({true, "PCS", Currency::Parse("2.5"), false});
  EXPECT_TRUE(Controller->ChangeItemPriceUOM());
  // One apple costs C10 2.00. The 2.50 in the answer equals the reference price, so it counts as
  // no hand-set price and the line is priced by its key again.
  EXPECT_EQ(Field(1, "UOM") + "@" + Money(1, "REF_PRICE").ToString(), "PCS@2");
  EXPECT_EQ(KeyTotal("A100|BOX|0|0").ToString(), "0");
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "1");

  EXPECT_FALSE(Controller->ChangeItemPriceUOM()) << "a cancelled dialog";

  // A line whose item left the item list is offered the single unit "UNIT".
  TScreensTestCatalogue::ResetBill();
  Cart().Append();
  Cart().FieldByName("CODE").SetAsString("GONE");
  Cart().FieldByName("UOM").SetAsString("EA");
  Cart().FieldByName("QTY").SetAsCurrency(Currency(1));
  Cart().FieldByName("REF_PRICE").SetAsCurrency(Currency(5));
  Cart().Post();
  // The row was appended by hand, so its quantity must be booked by hand too. Otherwise the change
  // of unit would take a piece from a key that never had one.
  Controller->AddQtyByItemKey("GONE|EA|0|0", Currency(1));
  Fakes.PriceUomUnits.clear();
  Fakes.PriceUomAnswers.push_back({true, "UNIT", Currency(5), false});
  EXPECT_TRUE(Controller->ChangeItemPriceUOM());
  EXPECT_EQ(Fakes.PriceUomUnits, std::vector<std::vector<std::string>>{{"UNIT"}});
  // The price stays 5, yet the line ends under the key with the hand-set flag, since there is no
  // listed item to take a price from.
  EXPECT_EQ(Field(1, "UOM") + "@" + Money(1, "REF_PRICE").ToString(), "UNIT@5");
  EXPECT_EQ(KeyTotal("GONE|EA|0|0").ToString(), "0");
  EXPECT_EQ(KeyTotal("GONE|UNIT|1|0").ToString(), "1");

  // A promotion header row is no item line: the handler leaves it and the totals alone.
  TScreensTestCatalogue::ResetBill();
  Controller->State().SetPromotions({promotest::BundleRule(2, {promotest::Item("P01")}, 3, "2.00")});
  for (int i = 0; i < 3; ++i) Scan("P01");
  int header = 0;
  for (int r = 1; r <= Cart().RecordCount(); ++r)
    if (Cart().Row(r - 1).AsBoolean("IS_PROMOTION_HEADER")) header = r;
  ASSERT_GT(header, 0);
  Cart().SetRecNo(header);
  // A copy of all key totals is taken, so a quantity moved to any key would show, not just one
  // under P01.
  const std::map<std::string, Currency> before = Controller->State().QtyByItemKey();
  Fakes.PriceUomAnswers.push_back({true, "UNIT", Currency(9), false});
  EXPECT_FALSE(Controller->ChangeItemPriceUOM());
  EXPECT_EQ(Controller->State().QtyByItemKey(), before);
  // The queued answer is still there, which shows that the handler stopped before opening its
  // dialog.
  EXPECT_EQ(Fakes.PriceUomAnswers.size(), 1u) << "no dialog";
}

TEST_F(LineEditTest, ActionsOnAnEmptyCartDoNothing) {
  Controller->ChangeQtyBy(Currency(1));
  Controller->ChangeQuantity();
  Controller->FixedPercentDiscount(Currency(5));
  Controller->ApplyItemDiscount();
  Controller->ChooseBatchNumber(true);
  Controller->ChooseSerialNumber();
  EXPECT_FALSE(Controller->ChangeItemPriceUOM());
  // No message, dialog or rights request: the empty cart is noticed before a right is checked, so
  // no supervisor is called for nothing.
  EXPECT_TRUE(Messages.Messages.empty());
  EXPECT_TRUE(Fakes.Calls.empty());
  EXPECT_TRUE(Rights.Requests.empty());
  TItem pen;
  pen.Code = "P01";
  pen.UOM = "PCS";
  pen.BuyQty = Currency(2);
  Fakes.TemplateItems = {{pen, "Desk set"}};
  Controller->SelectItemTemplate();
  ASSERT_EQ(Cart().RecordCount(), 1) << "the template action works on an empty cart";
  EXPECT_EQ(Field(1, "GROUP"), "Desk set");
}

TEST_F(LineEditTest, QuantityAndDiscountActions) {
  // Taking 1 from 1 leaves exactly 0 and taking 2 would leave -1. Both remove the line.
  for (const char* step : {"1", "2"}) {
    TScreensTestCatalogue::ResetBill();
    Scan(AppleBarcode);
    Controller->ChangeQtyBy(-Currency::Parse(step));
    EXPECT_TRUE(Cart().IsEmpty()) << step;
  }
  Scan(AppleBarcode);
  Rights.Deny({RightId::AllowItemDiscount});
  // The fixed percentage works with the item discount right denied and asks for no sign-in, unlike
  // an action that checks it.
  Controller->FixedPercentDiscount(Currency(5));
  EXPECT_EQ(Field(1, "DISCOUNT"), "5%") << "no right asked";
  EXPECT_TRUE(Rights.Requests.empty());
  Rights.Deny({});
  Fakes.QtyAnswers.push_back(Currency(4));
  Controller->ChangeQuantity();
  EXPECT_EQ(Money(1, "QTY").ToString(), "4");
  Fakes.DiscAnswers.push_back(TLineDiscountChoice{"1", "Dented"});
  Controller->ApplyItemDiscount();
  // The new discount replaces the 5% and is not added to it; the dialog also supplies the reason.
  EXPECT_EQ(Field(1, "DISCOUNT"), "1");
  EXPECT_EQ(Field(1, "DISC_REASON"), "Dented");
  EXPECT_EQ(Money(1, "DISC_VALUE").ToString(2), "1.00");
}

TEST_F(LineEditTest, SerialNumberEntry) {
  TItem phone = Controller->FindItemByCode("S1").value();
  phone.BuyQty = Currency(1);
  // The first flag is off, so the line is added without opening the serial entry. With the flag
  // on, as further down, the entry opens at once.
  Controller->AddItemToCart(phone, false, false, "");
  // A line without a serial number takes 2.5 directly. The entry then refuses it before its dialog
  // opens, because each piece needs a number of its own.
  Controller->SetLineQty(Currency::Parse("2.5"));
  Controller->ChooseSerialNumber();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Serial number items cannot have decimal quantity."});
  EXPECT_TRUE(Fakes.Calls.empty());
  Messages.Messages.clear();
  Controller->DeleteCurrentLine();

  // Three numbers for a fresh line: the line and two copies at the end; the total grows by 2.
  Scan(AppleBarcode);
  Controller->AddItemToCart(phone, false, false, "SN-0");
  Controller->AddItemToCart(phone, false, false, "");
  // Row 3 is the fresh line. It takes SN-1, and copies for SN-2 and SN-3 follow as rows 4 and 5.
  // The key total goes from 2 to 4, as the fresh line was counted already.
  Fakes.SerialAnswers.push_back(std::vector<std::string>{"SN-1", "SN-2", "SN-3"});
  Controller->ChooseSerialNumber();
  ASSERT_EQ(Fakes.SerialUsed.size(), 1u);
  // The numbers already in the cart are handed to the entry, here the one from row 2.
  EXPECT_EQ(Fakes.SerialUsed[0], std::vector<std::string>{"SN-0"});
  ASSERT_EQ(Cart().RecordCount(), 5);
  EXPECT_EQ(Field(3, "SERIAL_NO"), "SN-1");
  EXPECT_EQ(Field(4, "SERIAL_NO"), "SN-2");
  EXPECT_EQ(Field(5, "SERIAL_NO"), "SN-3");
  EXPECT_EQ(KeyTotal("S1|PCS|0|0").ToString(), "4");

  // Cancelled: a line with a number stays, a fresh line goes.
  Controller->ChooseSerialNumber();
  EXPECT_EQ(Cart().RecordCount(), 5);
  // The added line opens the entry, finds no answer and is removed again, together with its
  // quantity in the key total.
  Controller->AddItemToCart(phone, true, false, "");
  EXPECT_EQ(Cart().RecordCount(), 5) << "the serial entry of the new line was cancelled";
  EXPECT_EQ(KeyTotal("S1|PCS|0|0").ToString(), "4");

  Cart().SetRecNo(2);
  Controller->SetLineQty(Currency(3));
  EXPECT_EQ(Fakes.Calls.back(), "SerialNumbers") << "a serial line's quantity goes through the serial entry";
  // The entry was cancelled, so the line keeps its quantity of 1 and its number.
  EXPECT_EQ(Money(2, "QTY").ToString(), "1");

  Cart().SetRecNo(1);
  Controller->ChooseSerialNumber();
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"This item does not require serial numbers."});
}

TEST_F(LineEditTest, BatchChoiceAndMerge) {
  TAppSession::MergeScanItem = TMergeMode::MergeAlways;
  Scan(BreadBarcode);
  // The true makes the action say why it does nothing. The same check during a scan gives no
  // message, as the next scan shows.
  Controller->ChooseBatchNumber(true);
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"This item does not have any batch number."});
  Messages.Messages.clear();
  TAppSession::BatchSelection = true;
  Scan(BreadBarcode);
  EXPECT_TRUE(Messages.Messages.empty()) << "item entry stays silent";

  TScreensTestCatalogue::ResetBill();
  Fakes.Batches = {{"A100", {"B1", "B2"}}};
  // One answer for each of the two scans, both naming the same batch.
  Fakes.BatchAnswers = {std::string("B1"), std::string("B1")};
  Scan(AppleBarcode);
  EXPECT_EQ(Field(1, "BATCH_NO"), "B1");
  Scan(AppleBarcode);  // a batch line is no merge target: a new line, then the same batch merges it
  ASSERT_EQ(Cart().RecordCount(), 1);
  EXPECT_EQ(Money(1, "QTY").ToString(), "2");
  EXPECT_EQ(KeyTotal("A100|PCS|0|0").ToString(), "2");
}

}  // namespace
