// The decisions of the checkout dialogs, without windows: key filters, text transforms, the scale
// state machine, the price floors, the serial, batch and tag rules and the card lists.

#include <BillDisc.Controller.h>
#include <Cart.HoldBill.Controller.h>
#include <CheckoutScreenFakes.h>
#include <ImplicitDecimalPrice.h>
#include <Item.AdjustDisc.Controller.h>
#include <Item.AdjustQty.Controller.h>
#include <Item.BatchNo.Controller.h>
#include <Item.ChangePriceUOM.Controller.h>
#include <Item.SerialNo.Controller.h>
#include <Item.SerialNoDlg.Controller.h>
#include <Item.SerialNoItemList.Controller.h>
#include <Item.SetCustomItem.Controller.h>
#include <Sys.HoldBill.Controller.h>
#include <Sys.PriceChecker.Controller.h>
#include <Sys.TagListBase.Controller.h>

#include <AppSession.h>
#include <Promotion.Types.h>
#include <UserAccessRight.h>

#include <MessageRecorder.h>

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds an amount from its decimal text, so a fraction such as 0.6 never passes through a
// floating-point literal. Whole amounts are often assigned as plain integers instead.
Currency Money(const char* text) { return Currency::Parse(text); }

using TTexts = std::vector<std::string>;

}  // namespace

// The filter judges the key together with the text and the caret. One point and one percent sign
// are allowed, and a digit must stand before the sign: in "10%" a 5 is refused at caret 3 but
// taken at caret 1, which gives "150%".
TEST(CheckoutDialogRules, BillDiscountKeys) {
  struct TCase {
    const char* Name;
    const char* Text;
    // Insert position counted from 0, so in "10%" a caret of 3 is behind the sign and 1 is between
    // the two digits.
    int Caret;
    char Key;
    bool Want;
  };
  const TCase cases[] = {
      {"digit", "10", 2, '5', true},
      {"backspace after percent", "10%", 3, '\b', true},
      {"first point", "10", 2, '.', true},
      {"second point", "1.5", 3, '.', false},
      {"first percent", "10", 2, '%', true},
      {"second percent", "10%", 3, '%', false},
      {"digit after percent", "10%", 3, '5', false},
      {"digit before percent", "10%", 1, '5', true},
      {"first point after percent", "10%", 3, '.', true},
      {"plus refused", "10", 2, '+', false},
      {"letter refused", "10", 2, 'a', false},
  };
  for (const TCase& c : cases) {
    // Adds the row's name to a failure message. EXPECT does not leave the loop, so one failing row
    // does not hide the rows after it.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TBillDiscController::KeyAllowed(c.Text, c.Caret, c.Key), c.Want);
  }
  // The line discount filter sees the key alone, without text or caret, so it cannot refuse a
  // second sign. It takes plus, which the bill filter refuses, because a line discount may chain
  // parts such as "10%+2".
  for (const char key : {'+', '-', '%', '.', '7', '\b'}) EXPECT_TRUE(TAdjustDiscController::KeyAllowed(key)) << key;
  EXPECT_FALSE(TAdjustDiscController::KeyAllowed('x'));
}

