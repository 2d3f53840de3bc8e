/*
 * Checks which main menu actions open a screen, and which rights or counter state they need first.
 * TMenu supplies the services as lambdas over its own fields, and TRecordingMain turns each screen
 * opening into a name in Calls. A test changes Rights, CounterID or OpenOk between clicks on the
 * same controller and compares Calls with Asked, the log of right checks and supervisor requests.
 * The grid placement is a static calculation and needs no fixture.
 */
#include "MainMenu.Controller.h"

#include "MainWindow.Intf.h"

#include <UserAccessRight.h>

#include <gtest/gtest.h>

#include <set>

namespace {

struct TRecordingMain : IMainWindow {
  std::vector<std::string> Calls;
  void ShowLogin() override { Calls.push_back("Login"); }
  void ShowMainMenu() override { Calls.push_back("MainMenu"); }
  void ShowCheckOut() override { Calls.push_back("CheckOut"); }
  void ShowTransaction(const std::string&, const std::string&, TDateTime, TDateTime) override { Calls.push_back("Transaction"); }
  void ShowCounterManagement() override { Calls.push_back("CounterManagement"); }
  void ShowVendraPosting(std::int64_t) override { Calls.push_back("Posting"); }
  void ShowStockItem() override { Calls.push_back("StockItem"); }
  void ShowUserList() override { Calls.push_back("UserList"); }
  void ShowPromotion() override { Calls.push_back("Promotion"); }
  void ShowSetting() override { Calls.push_back("Setting"); }
  void ShowLockCounter() override { Calls.push_back("Lock"); }
  void ShowLogOut() override { Calls.push_back("LogOut"); }
  void BackPreviousForm() override {}
  void LoadData() override {}
  void ResetCheckoutForDatabaseChange() override {}
  void RefreshUnsyncStatus() override {}
  void UpdateUSBHint(const std::string&) override {}
};

struct TMenu {
  TRecordingMain Main;
  // The starting rights cover transactions and opening a counter. Tests insert more as they go,
  // and the lambdas look the set up at each call, so a new right counts from the next click.
  std::set<std::string> Rights = {RightId::ViewTransaction, RightId::OpenCounter};
  // Plain ids come from CheckAccessRight, ids with "supervisor:" in front from
  // RequestAuthorization. HasRight is a silent query and adds nothing.
  std::vector<std::string> Asked;
  // -1 stands for no open counter.
  std::int64_t CounterID = -1;
  bool OpenOk = true;
  std::vector<int> Saved;
  std::vector<Currency> Opened;
  // Must stay the last member, since the services it receives use the fields above.
  TMainMenuController Menu{Main, Services()};

  TMainMenuServices Services() {
    TMainMenuServices s;
    s.CheckAccessRight = [this](const std::string& r) { Asked.push_back(r); return Rights.count(r) > 0; };
    s.HasRight = [this](const std::string& r) { return Rights.count(r) > 0; };
    s.RequestAuthorization = [this](const std::string& r) { Asked.push_back("supervisor:" + r); return false; };
    s.IsCounterOpen = [this] { return CounterID != -1; };
    s.CounterID = [this] { return CounterID; };
    // The amount and print flag are filled in even when opening is refused, so the caller has to
    // go by the result. A refusal leaves CounterID at -1.
    s.OpenCounter = [this](Currency& amount, bool& print) {
      amount = Currency::Parse("150.5");
      print = true;
      if (OpenOk) CounterID = 12;
      return OpenOk;
    };
    s.ShowCounterOpened = [this](Currency amount, bool) { Opened.push_back(amount); };
    s.SaveScreenLayout = [this](int layout) { Saved.push_back(layout); };
    return s;
  }
};

TEST(MainMenu, LetterKeysRunTilesOnlyWithoutModifiers) {
  struct TCase { char Key; bool Held; const char* Want; };
  // Letters work in either case. 'C' with a modifier held and 'X', which has no tile, must open
  // nothing.
  const TCase cases[] = {{'t', false, "Transaction"}, {'R', false, "Promotion"}, {'s', false, "Setting"},
                         {'L', false, "Lock"},       {'o', false, "LogOut"},    {'C', true, ""},
                         {'X', false, ""}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Key);
    TMenu m;
    m.Menu.KeyDown(c.Key, c.Held);
    EXPECT_EQ(m.Main.Calls.empty() ? "" : m.Main.Calls.front(), std::string(c.Want));
  }
}

