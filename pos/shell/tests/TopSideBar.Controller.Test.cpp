/*
 * Drives the navigation controller of the main window without any real window. A fake view records
 * which module windows exist, which are visible and what was queued, and a fake session supplies
 * rights, settings and dialog answers through the services. Tests call the controller as the side
 * bar, menu tiles or keyboard would, then compare the view's records and CurrentModule(). Work
 * handed to Queue waits until the test calls RunQueued, so the state before and after it can be
 * checked separately.
 */
#include "TopSideBar.Controller.h"

#include "ModuleInterfaces.h"

#include <UserAccessRight.h>

#include <Qt>

#include <gtest/gtest.h>

#include <deque>
#include <set>

namespace {

using F = TModuleForm;

// Keeps the state of the main window as plain data. Existing holds windows created and not yet
// freed, Visible those being shown; Placeholders is filled by a test to mark modules that have no
// real window behind them.
class TFakeView : public IMainWindowView {
public:
  std::set<F> Existing, Visible, Placeholders;
  // Unlike the set Existing, this list keeps repeats, so creating a module a second time shows up
  // in its size.
  std::vector<F> Created;
  std::deque<std::function<void()>> Queued;
  bool LoginTopBar = false, FullScreen = false, SideBarOpen = true;
  int Highlight = -2;
  std::string USBHint;
  bool USBVisible = false, USBFound = false;

  bool ModuleExists(F f) const override { return Existing.count(f); }
  bool ModuleVisible(F f) const override { return Visible.count(f); }
  bool ModuleIsPlaceholder(F f) const override { return Placeholders.count(f); }
  void CreateModule(F f) override { Existing.insert(f); Created.push_back(f); }
  void ShowModuleForm(F f) override { Visible.insert(f); }
  void HideModuleForm(F f) override { Visible.erase(f); }
  // A freed window cannot stay visible, so it leaves both sets. Freeing one that was not created
  // does nothing.
  void FreeModule(F f) override { Existing.erase(f); Visible.erase(f); }
  void SetLoginTopBar(bool login) override { LoginTopBar = login; }
  void SetUserName(const std::string&) override {}
  void HighlightSideBar(int tag) override { Highlight = tag; }
  void EnterFullScreen() override { FullScreen = true; }
  void ExitFullScreen() override { FullScreen = false; }
  void CloseSideBar() override { SideBarOpen = false; }
  // Work is stored and not run, which lets a test see that a key press or click has not changed
  // the module yet.
  void Queue(std::function<void()> work) override { Queued.push_back(std::move(work)); }
  void SetUnsyncIndicator(bool, const std::string&) override {}
  void SetUSBIndicator(bool visible, bool found, const std::string& hint) override {
    USBVisible = visible; USBFound = found; USBHint = hint;
  }
  ITransactionListModule* TransactionList() override { return nullptr; }
  // The fake modules are members of the view, so their addresses stay valid and their recorded
  // calls remain after FreeModule.
  IPostingModule* Posting() override { return &PostingModule; }
  ISettingsModule* Settings() override { return &SettingsModule; }
  void ShowCompanyCaptions(const TCompanyCaptions& c) override { Captions = c; }
  void SetLastSyncText(const std::string& text) override { LastSync = text; }
  // One recorder serves each checkout layout; the requested form is ignored.
  ICheckoutModule* CheckoutModule(F) override { return &Checkout; }
  std::string LastSync;
  // Writes down the refresh calls in one list, so their order can be compared as well as their
  // number.
  struct TCheckout : ICheckoutModule {
    std::vector<std::string> Calls;
    void UI_CreatePaymentButton() override { Calls.push_back("buttons"); }
    void UI_UpdateDocNo() override { Calls.push_back("docno"); }
    void Cart_ReaddItemAfterSync() override { Calls.push_back("readd"); }
  } Checkout;
  struct TPosting : IPostingModule {
    std::vector<std::int64_t> Filters;
    void FilterByCounter(std::int64_t counterID) override { Filters.push_back(counterID); }
  } PostingModule;
  TCompanyCaptions Captions;
  // Each entry runs before it is removed, so the function is not destroyed while it executes. Work
  // that an entry queues is appended and runs in the same loop.
  void RunQueued() { for (; !Queued.empty(); Queued.pop_front()) Queued.front()(); }