TEST(CheckoutDialogRules, BillDiscountPromotionAndNewTotal) {
  struct TCase {
    const char* Name;
    const char* Percent;
    const char* Amount;
    const char* Max;
    const char* Want;
  };
  // Amounts are worded with two decimals and a thousands separator (1,234.50), while a percentage
  // shows just the decimals it has (10%, 12.5%). The cap is appended to a percentage and stands
  // alone when there is no discount value.
  const TCase cases[] = {
      {"percent capped", "10", "0", "20", "10% off, capped at 20.00"},
      {"only a cap", "0", "0", "20", "capped at 20.00"},
      {"amount", "0", "1234.5", "0", "1,234.50 off"},
      {"fractional percent", "12.5", "0", "0", "12.5% off"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh promotion for each row, so no value carries over from the row before.
    TPromotion promotion;
    promotion.DiscountPercent = Money(c.Percent);
    promotion.DiscountAmount = Money(c.Amount);
    promotion.MaxDiscountAmount = Money(c.Max);
    EXPECT_EQ(TBillDiscController::PromotionText(promotion), c.Want);
  }

  TPromotion promotion;
  promotion.RuleKey = 7;
  promotion.DiscountAmount = 5;
  // A bill of 50 on which the promotion is worth 5.
  const TBillDiscController dialog(50, promotion, 5);
  bool promotionApplies = false;
  // 10% of 50 is 5, so the typed discount reaches the same 45 as the promotion. The total
  // therefore cannot tell the two apart; the flag does, being false for typed text and true for
  // blank text.
  EXPECT_EQ(dialog.NewTotal("10%", promotionApplies), Money("45"));
  EXPECT_FALSE(promotionApplies);  // struck through
  EXPECT_EQ(dialog.NewTotal("  ", promotionApplies), Money("45"));
  EXPECT_TRUE(promotionApplies);
  // Text that cannot be read as a discount comes back as an exception, not as a total, so a caller
  // has to be ready to catch it.
  EXPECT_THROW(dialog.NewTotal("1%2%", promotionApplies), std::exception);

  // Created before the calls that can raise a message. Comparing the whole list also proves that
  // "50", which takes the bill exactly to zero, raises none; 60 on a bill of 50 raises the one
  // expected.
  TMessageRecorder messages;
  EXPECT_FALSE(dialog.CanApply("60"));
  EXPECT_TRUE(dialog.CanApply("50"));
  EXPECT_EQ(messages.Texts(), TTexts{"Over discount."});
}

TEST(CheckoutDialogRules, LineDiscountRecomputesAndRefusesOverDiscount) {
  TSalesItems line;
  line.UnitPrice = 10;
  line.Qty = 3;
  TAdjustDiscController dialog(line);
  EXPECT_EQ(dialog.SubTotal(), Money("30"));
  // The parts apply from left to right, each to what the one before left: 30 less 10% is 27, less
  // 2 is 25. Taking the 2 off first would give 25.20.
  EXPECT_EQ(dialog.Recompute("10%+2"), Money("25"));
  TMessageRecorder messages;
  EXPECT_FALSE(dialog.CanApply("31"));
  EXPECT_EQ(messages.Texts(), TTexts{"Over discount."});
}

TEST(CheckoutDialogRules, ImpliedDecimalsOfThePriceBoxes) {
  // With 2 decimals the text is read as a run of digits and the point is set two places from the
  // right. With 0 the first point stays where it was typed, and later points and letters are
  // dropped.
  struct TCase {
    const char* Name;
    int Decimals;
    const char* Edited;
    const char* Want;  // nullptr: out of range
  };
  // The first three rows follow a cashier typing 5, 0, 0 at the end of the box. "0.00" plus 5 is
  // "0.005", digits 5, shown as 0.05; one more 0 makes "0.050", digits 50, shown as 0.50; the next
  // makes 5.00.
  const TCase cases[] = {
      {"2: typing 5", 2, "0.005", "0.05"},
      {"2: then 0", 2, "0.050", "0.50"},
      {"2: then 0 again", 2, "0.500", "5.00"},
      {"2: pasted 12.34 reads cents", 2, "12.34", "12.34"},
      {"2: emptied", 2, "", "0.00"},
      {"0: second point dropped", 0, "12.3.4", "12.34"},
      {"0: 1.2.3", 0, "1.2.3", "1.23"},
      {"0: lone point", 0, ".", "0"},
      {"0: letters dropped", 0, "1a2", "12"},
      {"0: too many digits", 0, "99999999999999999999", nullptr},
      {"2: too many digits", 2, "99999999999999999999999", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The starting text is a marker: when the function returns false for a number out of range it
    // must leave the output alone, and the marker proves that it did.
    std::string shown = "unchanged";
    EXPECT_EQ(ImplicitDecimalText(c.Edited, c.Decimals, shown), c.Want != nullptr);
    EXPECT_EQ(shown, c.Want ? c.Want : "unchanged");
  }
}

TEST(CheckoutDialogRules, QuantityKeysFollowTheQuantityDecimals) {
  // Quantity 1 with three decimals and no scale, so typing is not blocked by a reading.
  const TAdjustQtyController three(1, 3, nullptr);
  struct TCase {
    const char* Name;
    const char* Text;
    // Start and length of the selection. The selected text counts as already gone: in "1.234" with
    // the 4 selected, a 9 is again the third decimal and is taken, and with all of "1.2" selected
    // a new point is not a second one.
    int SelStart;
    int SelLength;
    char Key;
    bool Want;
  };
  const TCase cases[] = {
      {"third decimal", "1.23", 4, 0, '4', true},
      {"fourth decimal", "1.234", 5, 0, '5', false},
      {"digit before the point", "1.234", 0, 0, '5', true},
      {"replacing a selected decimal", "1.234", 4, 1, '9', true},
      {"second point", "1.2", 3, 0, '.', false},
      {"point replacing the selection", "1.2", 0, 3, '.', true},
      {"letter", "1", 1, 0, 'x', false},
      {"backspace", "1.234", 5, 0, '\b', true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(three.KeyAllowed(c.Text, c.SelStart, c.SelLength, c.Key), c.Want);
  }
  // With no decimals allowed, a digit behind a point is refused even when it would be the first
  // one there.
  EXPECT_FALSE(TAdjustQtyController(1, 0, nullptr).KeyAllowed("1.", 2, 0, '5'));
}

namespace {

// A scale whose events the test raises; it records what the checkout's own handlers heard.
class TQtyDialogScale : public IAdjustQtyScale {
public:
  // The handlers capture this object and count on it, so the scale must stay in place while they
  // are installed; a copy's handlers would still count on the first object.
  TQtyDialogScale() {
    Weight = [this](Currency, bool) { ++CheckoutWeights; };
    Connection = [this](bool) { ++CheckoutConnections; };
  }
  bool IsConnected() const override { return Connected; }
  void ResetState() override { ++Resets; }
  void Reconnect() override { ++Reconnects; }
  // Returned by reference, so the dialog can put its own handler into the member and later put the
  // old one back.
  TScaleWeightEvent& WeightHandler() override { return Weight; }
  TScaleConnectionEvent& ConnectionHandler() override { return Connection; }
  // The checkout's handlers are in place (not the dialog's).
  bool HasCheckoutHandlers() {
    // Raises both events once and expects each counter to rise by one. The weight counter is the
    // telling one: a reading dialog passes connection changes on to the checkout but keeps the
    // weights to itself.
    const int weights = CheckoutWeights, connections = CheckoutConnections;
    Weight(Currency(), false);
    Connection(Connected);
    const bool ours = CheckoutWeights == weights + 1 && CheckoutConnections == connections + 1;
    // The probe's own events are taken out again, so a later check such as one connection change
    // heard still counts just what the test raised.
    CheckoutWeights = weights;
    CheckoutConnections = connections;
    return ours;
  }

  bool Connected = true;
  int Resets = 0;
  int Reconnects = 0;
  int CheckoutWeights = 0;
  int CheckoutConnections = 0;
  TScaleWeightEvent Weight;
  TScaleConnectionEvent Connection;
};

}  // namespace

TEST(CheckoutDialogRules, ScaleReadingBorrowsAndReturnsTheHandlers) {
  TMessageRecorder messages;
  // One scale serves all three dialogs below and outlives them, so its counters run on from block
  // to block.
  TQtyDialogScale scale;
  {
    TAdjustQtyController dialog(2, 3, &scale);
    // On a connected scale the start clears the old state and does not reconnect. From here until
    // the reading ends the dialog's handlers are installed and typed digits are refused.
    dialog.ToggleScale();
    EXPECT_TRUE(dialog.Reading());
    EXPECT_EQ(scale.Resets, 1);
    EXPECT_EQ(scale.Reconnects, 0);
    EXPECT_FALSE(dialog.ApplyEnabled());
    EXPECT_EQ(dialog.Caption(), "Waiting for stable weight...");
    EXPECT_EQ(dialog.ScaleButtonCaption(), "Stop Weighing");
    EXPECT_FALSE(dialog.KeyAllowed("1", 1, 0, '2'));

    // An unstable weight. Apply is called directly, past its disabled button, and must refuse by
    // itself with a message.
    scale.Weight(Money("1.2"), false);
    EXPECT_FALSE(dialog.Apply());
    EXPECT_EQ(messages.Texts(), TTexts{"Waiting for stable weight..."});
    EXPECT_EQ(scale.CheckoutWeights, 0);  // the checkout's handler does not hear readings meanwhile

    // A stable weight opens Apply. The text keeps the three quantity decimals, "1.250", while the
    // value compares equal to 1.25.
    scale.Weight(Money("1.250"), true);
    EXPECT_TRUE(dialog.ApplyEnabled());
    EXPECT_EQ(dialog.Caption(), "Weight stable");
    EXPECT_EQ(dialog.QuantityText(), "1.250");
    // Apply ends the reading and gives the handlers back at once; the check below runs while the
    // dialog still exists.
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(dialog.Quantity(), Money("1.25"));
    EXPECT_FALSE(dialog.Reading());
    EXPECT_TRUE(scale.HasCheckoutHandlers());
  }

  // A disconnect while reading: Apply disabled, the checkout's connection handler still told.
  {
    TAdjustQtyController dialog(2, 3, &scale);
    dialog.ToggleScale();
    // The stable weight comes first, so Apply was open before the disconnect. This shows that a
    // weight already settled does not keep it open once the scale is gone.
    scale.Weight(Money("1.25"), true);
    scale.Connection(false);
    EXPECT_FALSE(dialog.ApplyEnabled());
    EXPECT_EQ(dialog.Caption(), "Connecting to scale...");
    EXPECT_EQ(scale.CheckoutConnections, 1);
    // Cancel is the second way out that must return the handlers.
    dialog.Cancel();
    EXPECT_TRUE(scale.HasCheckoutHandlers());
  }

  // Destroyed while reading, and started on a disconnected scale.
  scale.Connected = false;
  {
    TAdjustQtyController dialog(2, 3, &scale);
    // With the scale disconnected the same button asks for a reconnect. The dialog then goes out
    // of scope without Apply or Cancel, which leaves its destructor to return the handlers.
    dialog.ToggleScale();
    EXPECT_EQ(scale.Reconnects, 1);
    EXPECT_EQ(dialog.Caption(), "Connecting to scale...");
  }
  EXPECT_TRUE(scale.HasCheckoutHandlers());

  // Typing: a negative number warns, a text that is no number does nothing.
  messages.Messages.clear();
  TAdjustQtyController typed(2, 3, nullptr);
  typed.SetQuantityText("-1");
  EXPECT_FALSE(typed.Apply());
  typed.SetQuantityText("");
  EXPECT_FALSE(typed.Apply());
  // Two refusals but one message: the empty text must not add a second.
  EXPECT_EQ(messages.Texts(), TTexts{"Quantity cannot be less than 0."});
}

// Rows are 76 apart and one row takes 68, so seven units need three rows: 68 + 2 * 76 = 220. Three
// buttons with two gaps of 8 share the width of 440: (440 - 16) / 3 gives 141, and the columns
// start at 0, 149 and 298.
TEST(CheckoutDialogRules, UnitButtonsThreeToARow) {
  EXPECT_EQ(TChangePriceUOMController::PanelHeight(7), 220);
  EXPECT_EQ(TChangePriceUOMController::PanelHeight(3), 68);
  // Indexes count from 0, so 6 is the seventh button: third row, Top 2 * 76 = 152, first column.
  const TUomButtonRect seventh = TChangePriceUOMController::ButtonRect(6, 440);
  EXPECT_EQ(seventh.Top, 152);
  EXPECT_EQ(seventh.Left, 0);
  EXPECT_EQ(seventh.Width, 141);
  EXPECT_EQ(TChangePriceUOMController::ButtonRect(5, 440).Left, 298);
}

namespace {

// The price cases below lean on these numbers. PCS has a cost of 3 and a minimum of 3.50, so 4
// clears both, 3.2 falls between them and 2 is below both. BOX is given neither floor.
std::vector<TItem> Units() {
  TItem pcs, box;
  pcs.UOM = "PCS";
  pcs.RefPrice = 4;
  pcs.RefCost = 3;
  pcs.MinPrice = Money("3.5");
  pcs.HasMinPrice = true;
  box.UOM = "BOX";
  box.RefPrice = 40;
  return {pcs, box};
}

class TPriceUomTest : public testing::Test {
protected:
  // The settings are static and shared by the whole test program, so they are set before each test
  // instead of being taken over from the last one.
  void SetUp() override {
    TAppSession::ImplicitCurrencyDecimal = 0;
    TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbAllow;
  }
  // Without this a test that sets 2 implied decimals would change how later tests outside this
  // fixture read a price.
  void TearDown() override { TAppSession::ImplicitCurrencyDecimal = 0; }
  TMessageRecorder Messages;
};

}  // namespace

TEST_F(TPriceUomTest, UnitChoiceAndReset) {
  TScriptedRights rights;
  // The line's unit is matched to the list without regard to case.
  TChangePriceUOMController dialog(Units(), "pcs", Money("4.5"));
  EXPECT_EQ(dialog.SelectedUnit().UOM, "PCS");
  EXPECT_EQ(dialog.PriceText(), "4.50");
  dialog.SelectUnit(1);
  EXPECT_EQ(dialog.Price(), Money("40"));
  dialog.SelectUnit(0);  // back to the line's unit: its own price
  EXPECT_EQ(dialog.Price(), Money("4.5"));
  // Reset goes to the unit's reference price of 4, not to the line's 4.50. The reset mark lasts
  // until the price is edited.
  dialog.Reset();
  EXPECT_TRUE(dialog.IsReset());
  EXPECT_EQ(dialog.Price(), Money("4"));
  dialog.UserEdit("4.25");
  EXPECT_FALSE(dialog.IsReset());
  // With no units to choose from the dialog still offers one, named "UNIT", so SelectedUnit has
  // something to return.
  EXPECT_EQ(TChangePriceUOMController({}, "X", 0).SelectedUnit().UOM, "UNIT");
}

TEST_F(TPriceUomTest, ImpliedDecimalsAndOutOfRange) {
  TScriptedRights rights;
  TAppSession::ImplicitCurrencyDecimal = 2;
  TChangePriceUOMController dialog(Units(), "PCS", 0);
  EXPECT_EQ(dialog.PriceText(), "0.00");
  EXPECT_EQ(dialog.UserEdit("0.005"), "0.05");
  EXPECT_EQ(dialog.UserEdit("0.050"), "0.50");
  EXPECT_EQ(dialog.UserEdit("0.500"), "5.00");
  // Read as a run of digits this is far too large. The box keeps its last good text and the user
  // gets one message.
  EXPECT_EQ(dialog.UserEdit("5.0099999999999999999999"), "5.00");
  EXPECT_EQ(Messages.Texts(), TTexts{"Number is out of range"});
}

TEST_F(TPriceUomTest, ChangingThePriceAsksTheRightOnAnyEdit) {
  // The list names the rights the user lacks; a scripted set without a list denies nothing.
  TScriptedRights rights({RightId::ChangeSellingPrice});
  TChangePriceUOMController dialog(Units(), "PCS", Money("4.5"));
  EXPECT_EQ(dialog.UserEdit("4.599"), "4.50");  // refused: back to the line's price
  EXPECT_EQ(rights.Requests, TTexts{RightId::ChangeSellingPrice});
  // From now on a supervisor can grant the right. Two requests in all: the refused first edit and
  // the granted second one; the third edit asks nobody.
  rights.AddSupervisor({RightId::ChangeSellingPrice});
  EXPECT_EQ(dialog.UserEdit("7"), "7");
  EXPECT_EQ(dialog.UserEdit("8"), "8");  // granted once for the rest of the dialog
  EXPECT_EQ(rights.Requests.size(), 2u);
}

TEST_F(TPriceUomTest, PriceFloorsInOrder) {
  struct TCase {
    const char* Name;
    const char* Price;
    // Rights the signed-in user lacks in this row. A right that is held lets its floor pass
    // without a question.
    std::vector<std::string> Denied;
    std::vector<int> Answers;  // message box answers in order
    bool Supervisor;           // a supervisor signs in for the override
    bool Want;
    TTexts Messages;
  };
  const std::string cost = "Price Below Reference Cost. Reference cost RM 3.00. Override?";
  const std::string minimum = "Price Below Minimum Price. Minimum price RM 3.50. Override?";
  // The checks run in the order negative, cost, minimum. A price of 2 with the cost right goes on
  // to the minimum and is asked there, while 2 without it is asked about the cost first.
  const TCase cases[] = {
      {"above both", "4", {}, {}, false, true, {}},
      {"negative", "-1", {}, {}, false, false, {"Negative selling price are not allowed."}},
      {"below cost with the right meets the minimum", "2", {RightId::AllowSellBelowMinimumPrice}, {mrNo}, false, false,
       {minimum}},
      {"below cost, Yes, supervisor fails", "2",
       {RightId::AllowSellBelowCost, RightId::AllowSellBelowMinimumPrice}, {mrYes}, false, false, {cost}},
      {"below cost, Yes, supervisor signs in: minimum skipped", "2",
       {RightId::AllowSellBelowCost, RightId::AllowSellBelowMinimumPrice}, {mrYes}, true, true, {cost}},
      {"below cost, No", "2", {RightId::AllowSellBelowCost}, {mrNo}, false, false, {cost}},
      {"below minimum with the right", "3.2", {}, {}, false, true, {}},
      {"below minimum, Yes, supervisor", "3.2", {RightId::AllowSellBelowMinimumPrice}, {mrYes}, true, true, {minimum}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedRights rights(c.Denied);
    // The supervisor holds both rights, so a second question could be granted as well. The single
    // cost message is what proves that an override of the cost also covers the minimum.
    if (c.Supervisor) rights.AddSupervisor({RightId::AllowSellBelowCost, RightId::AllowSellBelowMinimumPrice});
    // The recorder belongs to the fixture and is shared by the rows, so messages and queued
    // answers are both replaced for each one.
    Messages.Messages.clear();
    Messages.Answers.assign(c.Answers.begin(), c.Answers.end());
    TChangePriceUOMController dialog(Units(), "PCS", Money(c.Price));
    EXPECT_EQ(dialog.Apply(), c.Want);
    EXPECT_EQ(Messages.Texts(), c.Messages);
  }

  TScriptedRights rights;
  // Refusing a zero price is a setting, not a right: the user here lacks no right and is still
  // refused.
  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbDisallow;
  Messages.Messages.clear();
  EXPECT_FALSE(TChangePriceUOMController(Units(), "BOX", 0).Apply());
  EXPECT_EQ(Messages.Texts(), TTexts{"Zero price is not allowed. Set a valid selling price before continuing."});
  // The unit choice alone takes a zero price; the floors still run on it.
  std::vector<TItem> free = Units();
  // Index 1 is the box, for which Units() sets no cost and no minimum, so the floors let zero
  // through.
  free[1].RefPrice = 0;
  EXPECT_TRUE(TChangePriceUOMController(free, "BOX", 0, false).Apply());
}

TEST(CheckoutDialogRules, SerialNumberEntry) {
  TMessageRecorder messages;
  // Three numbers are needed, and SN-9 belongs to another row of the cart.
  TSerialNoController dialog(3, {"SN-9"});
  dialog.Fill({"  SN-1 "});
  EXPECT_EQ(dialog.Rows(), TTexts{"SN-1"});
  EXPECT_FALSE(dialog.Apply());
  // Duplicates are found without regard to case or outer spaces. The message quotes the number
  // trimmed but in the case it was typed.
  EXPECT_FALSE(dialog.Add("sn-1"));
  EXPECT_FALSE(dialog.Add(" sn-9"));
  EXPECT_TRUE(dialog.Add("SN-2"));
  EXPECT_TRUE(dialog.Add("SN-3"));
  // A fourth number is taken although three were asked for: the quantity is a lower limit, not an
  // upper one.
  EXPECT_TRUE(dialog.Add("SN-4"));
  EXPECT_EQ(messages.Texts(), (TTexts{"Please enter at least 3 serial numbers.",
                                      "Serial No \"sn-1\" already added to this row.",
                                      "Serial No \"sn-9\" already used by another item row."}));
  // Removes SN-2 and closes the gap. Three numbers remain, which is just enough for Apply.
  dialog.Delete(1);
  EXPECT_EQ(dialog.Rows(), (TTexts{"SN-1", "SN-3", "SN-4"}));
  EXPECT_TRUE(dialog.Apply());

  messages.Messages.clear();
  // A list without numbers still holds one blank row, and deleting that row leaves a blank one.
  // Apply then complains about the blank, not about the count.
  TSerialNoController empty(1, {});
  EXPECT_EQ(empty.Rows(), TTexts{""});
  empty.Delete(0);
  EXPECT_EQ(empty.Rows(), TTexts{""});
  EXPECT_FALSE(empty.Apply());
  EXPECT_TRUE(empty.Add("A"));
  EXPECT_EQ(empty.Rows(), TTexts{"A"});  // the empty row takes it
  EXPECT_EQ(messages.Texts(), TTexts{"Serial numbers cannot be empty."});
}

TEST(CheckoutDialogRules, SerialLookupTicksAndFilter) {
  // The lists are the numbers on offer, those ticked from the start and those to leave out. " used
  // " removes "USED" despite case and spaces, which leaves three rows.
  TSerialNoDlgController lookup({"AB-1", "xab-2", "CD-3", "USED"}, {"cd-3"}, {" used "});
  ASSERT_EQ(lookup.Rows().size(), 3u);
  lookup.SetSelected(0, true);
  lookup.SetFilter(" ab ");
  EXPECT_TRUE(lookup.Visible(0));
  EXPECT_TRUE(lookup.Visible(1));
  EXPECT_FALSE(lookup.Visible(2));
  // The result follows the order of the rows, not of the ticks: CD-3 was ticked first and still
  // comes second.
  EXPECT_EQ(lookup.SelectedSerials(), (TTexts{"AB-1", "CD-3"}));  // the hidden tick counts
}

TEST(CheckoutDialogRules, SerialItemPicker) {
  TMessageRecorder messages;
  TItem a, b;
  a.Code = "A100";
  a.Name = "Apple";
  a.UOM = "PCS";
  b.Code = "B200";
  b.Name = "Bread|Loaf";
  b.UOM = "pcs";
  // Items already in the cart are given as code and unit joined by "|". They match without regard
  // to case, so the first item is blocked.
  TSerialNoItemListController picker({a, b}, {"a100|pcs"});
  EXPECT_TRUE(picker.Visible(1, "loaf"));
  EXPECT_FALSE(picker.Visible(0, "loaf"));
  EXPECT_FALSE(picker.Choose(0));
  EXPECT_EQ(messages.Texts(),
            TTexts{"This serial number is already used by the same item in the cart. Please choose another item."});
  EXPECT_TRUE(picker.Choose(1));
  // The key is built in upper case from code and unit. The "|" inside the name does not reach it.
  EXPECT_EQ(picker.SelectedKey(), "B200|PCS");
}

TEST(CheckoutDialogRules, BatchTicks) {
  TBatchNoController none({"B1", "B2"}, "");
  EXPECT_EQ(none.SelectedBatch(), "");
  // A batch the list does not hold ticks nothing, so the old value is not carried along.
  TBatchNoController gone({"B1", "B2"}, "OLD");
  EXPECT_EQ(gone.SelectedBatch(), "");

  // Ticks follow the batch text, not the row: both B1 rows start ticked, and choosing B2 clears
  // them both.
  TBatchNoController picker({"B1", "B2", "B1"}, "B1");
  EXPECT_TRUE(picker.Rows()[0].Selected);
  EXPECT_TRUE(picker.Rows()[2].Selected);
  picker.SetSelected(2, true);  // a twin keeps its tick
  EXPECT_TRUE(picker.Rows()[0].Selected);
  picker.SetSelected(1, true);
  EXPECT_FALSE(picker.Rows()[0].Selected);
  EXPECT_FALSE(picker.Rows()[2].Selected);
  EXPECT_EQ(picker.SelectedBatch(), "B2");
  picker.SetSelected(1, false);
  EXPECT_EQ(picker.SelectedBatch(), "");
  // A batch of 30 characters must come back whole.
  const std::string thirty(30, 'X');
  EXPECT_EQ(TBatchNoController({thirty}, thirty).SelectedBatch(), thirty);
}

TEST(CheckoutDialogRules, TagPickers) {
  const std::vector<TTagEntry> tags = {{"VIP", "Very | Important"}, {"STD", "Standard"}, {"XVI", "Other"}};
  TTagListController priceTag(PriceTagTable(), tags);
  // With no tag on the bill the table's own placeholder is shown for code and description.
  priceTag.InitializeCurrentTag("", "");
  EXPECT_EQ(priceTag.CurrentCodeText(), "--");
  EXPECT_EQ(priceTag.CurrentDescText(), "--");
  // The code is found without regard to case, and the description is filled in from the list.
  priceTag.InitializeCurrentTag("vip", "");
  EXPECT_EQ(priceTag.CurrentDescText(), "Very | Important");

  EXPECT_TRUE(priceTag.Visible(0, "vi"));   // code and description
  EXPECT_TRUE(priceTag.Visible(2, "vi"));   // code ending in it
  EXPECT_FALSE(priceTag.Visible(1, "vi"));
  EXPECT_TRUE(priceTag.NothingFound("zzz"));
  // An empty search is never reported as nothing found, not even on an empty list, as the last
  // promoter checks show.
  EXPECT_FALSE(priceTag.NothingFound(""));
  EXPECT_EQ(priceTag.FindCode(" std "), 1);
  EXPECT_EQ(priceTag.FindCode("Standard"), -1);  // descriptions are not codes

  priceTag.Select(0);  // a "|" in the description stays text
  EXPECT_EQ(priceTag.SelectedTagCode(), "VIP");
  EXPECT_EQ(priceTag.SelectedTagDesc(), "Very | Important");
  priceTag.Reset();
  EXPECT_TRUE(priceTag.ResetToDefault());

  // The promoter table uses "----" as its default, and a blank current code falls back to it.
  TTagListController promoter(PromoterTable(), {{"----", ""}, {"PR1", "Promoter One"}});
  promoter.InitializeCurrentTag("  ", "");
  EXPECT_EQ(promoter.CurrentCodeText(), "----");
  EXPECT_EQ(promoter.CurrentDescText(), "");
  EXPECT_FALSE(TTagListController(PromoterTable(), {}).NothingFound(""));
  EXPECT_TRUE(TTagListController(PromoterTable(), {}).NothingFound("a"));
}

TEST(CheckoutDialogRules, HeldBillCards) {
  THoldBillData bill;
  bill.Id = 12;
  bill.SalesNo = "HB-00012";
  bill.Amount = 10;
  bill.TaxAmt = Money("0.6");
  bill.DiscAmt = 1;
  bill.Name = "Cash Sale";
  // A copy that differs just in id and number, so the filter can separate the two cards by the
  // number alone.
  THoldBillData other = bill;
  other.Id = 3;
  other.SalesNo = "HB-00003";
  // Amount plus tax less discount: 10 + 0.60 - 1 = 9.60.
  EXPECT_EQ(THoldBillListController::AmountText(bill), "+RM 9.60");
  EXPECT_NE(THoldBillListController::DateLine(bill).find("   \u2022   Cash Sale"), std::string::npos);

  std::vector<std::int64_t> deleted;
  // The callback does the real deletion and gets the bill's id. Here it records the ids, so an
  // empty list proves that a refused delete never reached it.
  THoldBillListController list({bill, other}, [&](std::int64_t id) { deleted.push_back(id); });
  list.Filter("00012");
  EXPECT_TRUE(list.Cards()[0].Visible);
  EXPECT_FALSE(list.Cards()[1].Visible);
  list.Filter("");
  EXPECT_TRUE(list.Cards()[1].Visible);

  TMessageRecorder messages;
  {
    TScriptedRights rights({RightId::DeleteHoldBill});
    // Yes to the question is not enough without the right, and No also stops the delete.
    messages.Answers = {mrYes};
    EXPECT_FALSE(list.Delete(0));  // without the right and no supervisor
    messages.Answers = {mrNo};
    EXPECT_FALSE(list.Delete(0));
  }
  EXPECT_TRUE(deleted.empty());
  TScriptedRights rights;
  messages.Answers = {mrYes};
  EXPECT_TRUE(list.Delete(0));
  EXPECT_EQ(deleted, std::vector<std::int64_t>{12});
  EXPECT_FALSE(list.Cards()[0].Visible);
  list.Filter("");
  EXPECT_FALSE(list.Cards()[0].Visible);  // a deleted card never comes back
  EXPECT_EQ(messages.Texts()[0], "Delete this hold bill? [HB-00012]");

  EXPECT_EQ(THoldBillRemark::CounterText(200), "200/200");
  // Red begins exactly at the limit of 200. One character less returns the normal colour that was
  // passed in.
  EXPECT_EQ(THoldBillRemark::CounterColor(200, 0x123456), 0xFF0000u);
  EXPECT_EQ(THoldBillRemark::CounterColor(199, 0x123456), 0x123456u);
}

TEST(CheckoutDialogRules, CustomItemApply) {
  TMessageRecorder messages;
  // This test has no fixture, so it sets the shared settings itself and puts them back before it
  // ends.
  TAppSession::ImplicitCurrencyDecimal = 2;
  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbDisallow;
  TSetCustomItemController dialog("", 0);
  EXPECT_EQ(dialog.UserEdit("0.001"), "0.01");
  EXPECT_EQ(dialog.Apply("  "), TSetCustomItemController::TApplyResult::NameRefused);
  // The setting is read at the next edit. With 2 implied decimals "0.004" would become 0.04; with
  // 0 it stays below one cent and counts as a zero price.
  TAppSession::ImplicitCurrencyDecimal = 0;
  dialog.UserEdit("0.004");  // rounds to zero cents
  EXPECT_EQ(dialog.Apply("Gift"), TSetCustomItemController::TApplyResult::PriceRefused);
  dialog.UserEdit("12.5");
  EXPECT_EQ(dialog.Apply(" Gift "), TSetCustomItemController::TApplyResult::Ok);
  EXPECT_EQ(dialog.Name(), "Gift");
  EXPECT_EQ(dialog.Price(), Money("12.5"));
  EXPECT_EQ(messages.Texts(), (TTexts{"Name cannot be empty.",
                                      "Zero price is not allowed. Set a valid selling price before continuing."}));
  TAppSession::ZeroPriceBehavior = TZeroPriceBehavior::zpbAllow;
}

TEST(CheckoutDialogRules, PriceCheckerLookups) {
  TItem pcs, ctn;
  pcs.Code = "A100";
  pcs.Name = "Apple";
  pcs.UOM = "PCS";
  pcs.Rate = 1;
  pcs.RefPrice = Money("12.5");
  ctn = pcs;
  ctn.UOM = "CTN";
  ctn.Rate = 24;
  ctn.RefPrice = 280;
  std::vector<std::string> asked;
  // Three lookups in order: by barcode, by item code, and all units of an item. A barcode hit
  // shows just the unit it belongs to; a code hit shows a card for each unit.
  TPriceCheckerLookups lookups{
      [&](const std::string& text) -> std::optional<TItem> {
        asked.push_back(text);
        return text == "CTN-BARCODE" ? std::optional<TItem>(ctn) : std::nullopt;
      },
      [&](const std::string& text) -> std::optional<TItem> {
        return text == "a100" || text == "A100" ? std::optional<TItem>(pcs) : std::nullopt;
      },
      [&](const std::string&) { return std::vector<TItem>{pcs, ctn}; }};
  TPriceCheckerController checker(lookups);
  checker.Lookup("  CTN-BARCODE ");
  ASSERT_EQ(checker.Cards().size(), 1u);
  EXPECT_EQ(checker.Cards()[0].Uom, "CTN");
  EXPECT_EQ(checker.Cards()[0].RateText, "Rate: 24");
  // The text reaches the lookup without its outer spaces, otherwise the barcode would not match.
  EXPECT_EQ(asked.back(), "CTN-BARCODE");
  checker.Lookup("a100");
  ASSERT_EQ(checker.Cards().size(), 2u);
  EXPECT_EQ(checker.Cards()[0].PriceText, "RM 12.5");
  EXPECT_EQ(checker.ItemNameText(), "Apple");
  // A miss must clear the cards of the item before, so no old price stays on the screen.
  checker.Lookup("nothing");
  EXPECT_TRUE(checker.Cards().empty());
  EXPECT_EQ(checker.ItemCodeText(), "Item not found");
  EXPECT_EQ(checker.ItemNameText(), "-");
}
