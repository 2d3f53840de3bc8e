/*
 * Checks the checkout's layout rules as plain functions, with no window: the mode text becomes a
 * number, the number picks a button set, and the set's size and the bar's dimensions give the
 * button slots. Configured rows then lend their shortcuts to a default set through
 * TCheckoutActions. Expected positions are exact pixels, so a changed gap or cap shows up here
 * first.
 */
#include <CheckoutActions.h>
#include <CheckoutLayout.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CheckoutLayout, CheckoutModeText) {
  struct TCase {
    const char* Name;
    const char* Text;
    int Want;
  };
  // Anything but a whole number without a sign gives -1, though blanks around it are accepted. The
  // range is not checked: 7 passes through, and it is ClassicButtonSet that answers a number
  // outside 0 to 2 with an empty set.
  const TCase cases[] = {
      {"standard", "0", 0},      {"complex", "1", 1},     {"custom", "2", 2},       {"other number", "7", 7},
      {"blanks", " 1 ", 1},      {"empty", "", -1},       {"decimal", "1.5", -1},   {"word", "Complex", -1},
      {"trailing", "1x", -1},    {"negative", "-1", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ParseCheckoutMode(c.Text), c.Want);
  }
}

TEST(CheckoutLayout, ClassicModesChooseTheirSets) {
  const std::vector<TPosButton> custom = {{1, "Lock", "LOCK COUNTER", true, "", {}, "TC"}};
  const auto count = [](const std::vector<TPosButton>& set, const char* type) {
    int n = 0;
    for (const TPosButton& b : set) n += b.ButtonType == type;
    return n;
  };
  // The custom list holds one TC button, so a count of 0 in mode 0 and 8 in mode 1 shows that
  // neither mode mixes it in.
  EXPECT_EQ(count(ClassicButtonSet(0, custom), "TC"), 0);
  EXPECT_EQ(count(ClassicButtonSet(0, custom), "AB"), 8);
  EXPECT_EQ(count(ClassicButtonSet(1, custom), "TC"), 8);
  EXPECT_EQ(count(ClassicButtonSet(1, custom), "AB"), 8);
  EXPECT_EQ(ClassicButtonSet(2, custom).size(), 1u);
  EXPECT_TRUE(ClassicButtonSet(2, {}).empty());
  EXPECT_TRUE(ClassicButtonSet(3, custom).empty());
  EXPECT_TRUE(ClassicButtonSet(-1, custom).empty());
}

TEST(CheckoutLayout, ClassicButtonSlots) {
  // Eight title commands in a 1000-pixel bar: slots of 125, buttons of 117; four are capped at 150.
  std::vector<TButtonSlot> sys = ArrangeSysButtons(1000, 60, 8);
  ASSERT_EQ(sys.size(), 8u);
  EXPECT_EQ(sys[0], (TButtonSlot{0, 0, 117, 60}));
  EXPECT_EQ(sys[7], (TButtonSlot{875, 0, 117, 60}));
  sys = ArrangeSysButtons(1000, 60, 4);
  // A quarter of 1000 would be 250, so the cap of 150 decides: the fourth button starts at 3 * 150
  // = 450 and is 150 - 8 = 142 wide.
  EXPECT_EQ(sys[3], (TButtonSlot{450, 0, 142, 60}));
  EXPECT_TRUE(ArrangeSysButtons(1000, 60, 0).empty());

  // Item buttons stack downwards: 600 / 8 gives slots of 75 with a gap of 4, hence 71 high, and
  // 130 - 8 = 122 wide. At a height of 2000 the slot would be 250 but stops at 120, so the third
  // starts at 240.
  std::vector<TButtonSlot> items = ArrangeItemButtons(130, 600, 8);
  EXPECT_EQ(items[1], (TButtonSlot{0, 75, 122, 71}));
  items = ArrangeItemButtons(130, 2000, 8);
  EXPECT_EQ(items[2], (TButtonSlot{0, 240, 122, 116}));
  EXPECT_TRUE(ArrangeItemButtons(130, 600, 0).empty());
}

TEST(CheckoutLayout, WidthsFollowTheWindow) {
  EXPECT_EQ(SimpleTouchButtonPanelWidth(1500), 380);
  EXPECT_EQ(SimpleTouchButtonPanelWidth(1000), 300);
  EXPECT_EQ(SimpleTouchPurchaseInfoHeight(500), 150);
  EXPECT_EQ(LogoWidth(1600), 98);
  EXPECT_EQ(LogoWidth(1601), 178);
  EXPECT_TRUE(SimpleTouchStripImageOnTop(127, 1.0));
  EXPECT_FALSE(SimpleTouchStripImageOnTop(128, 1.0));
  // With a scale of 2.0, 200 pixels count as 100, which is below the limit of 128.
  EXPECT_TRUE(SimpleTouchStripImageOnTop(200, 2.0));
}

TEST(CheckoutLayout, DefaultSetTakesConfiguredShortcuts) {
  // The last shown row of an action wins; only the key is taken, also an empty one.
  const std::vector<TPosButton> rows = {
      {2, "Hold Bill", "HOLD BILL", true, "Ctrl+H", {}, "TC"},
      {5, "Hold again", "hold bill", true, "F8", {}, "TC"},
      {1, "Clear", "CLEAR BILL", true, "", {}, "AB"},
  };
  std::vector<TPosButton> set = TouchButtonSet();
  // Gives the second button a key beforehand, so that the empty key of the "CLEAR BILL" row can be
  // seen to replace it.
  set[1].ShortcutKey = "Ctrl+C";
  TCheckoutActions actions;
  actions.LoadPosButtons(set, rows);
  const std::vector<TPosButton>& loaded = actions.PosButtons();
  ASSERT_EQ(loaded.size(), 18u);
  // "hold bill" matches "HOLD BILL" whatever the case, so F8 from the later row replaces Ctrl+H.
  // Caption and type stay those of the default set.
  EXPECT_EQ(loaded[0].ShortcutKey, "F8");
  EXPECT_EQ(loaded[0].ActionName, "Hold Bill");
  EXPECT_EQ(loaded[0].ButtonType, "AB");
  EXPECT_EQ(loaded[1].ShortcutKey, "");
  TCheckoutActions seeded;
  seeded.LoadPosButtons(TouchButtonSet(), {rows[0]});
  EXPECT_EQ(seeded.PosButtons()[0].ShortcutKey, "Ctrl+H");
}

TEST(CheckoutLayout, PagedSetsEndTheirPagesWithMoreAndPrevious) {
  for (const std::vector<TPosButton>* set : {&TouchButtonSet(), &CatalogueButtonSet()}) {
    std::vector<std::string> ab, tc;
    for (const TPosButton& b : *set) (b.ButtonType == "AB" ? ab : tc).push_back(b.SysActionName);
    EXPECT_EQ(ab.back(), "MORE");
    EXPECT_EQ(tc.back(), "PREVIOUS");
  }
  // In the touch set's two columns, the blank entry puts "Previous" where "More" stands.
  int ab = 0, tc = 0;
  for (const TPosButton& b : TouchButtonSet()) (b.ButtonType == "AB" ? ab : tc)++;
  // With two columns, the index of the last button modulo 2 is its column: the last of eight has
  // index 7 and stands on the right.
  EXPECT_EQ((ab - 1) % 2, (tc - 1) % 2);
  EXPECT_EQ(PaymentStripGrid(TScreenLayout::SimpleTouch).Cols, 4);
  EXPECT_EQ(PaymentStripGrid(TScreenLayout::Classic).ImagePos, TImagePos::ipLeft);
}

}  // namespace