  ISettingsModule SettingsModule;
};

// Holds the answers behind the controller's services. The functions from Services() capture this
// object and read its fields when called, so a test may change rights, layout or answers after the
// controller is built. The object must therefore stay in place for as long as those functions are
// used.
struct TFakeSession {
  std::int64_t CounterID = 7;
  int Layout = 0;
  bool FullScreenSetting = false;
  std::set<std::string> Rights = {RightId::ViewTransaction, RightId::ViewCounterReport,
                                  RightId::PostToVendraAccounting, RightId::SearchItem};
  bool SupervisorAgrees = false;
  // One value answers every kind of dialog. Log-out needs mrOk and closing needs mrYes, so the
  // default lets the program close but does not sign out.
  int Answer = mrYes;
  std::vector<std::string> Messages;
  int EndSessions = 0;
  std::vector<std::string> Drives;

  TMainWindowServices Services() {
    TMainWindowServices s;
    s.MessageDlg = [this](const std::string& m, TMsgDlgType, TMsgDlgButtons) { Messages.push_back(m); return Answer; };
    // Three different questions: CheckAccessRight passes with the right or with a supervisor's
    // consent, HasRight looks at the user's own rights alone, and RequestAuthorization depends on
    // the supervisor alone.
    s.CheckAccessRight = [this](const std::string& r) { return Rights.count(r) > 0 || SupervisorAgrees; };
    s.HasRight = [this](const std::string& r) { return Rights.count(r) > 0; };
    s.RequestAuthorization = [this](const std::string&) { return SupervisorAgrees; };
    s.CounterID = [this] { return CounterID; };
    s.ScreenLayout = [this] { return Layout; };
    s.FullScreenSetting = [this] { return FullScreenSetting; };
    s.UserName = [] { return std::string("ALICE"); };
    s.ConfirmLogOut = [this] { return Answer == mrOk; };
    s.EndSession = [this] { ++EndSessions; };
    s.ConfirmClose = [this] { return Answer == mrYes; };
    s.USBPath = [] { return std::string("/media/kassora/BACKUP"); };
    s.USBName = [] { return std::string("BACKUP"); };
    s.USBDrives = [this] { return Drives; };
    return s;
  }
};

// Puts the program in its state after sign-in, with the main menu showing. View and Session must
// be declared before Main, because Main is built from both and has to be destroyed before them.
// The sign-in window created here is the reason mfLogin appears in the expected sets of the tests.
struct TShell {
  TFakeView View;
  TFakeSession Session;
  TTopSideBarController Main{View, Session.Services()};
  TShell() { Main.ShowLogin(); Main.ShowMainMenu(); }
};

// Counter ids are 64-bit all the way to the posting window; only a positive id filters it.
TEST(TopSideBar, PostingIsFilteredByTheWholeCounterId) {
  TShell shell;
  // 2^32 + 5 is 4294967301. Cut to 32 bits it would become 5, so any narrowing on the way shows in
  // Filters.
  const std::int64_t beyond32Bits = (std::int64_t(1) << 32) + 5;
  shell.Main.ShowVendraPosting(beyond32Bits);
  shell.Main.ShowVendraPosting(0);
  shell.Main.ShowVendraPosting(-1);
  // Ids 0 and -1 leave no entry, neither as a filter nor as a reset of the earlier one.
  EXPECT_EQ(shell.View.PostingModule.Filters, std::vector<std::int64_t>{beyond32Bits});
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amVendraPosting);
}