TEST(MainMenu, RightsGuardTheirTiles) {
  TMenu m;
  m.Menu.CounterManagementClick();
  m.Menu.PostingClick();
  m.Menu.StockItemClick();  // neither right: a supervisor is asked, and refuses
  EXPECT_TRUE(m.Main.Calls.empty());
  EXPECT_EQ(m.Asked.back(), std::string("supervisor:") + RightId::SearchItem);
  // Either right is enough for this tile: SearchItem is still missing, yet the click now goes
  // through without a supervisor.
  m.Rights.insert(RightId::PrintBarcode);
  m.Menu.StockItemClick();
  EXPECT_EQ(m.Main.Calls, std::vector<std::string>{"StockItem"});
}

TEST(MainMenu, CheckoutOpensACounterFirst) {
  TMenu m;
  m.Menu.UpdateCounterStatus();
  EXPECT_FALSE(m.Menu.CounterOpenBadge());
  // A refused opening must stop the click before the checkout appears.
  m.OpenOk = false;
  m.Menu.CheckOutClick();
  EXPECT_TRUE(m.Main.Calls.empty());
  m.OpenOk = true;
  m.Menu.CheckOutClick();
  // The badge follows the successful opening by itself; the test does not call UpdateCounterStatus
  // again.
  EXPECT_TRUE(m.Menu.CounterOpenBadge());
  // One entry only, because the refused attempt must not announce an opened counter.
  EXPECT_EQ(m.Opened, std::vector<Currency>{Currency::Parse("150.5")});
  EXPECT_EQ(m.Main.Calls, std::vector<std::string>{"CheckOut"});

  // With a counter open the tile goes straight on, without asking for any right.
  m.Asked.clear();
  m.Menu.CheckOutClick();
  EXPECT_TRUE(m.Asked.empty());
  EXPECT_EQ(m.Main.Calls.size(), 2u);

  // A counter id whose low 32 bits read as -1 is still an open counter.
  m.CounterID = 0xFFFFFFFFLL;
  // 0xFFFFFFFF is 4294967295 as a 64-bit id but -1 once cut to 32 bits, so a narrowed comparison
  // would take it for a closed counter and ask to open one.
  m.Menu.CheckOutClick();
  EXPECT_TRUE(m.Asked.empty());
  EXPECT_EQ(m.Main.Calls.size(), 3u);
}

TEST(MainMenu, LayoutChangeAsksForSystemSettingsOnce) {
  TMenu m;
  // Without the right the change is refused and layout 2 is not saved.
  m.Menu.ScreenLayoutChanged(2);
  EXPECT_TRUE(m.Saved.empty());
  m.Rights.insert(RightId::SystemSettings);
  m.Menu.ScreenLayoutChanged(3);
  m.Menu.ScreenLayoutChanged(4);
  EXPECT_EQ(m.Saved, (std::vector<int>{3, 4}));
  // Layout 2 asks and is refused, 3 asks and is granted, 4 relies on that grant. A fresh check for
  // every change would make the count 3.
  EXPECT_EQ(std::count(m.Asked.begin(), m.Asked.end(), RightId::SystemSettings), 2);  // the refusal and one grant
}

TEST(MainMenu, GridPlacementByHeight) {
  struct TCase { int Client, Height, Top; bool Compact; };
  // The rows fit a height of the client less 200, held between 530 and 628, with half of the rest
  // above. For 700, 500 is raised to 530 and the top is (700 - 530) / 2 = 85, in compact form. For
  // 1000, 800 is cut to 628 and the top is 186. At 730 the 530 fits exactly, so it is not compact.
  const TCase cases[] = {{700, 530, 85, true}, {1000, 628, 186, false}, {800, 600, 100, false}, {730, 530, 100, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Client);
    const auto p = TMainMenuController::GridPlacement(c.Client);
    EXPECT_EQ(p.Height, c.Height);
    EXPECT_EQ(p.Top, c.Top);
    EXPECT_EQ(p.Compact, c.Compact);
  }
}

}  // namespace
