/*
 * Sends keys, moves and show or hide events to the checkout controller and checks the screens it
 * opens, the row order and the attached displays and scale. Time comes from Fakes.Ticks, so key
 * timing is exact, and key handlers return true when they consume the key. The bill state lives
 * outside the controller: a second controller sees the same promoter, while the time of the last
 * Enter starts afresh with a new one.
 */
#include <CheckoutScreenTest.h>

#include <AppSession.h>

#include <Qt>

namespace {

using ControllerTest = TCheckoutScreenTest;
using TMods = TBaseCheckoutScreenController::TKeyModifiers;

const char AppleBarcode[] = "9551000000011";

TEST_F(ControllerTest, DoubleEnterOpensThePaymentScreen) {
  struct TCase {
    const char* Name;
    bool Empty;
    std::uint64_t Gap;
    bool SecondConsumed;
    std::vector<std::string> Calls;
  };
  // The limit is exclusive: 349 ms still makes a double Enter and 350 ms does not. On an empty
  // cart the second Enter is consumed although no screen opens.
  const TCase cases[] = {
      {"349 ms apart", false, 349, true, {"MultiPayment"}},
      {"350 ms apart", false, 350, false, {}},
      {"empty cart", true, 10, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScreensTestCatalogue::ResetBill();
    // A new controller has no stored Enter time, so a case cannot pair with the last key of the
    // one before.
    MakeController();
    Fakes.Calls.clear();
    if (!c.Empty) Scan(AppleBarcode);
    Fakes.Ticks = 5000;
    EXPECT_FALSE(Controller->FormKeyDown(Qt::Key_Return, {})) << "the first Enter after start is ordinary";
    Fakes.Ticks += c.Gap;
    EXPECT_EQ(Controller->FormKeyDown(Qt::Key_Return, {}), c.SecondConsumed);
    EXPECT_EQ(Fakes.Calls, c.Calls);
    // A third Enter follows 10 ms later. After a gap of 350 ms it pairs with the second and opens
    // the payment, so that case pays too; together with the 349 ms case this makes the two amounts
    // checked after the loop.
    Fakes.Ticks += 10;
    EXPECT_EQ(Controller->FormKeyDown(Qt::Key_Enter, {}), !c.SecondConsumed)
        << "a double Enter resets the stored time; an ordinary one pairs with the next";
  }
  // A completed payment clears the bill and keeps the pole display's payment page.
  EXPECT_EQ(Fakes.PaymentAmounts, (std::vector<Currency>{Currency::Parse("2.50"), Currency::Parse("2.50")}));
}

TEST_F(ControllerTest, PaymentShortcutKeys) {
  Fakes.Calls.clear();
  EXPECT_FALSE(Controller->FormKeyDown(Qt::Key_F5, {})) << "empty cart: the key passes on";
  Scan(AppleBarcode);
  EXPECT_FALSE(Controller->FormKeyDown(Qt::Key_F5, TMods{true, false, false})) << "Shift+F5 is another shortcut";
  // The payment completes inside the key handler, so the cart is already empty when the call
  // returns.
  EXPECT_TRUE(Controller->FormKeyDown(Qt::Key_F5, {}));
  EXPECT_EQ(Fakes.Calls, std::vector<std::string>{"SinglePayment CASH"});
  EXPECT_TRUE(Controller->Cart().IsEmpty()) << "paid";

  Scan(AppleBarcode);
  View.TotalLabel = false;
  Fakes.Calls.clear();
  Controller->FormKeyDown(Qt::Key_F5, {});
  EXPECT_TRUE(Fakes.Calls.empty()) << "a layout without the total label opens no payment screen";
}

TEST_F(ControllerTest, OtherFormKeys) {
  View.Focus.clear();
  // Escape moves the focus to the search box but is not consumed, so it can still reach other
  // handling.
  EXPECT_FALSE(Controller->FormKeyDown(Qt::Key_Escape, {}));
  EXPECT_EQ(View.Focus, "search");
  TItem pen;
  pen.Code = "P01";
  pen.UOM = "PCS";
  pen.BuyQty = Currency(1);
  Fakes.LookUpItems = {pen};
  EXPECT_TRUE(Controller->FormKeyDown(Qt::Key_Insert, {}));
  EXPECT_EQ(Cart().RecordCount(), 1);
  EXPECT_TRUE(Controller->SearchBoxKeyDown(Qt::Key_Down));
  EXPECT_EQ(View.Focus, "grid");
  // The blanks around the code are trimmed before the lookup; the scan must still find the apple
  // and add a second line.
  View.Search = " 9551000000011 ";
  EXPECT_TRUE(Controller->SearchBoxKeyDown(Qt::Key_Return));
  EXPECT_EQ(Cart().RecordCount(), 2);
}

// Rows X, a promotion block of three, Y; moving X down jumps the whole block, and back.
TEST_F(ControllerTest, MoveSelectionMovesWholePromotionBlocks) {
  TMemDataSet& cart = Cart();
  // Rows go straight into the dataset, without scans or prices. A row without a group id is a
  // block of its own, and rows sharing an id form one block.
  const auto add = [&](const char* code, std::optional<std::int64_t> group) {
    cart.Append();
    cart.FieldByName("CODE").SetAsString(code);
    if (group) cart.FieldByName("PROMOTION_GROUP_ID").SetAsLargeInt(*group);
    cart.Post();
  };
  add("X", {});
  add("H", 5);
  add("P1", 5);
  add("P2", 5);
  add("Y", {});
  const auto codes = [&] {
    std::string s;
    for (int r = 1; r <= cart.RecordCount(); ++r) s += Field(r, "CODE") + " ";
    return s + "#" + std::to_string(Controller->CurrentLineNo());
  };
  cart.SetRecNo(1);
  Controller->MoveSelection(-1);
  EXPECT_EQ(codes(), "X H P1 P2 Y #1") << "the first block cannot go up";
  Controller->MoveSelection(1);
  // X passes the three rows of group 5 in one step and lands on row 4. The cursor goes with it.
  EXPECT_EQ(codes(), "H P1 P2 X Y #4");
  EXPECT_EQ(View.FocusedRow, 4);
  Controller->MoveSelection(1);
  EXPECT_EQ(codes(), "H P1 P2 Y X #5");
  Controller->MoveSelection(1);
  EXPECT_EQ(codes(), "H P1 P2 Y X #5") << "the last block cannot go down";
  // Row 2 is P1, in the middle of the block. Moving it carries H, P1 and P2 past Y, and the cursor
  // ends on row 2, the block's first row, not on P1, which is now row 3.
  cart.SetRecNo(2);
  Controller->MoveSelection(1);
  EXPECT_EQ(codes(), "Y H P1 P2 X #2") << "the block moves as one";
  Controller->MoveSelection(0);
  EXPECT_EQ(codes(), "Y H P1 P2 X #2");
}

TEST_F(ControllerTest, ShowCreateAndDisplays) {
  TScreensTestCatalogue::ResetBill();
  MakeController();
  Controller->FormCreate();
  EXPECT_EQ(Controller->State().CurrentCustomer().Code, "CASH");
  EXPECT_EQ(View.Promoter, "----");
  Controller->SM_SetPromoter("PR1");
  // A second view and controller share the bill state. FormCreate must not put the default
  // promoter back over a choice already made.
  TFakeCheckoutView second;
  TBaseCheckoutScreenController other(second, Fakes.Services());
  other.FormCreate();
  EXPECT_EQ(other.State().CurrentPromoter().Code, "PR1") << "a later layout keeps the bill";

  Controller->FormShow();
  EXPECT_EQ(View.DocNo, Controller->SalesNo());
  EXPECT_FALSE(View.DocNo.empty());
  // FormShow lends the cart to the display and FormHide takes it back, as checked further down.
  EXPECT_TRUE(Fakes.CartLent);
  Scan(AppleBarcode);
  ASSERT_FALSE(Fakes.DisplayTotals.empty());
  EXPECT_EQ(Fakes.DisplayTotals.back().Total, "2.50");
  EXPECT_EQ(Fakes.Pole.back(), "item Apple PCS 2.50");
  const std::size_t shown = Fakes.DisplayTotals.size();
  Fakes.DisplayEnabled = false;
  Scan(AppleBarcode);
  EXPECT_EQ(Fakes.DisplayTotals.size(), shown) << "cd.enable off";
  Controller->FormHide();
  EXPECT_FALSE(Fakes.CartLent);

  // After a payment the pole display keeps its page while the cart is empty.
  Controller->DoClearBill(true);
  // Recalculating an empty cart would otherwise bring up the welcome page and wipe the payment
  // page.
  Controller->RecalculateCart();
  EXPECT_NE(Fakes.Pole.back(), "welcome");
  Scan(AppleBarcode);
  EXPECT_EQ(Fakes.Pole.back(), "item Apple PCS 2.50");
  // Clearing without a payment shows the welcome page at once. The pole is written to even though
  // DisplayEnabled is still off, so that switch covers just the totals display.
  Controller->DoClearBill(false);
  EXPECT_EQ(Fakes.Pole.back(), "welcome");
}

TEST_F(ControllerTest, ScaleFollowsThePort) {
  const auto showWithPort = [&](const char* port) {
    TCheckoutFixture::SetRegistry("weight.port", port);
    // The state keeps its own copy of the weight settings, so they are refreshed before the scale
    // service compares ports.
    Controller->State().RefreshWeightSettings();
    Controller->UpdateScaleService();
  };
  showWithPort("");
  EXPECT_EQ(Controller->Scale(), nullptr);
  showWithPort("COM3");
  // Blanks and letter case are ignored in the comparison, so this call opens nothing and the log
  // keeps one entry.
  showWithPort(" com3 ");
  EXPECT_EQ(Fakes.OpenedScales, std::vector<std::string>{"COM3"}) << "the same port in other letters keeps the scale";
  showWithPort("COM4");
  EXPECT_EQ(Fakes.OpenedScales, (std::vector<std::string>{"COM3", "COM4"}));
  ASSERT_NE(Controller->Scale(), nullptr);
  EXPECT_TRUE(Controller->Scale()->IsMatchPort("com4"));
  showWithPort("");
  EXPECT_EQ(Controller->Scale(), nullptr);
}

}  // namespace