// Which module windows survive side-bar navigation: the checkout layouts and the promotion list live
// on, everything else is recreated.
TEST(TopSideBar, NavigationMatrix) {
  // Each case names its steps, the windows that must exist afterwards and the module that must be
  // current. Existing is compared as a whole set, so a window left behind fails the test just like
  // a missing one.
  struct TStep { const char* Name; std::function<void(TTopSideBarController&)> Go; };
  struct TCase { const char* Name; std::vector<TStep> Steps; std::set<F> Want; TAppModule WantModule; };
  // The tag is captured by value because the returned function is used after this call has ended.
  // The function takes the side-bar route, with its freeing of windows.
  auto side = [](int tag) { return [tag](TTopSideBarController& m) { m.SidebarClick(tag); }; };
  // Calls a Show method directly through a member pointer, as a menu tile does, without the
  // side-bar route.
  auto tile = [](void (TTopSideBarController::*show)()) { return [show](TTopSideBarController& m) { (m.*show)(); }; };
  // In "promotion survives", the shell starts with sign-in and main menu. The tile adds the
  // promotion list; the clicks on 7 and 6 then open settings and user list and free the main menu
  // and the settings on the way, leaving sign-in, promotion and user list. In the lock case the
  // posting module remains current, since the lock screen does not take its place in
  // CurrentModule().
  const TCase cases[] = {
      {"checkout then transactions keeps the cart",
       {{"menu", side(0)}, {"checkout", side(1)}, {"transactions", side(2)}},
       {F::mfLogin, F::mfClassicCheckout, F::mfTransaction}, TAppModule::amTransaction},
      {"transactions recreated on each visit",
       {{"transactions", side(2)}, {"checkout", side(1)}, {"transactions", side(2)}},
       {F::mfLogin, F::mfClassicCheckout, F::mfTransaction}, TAppModule::amTransaction},
      {"promotion survives",
       {{"promotion", tile(&TTopSideBarController::ShowPromotion)}, {"settings", side(7)}, {"users", side(6)}},
       {F::mfLogin, F::mfPromotion, F::mfUserList}, TAppModule::amUserlist},
      {"menu tiles free nothing",
       {{"counter", tile(&TTopSideBarController::ShowCounterManagement)}, {"stock", tile(&TTopSideBarController::ShowStockItem)}},
       {F::mfLogin, F::mfMainMenu, F::mfCounterManagement, F::mfStockItem}, TAppModule::amStockITem},
      {"lock screen frees nothing and keeps the module",
       {{"posting", side(4)}, {"lock", side(8)}},
       {F::mfLogin, F::mfPosting, F::mfLockCounter}, TAppModule::amVendraPosting},
      {"main menu entry frees the lock screen",
       {{"lock", side(8)}, {"menu", side(0)}},
       {F::mfLogin, F::mfMainMenu}, TAppModule::amMainMenu},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new shell for each case, so windows kept by one case cannot affect the next.
    TShell shell;
    for (const TStep& s : c.Steps) s.Go(shell.Main);
    EXPECT_EQ(shell.View.Existing, c.Want);
    EXPECT_EQ(shell.Main.CurrentModule(), c.WantModule);
  }
}

TEST(TopSideBar, CheckoutNeedsOpenCounterAndLeavesSideBarOpen) {
  TShell shell;
  // With a counter id of -1 no counter is open, and the checkout is refused.
  shell.Session.CounterID = -1;
  shell.Main.SidebarClick(1);
  EXPECT_EQ(shell.Session.Messages, std::vector<std::string>{"Please open counter first."});
  // Only CloseSideBar clears this flag in the fake, so it also shows that the refused click did
  // not call it.
  EXPECT_TRUE(shell.View.SideBarOpen);
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amMainMenu);

  shell.Session.CounterID = 3;
  shell.Main.SidebarClick(1);
  // Taken after the first visit, so the comparison below counts only what the second click
  // creates.
  const auto created = shell.View.Created.size();
  shell.Main.SidebarClick(1);  // again while shown: nothing
  EXPECT_EQ(shell.View.Created.size(), created);
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amCheckOut);
  EXPECT_EQ(shell.View.Highlight, 1);
}

TEST(TopSideBar, RefusedRightsKeepTheModule) {
  TShell shell;
  shell.Session.Rights.clear();
  // Neither the user nor the supervisor agrees, so all four entries are refused and the main menu
  // remains current.
  for (int tag : {2, 3, 4, 5}) shell.Main.SidebarClick(tag);
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amMainMenu);
  // The right has to be checked before the old window is freed; otherwise a refusal would leave
  // the user without a module.
  EXPECT_TRUE(shell.View.Existing.count(F::mfMainMenu));
  // Stock item: a supervisor may allow it on the spot.
  shell.Session.SupervisorAgrees = true;
  // Rights is still empty, so this click succeeds through the supervisor's consent alone.
  shell.Main.SidebarClick(5);
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amStockITem);
}

