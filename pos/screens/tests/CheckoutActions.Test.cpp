/*
 * Follows a checkout button from its definition to the action it runs. A set of definitions, given
 * directly or merged from defaults and configured rows, is turned into captions and button groups.
 * A button's position in that set is the number by which ExecuteButtonAction finds the definition
 * and, through its action name, the registered callback. The first tests use TCheckoutActions
 * alone; the later ones go through the controller, whose RegPOSBtnAction fills the registry before
 * a button is run.
 */
#include <CheckoutActions.h>

#include <CheckoutScreenTest.h>

#include <gtest/gtest.h>

#include <Qt>

namespace {

// The defaults describe a shown "TC" button with a zero value, so a test spells out just the parts
// it is about.
TPosButton Button(const char* caption, const char* action, const char* shortcut, const char* type = "TC",
                  bool shown = true, Currency value = Currency()) {
  return TPosButton{0, caption, action, shown, shortcut, value, type};
}

TEST(CheckoutActionsTest, CaptionRule) {
  struct TCase {
    const char* Name;
    const char* Caption;
    const char* Action;
    const char* Shortcut;
    const char* Want;
  };
  // The limit of 20 counts the three dots and both halves of a doubled ampersand: "Tom && Jerry's
  // Gr" is 17 characters, and the dots make 20. The shortcut line is added after the cut and does
  // not count.
  const TCase cases[] = {
      {"plain with shortcut", "Hold Bill", "HOLD BILL", "Ctrl+H", "Hold Bill\r\n[Ctrl+H]"},
      {"plain without shortcut ends in a line break", "Hold Bill", "HOLD BILL", "", "Hold Bill\r\n"},
      {"plus shows only its shortcut", "+", "PLUS QUANTITY", "Ctrl+=", "[Ctrl+=]"},
      {"plus without shortcut is empty", "+", "PLUS QUANTITY", "", ""},
      {"minus shows only its shortcut", "-", "MINUS QUANTITY", "Ctrl+-", "[Ctrl+-]"},
      {"a plus of another action keeps its text", "+", "HOLD BILL", "", "+\r\n"},
      {"ampersand doubled before cutting", "Tom & Jerry's Great Offer", "HOLD BILL", "", "Tom && Jerry's Gr...\r\n"},
      {"exactly 20 characters stay", "12345678901234567890", "HOLD BILL", "F1", "12345678901234567890\r\n[F1]"},
      {"21 characters are cut", "123456789012345678901", "HOLD BILL", "", "12345678901234567...\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TCheckoutActions::ButtonCaption(c.Caption, c.Action, c.Shortcut), c.Want);
  }
  // A 26-character caption with one ampersand among its first 17: 16 visible characters and "...".
  EXPECT_EQ(TCheckoutActions::ButtonCaption("Buy & Save Now Extra Deals", "HOLD BILL", ""), "Buy && Save Now E...\r\n");
  // The limit counts characters, not bytes: the text has 21 characters, so 17 stay before the
  // dots. Counting the two UTF-8 bytes of the umlaut separately would lose one letter more.
  EXPECT_EQ(TCheckoutActions::TruncateText("Käsekuchen mit Sahne!", 20), "Käsekuchen mit Sa...");
}

TEST(CheckoutActionsTest, DefaultSetTakesOnlyTheShortcutOfTheLastConfiguredRow) {
  TCheckoutActions actions;
  const std::vector<TPosButton> defaults = {Button("Hold", "HOLD BILL", "Ctrl+H"),
                                            Button("Clear", "CLEAR BILL", "Ctrl+C"),
                                            Button("Drawer", "OPEN DRAWER", "Ctrl+O")};
  // The configured rows differ from the defaults in caption, type and value as well, so the checks
  // below would show if anything but the shortcut were taken over.
  TPosButton configured1 = Button("Seeded", "HOLD BILL", "Ctrl+H", "AB", true, Currency(9));
  TPosButton configured2 = Button("Other", "hold bill", "F9", "AB", true, Currency(9));
  TPosButton clearNone = Button("Clear", "CLEAR BILL", "");
  // The two HOLD BILL rows stand apart, first and last, and differ in case. "F9" can win over
  // "Ctrl+H" only if they are matched as the same action.
  actions.LoadPosButtons(defaults, {configured1, clearNone, configured2});
  ASSERT_EQ(actions.PosButtons().size(), 3u);
  EXPECT_EQ(actions.PosButtons()[0].ShortcutKey, "F9") << "the row read last wins, compared upper-cased";
  EXPECT_EQ(actions.PosButtons()[0].ActionName, "Hold");
  EXPECT_EQ(actions.PosButtons()[0].ButtonType, "TC");
  EXPECT_TRUE(actions.PosButtons()[0].BValue.IsZero());
  EXPECT_EQ(actions.PosButtons()[1].ShortcutKey, "") << "an empty configured key clears the default";
  EXPECT_EQ(actions.PosButtons()[2].ShortcutKey, "Ctrl+O") << "no configured row: the default stays";
}

TEST(CheckoutActionsTest, GroupsTakeShownDefinitionsOfTheirExactType) {
  TCheckoutActions actions;
  actions.SetPosButtons({Button("Hold", "HOLD BILL", "Ctrl+H"), Button("Hidden", "CLEAR BILL", "Ctrl+C", "TC", false),
                         Button("Lower", "OPEN DRAWER", "", "tc"), Button("+1", "PLUS QUANTITY", "Ctrl+=", "AB"),
                         Button("Odd", " hold bill ", "Ctrl+Nonsense", "AB")});
  // Of the five definitions one is left: "Hidden" is not shown, "Lower" has the type "tc", which
  // is not "TC", and the other two belong to "AB".
  const std::vector<TCheckoutActionEntry> tc = actions.BuildActionButtons("TC");
  ASSERT_EQ(tc.size(), 1u);
  EXPECT_EQ(tc[0].Tag, 0);
  EXPECT_EQ(tc[0].IconName, "HOLD_BILL");
  EXPECT_EQ(tc[0].IconIndex, 17);
  // The middle flag stands for Ctrl, the one modifier in "Ctrl+H".
  EXPECT_EQ(tc[0].Shortcut, (TShortCut{Qt::Key_H, false, true, false}));

  const std::vector<TCheckoutActionEntry> ab = actions.BuildActionButtons("AB");
  ASSERT_EQ(ab.size(), 2u);
  // The tag is the position in the whole set, not in the group: the first "AB" button is the
  // fourth definition, so its tag is 3. Numbering within the group would make a click run another
  // button's action.
  EXPECT_EQ(ab[0].Tag, 3);
  EXPECT_EQ(ab[0].IconName, "PLUS_QUANTITY");
  EXPECT_EQ(ab[1].Tag, 4);
  EXPECT_EQ(ab[1].IconIndex, -1) << "the icon map compares the exact text";
  EXPECT_TRUE(ab[1].Shortcut.IsEmpty()) << "an unreadable key gives no shortcut";
  EXPECT_EQ(ab[1].Caption, "Odd\r\n[Ctrl+Nonsense]") << "but the caption still shows it";
}

TEST(CheckoutActionsTest, DispatchTrimsAndIgnoresCaseAndClearingEmptiesTheRegistry) {
  TCheckoutActions actions;
  std::vector<std::string> ran;
  // The callbacks write to ran by reference, and the button they receive is the definition at the
  // executed position, which is how "Odd" gets into the text.
  actions.AddButtonAction("HOLD BILL", [&](const TPosButton& b) { ran.push_back("hold " + b.ActionName); });
  actions.AddButtonAction("HOLD BILL", [&](const TPosButton&) { ran.push_back("second"); });
  actions.SetPosButtons({Button("Odd", "  hold bill ", ""), Button("None", "NO SUCH ACTION", "")});
  actions.ExecuteButtonAction(0);
  actions.ExecuteButtonAction(1);
  // The set holds two buttons, so position 7 lies outside it and has to be ignored like the
  // unknown action at position 1.
  actions.ExecuteButtonAction(7);
  EXPECT_EQ(ran, std::vector<std::string>{"hold Odd"}) << "the first registered entry runs; unknown ones do nothing";
  TPosAction found;
  EXPECT_TRUE(actions.FindButtonAction("Hold Bill", found));

  actions.ClearActionButtons();
  EXPECT_TRUE(actions.Registry().empty());
  EXPECT_TRUE(actions.PosButtons().empty());
  EXPECT_FALSE(actions.FindButtonAction("HOLD BILL", found));
}

using CheckoutActionRegistryTest = TCheckoutScreenTest;

TEST_F(CheckoutActionRegistryTest, RegistersTheEighteenActionsInOrder) {
  Controller->RegPOSBtnAction();
  Controller->RegPOSBtnAction();  // registering again replaces, never doubles
  std::vector<std::string> names;
  for (const TPosButtonAction& entry : Controller->Actions().Registry()) names.push_back(entry.ActionName);
  std::vector<std::string> want;
  // The first 18 rows of the icon table give the expected order, so a new action has to be placed
  // in step with the registration. Whole lists are compared; a doubled registration would give 36
  // names and fail.
  for (std::size_t i = 0; i < 18; ++i) want.push_back(CheckoutActionIcons()[i].ActionName);
  EXPECT_EQ(names, want);
}

TEST_F(CheckoutActionRegistryTest, ButtonsPassTheirValueAndRightsAreDemanded) {
  Controller->RegPOSBtnAction();
  TCheckoutActions& actions = Controller->Actions();
  actions.SetPosButtons({Button("+", "PLUS QUANTITY", "", "AB", true, Currency::Parse("2.5")),
                         Button("-1", "MINUS QUANTITY", "", "AB", true, Currency(1)),
                         Button("Cash", "CASH IN/OUT", ""), Button("Lock", "LOCK COUNTER", "")});
  Scan("P01");
  // The scanned line starts at quantity 1 and the button adds its own value: 1 + 2.5 = 3.5.
  actions.ExecuteButtonAction(0);
  EXPECT_EQ(Money(1, "QTY"), Currency::Parse("3.5"));
  // Brings the line back from 3.5 to 1, so that taking off 1 lands exactly on zero.
  Controller->SetLineQty(Currency(1));
  actions.ExecuteButtonAction(1);
  // Both outcomes are accepted, a removed line or one left at zero. The cart is asked first, so
  // the quantity is read only when there is a line.
  EXPECT_TRUE(Cart().IsEmpty() || Money(1, "QTY").IsZero()) << "quantity 1 minus 1 reaches 0";

  Rights.Deny({RightId::CashInCashOut});
  actions.ExecuteButtonAction(2);
  EXPECT_EQ(Rights.Requests, std::vector<std::string>{RightId::CashInCashOut});
  EXPECT_TRUE(std::find(Fakes.Calls.begin(), Fakes.Calls.end(), "CashInOut 1") == Fakes.Calls.end())
      << "a refused right never reaches the cash window";
  // Lifts the refusal, so the same button now gets through to the cash window.
  Rights.Deny({});
  actions.ExecuteButtonAction(2);
  actions.ExecuteButtonAction(3);
  // Only the end of the call log is compared, so calls logged before these two clicks do not
  // matter.
  EXPECT_EQ(std::vector<std::string>(Fakes.Calls.end() - 2, Fakes.Calls.end()),
            (std::vector<std::string>{"CashInOut 1", "LockCounter"}));
}

TEST_F(CheckoutActionRegistryTest, ConfiguredRowsComeFromTheDatabase) {
  // The seeded rows, one more shown HOLD BILL row later in order, and a hidden OPEN DRAWER row.
  TCheckoutFixture::Exec("INSERT INTO POS_BUTTONS (SEQ, ACTIONNAME, SYSACTIONNAME, ISSHOWN, SHORTCUTKEY, \"TYPE\") "
                         "VALUES (50, 'Park', 'HOLD BILL', TRUE, 'F11', 'AB')");
  TCheckoutFixture::Exec("INSERT INTO POS_BUTTONS (SEQ, ACTIONNAME, SYSACTIONNAME, ISSHOWN, SHORTCUTKEY, \"TYPE\") "
                         "VALUES (51, 'Drawer', 'OPEN DRAWER', FALSE, 'F12', 'TC')");
  // Hold and Clear start without a key, so the keys found below must come from the rows. Drawer
  // starts with "Alt+D", which shows that a shown row replaces a default key. The added HOLD BILL
  // row is of type 'AB' and still serves a "TC" button: the type plays no part in the match.
  Controller->LoadPosButtons({Button("Hold", "HOLD BILL", ""), Button("Clear", "CLEAR BILL", ""),
                              Button("Drawer", "OPEN DRAWER", "Alt+D")});
  const std::vector<TPosButton>& buttons = Controller->Actions().PosButtons();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(buttons[0].ShortcutKey, "F11");
  EXPECT_EQ(buttons[1].ShortcutKey, "CTRL+C") << "as the seed stores it";
  EXPECT_EQ(buttons[2].ShortcutKey, "CTRL+O") << "the hidden row's key never reaches the default set";
}

}  // namespace