// Goes tells whether Home leads to the main menu. The two lock cases perform the same steps and
// differ only in whether the lock screen is a placeholder.
TEST(TopSideBar, HomeDoesNothingOnSignInMainMenuAndRealLockScreen) {
  struct TCase { const char* Name; std::function<void(TTopSideBarController&)> Where; bool Goes; };
  const TCase cases[] = {
      {"sign-in", [](TTopSideBarController& m) { m.ShowLogin(); }, false},
      {"main menu", [](TTopSideBarController& m) { m.ShowMainMenu(); }, false},
      {"lock", [](TTopSideBarController& m) { m.ShowCheckOut(); m.ShowLockCounter(); }, false},
      {"checkout", [](TTopSideBarController& m) { m.ShowCheckOut(); }, true},
      {"promotion", [](TTopSideBarController& m) { m.ShowPromotion(); }, true},
      {"lock not installed", [](TTopSideBarController& m) { m.ShowCheckOut(); m.ShowLockCounter(); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShell shell;
    // A placeholder protects nothing, so Home may leave it; the mark must be set before the steps
    // run.
    if (std::string(c.Name) == "lock not installed") shell.View.Placeholders.insert(F::mfLockCounter);
    c.Where(shell.Main);
    // In the lock case this is still the checkout, so the controller cannot decide on Home from
    // the current module alone: it has to see that a real lock screen is showing.
    const TAppModule before = shell.Main.CurrentModule();
    shell.Main.KeyDown(Qt::Key_Home);
    // The key press itself only queues the move. The module changes when the queue runs, and where
    // Home is ignored nothing is queued.
    EXPECT_EQ(shell.View.Queued.size(), c.Goes ? 1u : 0u);
    shell.View.RunQueued();
    EXPECT_EQ(shell.Main.CurrentModule(), c.Goes ? TAppModule::amMainMenu : before);
  }
}

TEST(TopSideBar, HomeWithUnsavedSettingsAsksOnce) {
  TShell shell;
  shell.Main.ShowSetting();
  // Reports an unsaved change the way a settings page would; the settings window must be the
  // current module by then.
  shell.View.SettingsModule.OnChildValueChanged(true);
  shell.Session.Answer = mrNo;
  shell.Main.HomeClick();
  EXPECT_EQ(shell.Session.Messages.size(), 1u);
  // The question comes before the move is queued, so No leaves nothing that could run later.
  EXPECT_TRUE(shell.View.Queued.empty());
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amSetting);
  shell.Session.Answer = mrYes;
  shell.Main.HomeClick();
  shell.View.RunQueued();
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amMainMenu);
  // Going home frees the settings window, and with it the unsaved state.
  EXPECT_FALSE(shell.View.Existing.count(F::mfSetting));
}

TEST(TopSideBar, FullScreenFollowsCheckoutWhenSettingIsOn) {
  TShell shell;
  shell.Session.FullScreenSetting = true;
  // Outside the checkout F11 toggles full screen, even with the setting on.
  shell.Main.KeyDown(Qt::Key_F11);
  EXPECT_TRUE(shell.View.FullScreen);
  shell.Main.KeyDown(Qt::Key_F11);
  EXPECT_FALSE(shell.View.FullScreen);

  // With the setting on, opening the checkout enters full screen by itself, and F11 cannot end it
  // there.
  shell.Main.ShowCheckOut();
  EXPECT_TRUE(shell.View.FullScreen);
  shell.Main.KeyDown(Qt::Key_F11);  // ignored while the checkout shows
  EXPECT_TRUE(shell.View.FullScreen);
  // Moving on to the transactions ends the full screen that the checkout had started.
  shell.Main.SidebarClick(2);
  EXPECT_FALSE(shell.View.FullScreen);

  // The setting is asked for again at the next visit, so turning it off takes effect on the same
  // controller.
  shell.Session.FullScreenSetting = false;
  shell.Main.SidebarClick(1);
  EXPECT_FALSE(shell.View.FullScreen);
  shell.Main.KeyDown(Qt::Key_F11);  // allowed when the setting is off
  EXPECT_TRUE(shell.View.FullScreen);
}

// Locks the program from several modules and checks where unlocking leads. Checkout, settings and
// main menu are returned to; the promotion list falls back to the main menu.
TEST(TopSideBar, BackPreviousFormAfterUnlock) {
  struct TCase { const char* Name; std::function<void(TTopSideBarController&)> Where; TAppModule Want; };
  const TCase cases[] = {
      {"checkout", [](TTopSideBarController& m) { m.ShowCheckOut(); }, TAppModule::amCheckOut},
      {"settings", [](TTopSideBarController& m) { m.ShowSetting(); }, TAppModule::amSetting},
      {"main menu", [](TTopSideBarController& m) { m.ShowMainMenu(); }, TAppModule::amMainMenu},
      // No way back of its own: the main menu rather than a lock screen left standing.
      {"promotion", [](TTopSideBarController& m) { m.ShowPromotion(); }, TAppModule::amMainMenu},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShell shell;
    c.Where(shell.Main);
    // The lock screen leaves CurrentModule() as it was, and this is what BackPreviousForm can go
    // by afterwards.
    shell.Main.ShowLockCounter();
    shell.Main.BackPreviousForm();
    EXPECT_EQ(shell.Main.CurrentModule(), c.Want);
    // Checks visibility, not existence, so the test accepts a lock screen that is hidden as well
    // as one that is freed.
    EXPECT_FALSE(shell.View.Visible.count(F::mfLockCounter));
  }
}

TEST(TopSideBar, LogOutAndCloseFollowTheirAnswers) {
  TShell shell;
  // mrCancel is neither the mrOk that log-out needs nor the mrYes that closing needs, so both are
  // refused and no session ends.
  shell.Session.Answer = mrCancel;
  shell.Main.SidebarClick(9);
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amMainMenu);
  EXPECT_EQ(shell.Session.EndSessions, 0);
  EXPECT_FALSE(shell.Main.CloseQuery());

  shell.Session.Answer = mrOk;
  // The same action as side-bar entry 9, called directly. Once confirmed, it ends the session
  // exactly once and switches the top bar to its sign-in form.
  shell.Main.ShowLogOut();
  EXPECT_EQ(shell.Main.CurrentModule(), TAppModule::amLogin);
  EXPECT_EQ(shell.Session.EndSessions, 1);
  EXPECT_TRUE(shell.View.LoginTopBar);

  shell.Session.Answer = mrYes;
  EXPECT_TRUE(shell.Main.CloseQuery());
}

// Signing out, by the log-out window or because a synchronisation removed the user, frees the
// windows of the session, so the next user gets none of their state (a right the main menu granted
// once for its lifetime, the user list's selection); the cart's checkout layout stays.
TEST(TopSideBar, SigningOutFreesTheSessionsWindows) {
  // SignOut receives the whole shell, because one case uses its controller and the other builds a
  // second one over the same view and session.
  struct TCase { const char* Name; std::function<void(TShell&)> SignOut; };
  const TCase cases[] = {
      {"log-out window",
       [](TShell& shell) {
         shell.Session.Answer = mrOk;
         shell.Main.ShowLogOut();
       }},
      {"user removed by a synchronisation",
       [](TShell& shell) {
         // Services are handed over at construction, so changed ones need a new controller. The
         // sync succeeds but reports the user as gone, which is what triggers the sign-out.
         TMainWindowServices services = shell.Session.Services();
         services.RunMetadataSync = [] { return true; };
         services.UserStillExists = [] { return false; };
         TTopSideBarController main(shell.View, services);
         // Gives the second controller a current module of its own before the sync takes the user
         // away.
         main.ShowUserList();
         main.SyncClick();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShell shell;
    // Together with the shell's own windows this makes sign-in, main menu, checkout, settings and
    // user list. After signing out just sign-in and the checkout may remain, and only sign-in may
    // be visible.
    shell.Main.ShowCheckOut();
    shell.Main.ShowSetting();
    shell.Main.ShowUserList();
    c.SignOut(shell);
    EXPECT_EQ(shell.Session.EndSessions, 1);
    // Windows opened through the shell's controller must go as well, so the sign-out cannot rely
    // on what its own controller has opened.
    EXPECT_EQ(shell.View.Existing, (std::set<F>{F::mfLogin, F::mfClassicCheckout}));
    EXPECT_EQ(shell.View.Visible, std::set<F>{F::mfLogin});
  }
}

TEST(TopSideBar, DatabaseChangeFreesCheckoutLayouts) {
  TShell shell;
  shell.Main.ShowCheckOut();
  // Layout 0 gave the classic checkout and 2 gives the catalogue one. Changing the layout keeps
  // the old window, so two exist before the reset.
  shell.Session.Layout = 2;
  shell.Main.ShowCheckOut();
  EXPECT_TRUE(shell.View.Existing.count(F::mfClassicCheckout));
  EXPECT_EQ(shell.Main.CheckoutForm(), F::mfCatalogueCheckout);
  // The reset has to free every layout that exists, not just the one in use.
  shell.Main.ResetCheckoutForDatabaseChange();
  EXPECT_FALSE(shell.View.Existing.count(F::mfClassicCheckout));
  EXPECT_FALSE(shell.View.Existing.count(F::mfCatalogueCheckout));
  // The remembered form is cleared too, so it cannot refer to a window that is gone.
  EXPECT_FALSE(shell.Main.CheckoutForm().has_value());
}

TEST(TopSideBar, CompanyCaptions) {
  // The input values differ from each other, so swapped fields would show: KL01 and T03 meet in
  // BasicInfo, and the terminal number 3 and its id T03 in Terminal.
  const TCompanyCaptions c = TTopSideBarController::CaptionsOf({"Kedai Maju", "KL01", "Kuala Lumpur", 3, "T03", ""});
  EXPECT_EQ(c.BasicInfo, "Kedai Maju ( KL01 - T03 )");
  EXPECT_EQ(c.Outlet, "Kuala Lumpur (KL01)");
  EXPECT_EQ(c.Terminal, "Terminal 3 (ID: T03)");
}

TEST(TopSideBar, SyncUpdatesLastSyncAndSendsVanishedUserBackToSignIn) {
  TShell shell;
  // The sync services are replaced by functions that read local variables by reference. One
  // controller can thus go through a failed sync, a good one and one that loses the user.
  TMainWindowServices services = shell.Session.Services();
  bool syncOk = false, userExists = true;
  std::vector<std::string> stored, calls;
  services.RunMetadataSync = [&] { return syncOk; };
  // A fixed time with single-digit day, hour, minute and second, so the expected text 07 Mar 2026
  // 09:05:03 also tests the leading zeros.
  services.LocalNow = [] { return MakeDateTime(2026, 3, 7, 9, 5, 3); };
  services.StoreLastSync = [&](const std::string& t) { stored.push_back(t); };
  services.ReloadSession = [&] { calls.push_back("reload"); };
  services.UserStillExists = [&] { return userExists; };
  services.ClearUserRights = [&] { calls.push_back("clear"); };
  services.RefreshCheckoutState = [&] { calls.push_back("checkout"); };
  TTopSideBarController main(shell.View, services);
  main.ShowMainMenu();
  main.ShowCheckOut();

  main.SyncClick();  // failed: only the checkout is refreshed
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(calls, std::vector<std::string>{"checkout"});
  // The checkout window is refreshed in this order: payment buttons, document number, then the
  // cart items.
  EXPECT_EQ(shell.View.Checkout.Calls, (std::vector<std::string>{"buttons", "docno", "readd"}));

  syncOk = true;
  calls.clear();
  main.SyncClick();
  EXPECT_EQ(shell.View.LastSync, "Last Sync: 07 Mar 2026 09:05:03");
  // The stored text is the bare time; the "Last Sync: " prefix is added for display only.
  EXPECT_EQ(stored, std::vector<std::string>{"07 Mar 2026 09:05:03"});
  // The session is reloaded before the checkout state is refreshed, so the refresh works with the
  // new data.
  EXPECT_EQ(calls, (std::vector<std::string>{"reload", "checkout"}));
  // A good sync leaves the user in the module where it was started.
  EXPECT_EQ(main.CurrentModule(), TAppModule::amCheckOut);

  userExists = false;
  // The sync itself succeeds again, but the user is missing from the new data, so the session ends
  // and the sign-in window returns.
  main.SyncClick();
  EXPECT_EQ(shell.Session.Messages.back(), "User was not found or LoginID was invalid. Please login again.");
  EXPECT_EQ(shell.Session.EndSessions, 1);
  EXPECT_EQ(main.CurrentModule(), TAppModule::amLogin);
}

TEST(TopSideBar, BackupDriveIndicator) {
  TShell shell;
  shell.Main.UpdateUSBHint("/media/kassora/BACKUP");
  // The indicator is shown even while the drive is missing; presence is reported separately
  // through the found flag and the hint.
  EXPECT_TRUE(shell.View.USBVisible);
  EXPECT_FALSE(shell.View.USBFound);
  EXPECT_EQ(shell.View.USBHint, "BACKUP: (/media/kassora/BACKUP) is not found");
  // Only the drive list changes. The next update finds the same path in it, sets the found flag
  // and drops "is not found" from the hint.
  shell.Session.Drives = {"/media/kassora/BACKUP"};
  shell.Main.UpdateUSBHint("/media/kassora/BACKUP");
  EXPECT_TRUE(shell.View.USBFound);
  EXPECT_EQ(shell.View.USBHint, "BACKUP: (/media/kassora/BACKUP)");
}

}  // namespace
