/*
 * Runs the real shell windows and sends them key presses and clicks. TWindowFixture builds the
 * main window with fixed services, no removable drives and a clock whose network answer a test can
 * take away. Modules are opened through the window's controller and then looked up by kind, to see
 * which are kept, hidden or replaced by a placeholder. Modal windows are answered by work queued
 * before they open. Many effects arrive through the event loop, so tests process events before
 * they check.
 */
#include "CloseAppConfirmation.fm.h"
#include "LogOut.fm.h"
#include "Login.fm.h"
#include "ModuleRegistry.h"
#include <TestApp.h>
#include "TopSideBar.fm.h"
#include "USBDetector.h"

#include <AppClock.h>

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The callback given to Watch is dropped, so no drive change can reach the window during a test.
class TNoDrives : public IDriveSource {
public:
  std::vector<std::string> RemovableDrives() override { return {}; }
  std::string VolumeName(const std::string&) override { return {}; }
  void Watch(std::function<void()>) override {}
};

// A checkout stand-in with an edit box, to see keys typed into a module window.
class TTestCheckout : public TBaseForm {
public:
  explicit TTestCheckout(QWidget* owner) : TBaseForm(owner) {
    Search = new QLineEdit(this);
    (new QVBoxLayout(this))->addWidget(Search);
  }
  QLineEdit* Search;
};

// The lambdas reach Counter and Network through this, so the fixture must not be copied or moved.
// Window is the last member and is destroyed first, while those fields still exist.
struct TWindowFixture {
  std::optional<TUtcTime> Network = UtcNow();
  std::int64_t Counter = 5;
  std::unique_ptr<TfrmTopSideBar> Window;

  TWindowFixture() {
    // Comes first, since widgets cannot be made before the application object exists.
    TestApp();
    RegisterModuleForm(TModuleForm::mfClassicCheckout,
                       [](QWidget* owner, IMainWindow&) -> TBaseForm* { return new TTestCheckout(owner); });
    TMainWindowOptions o;
    o.Services.CounterID = [this] { return Counter; };
    o.Services.ScreenLayout = [] { return 0; };
    o.Services.CheckAccessRight = [](const std::string&) { return true; };
    o.Services.UserName = [] { return std::string("ALICE"); };
    // The network probe runs at once in the calling thread, but its result is handed over by a
    // zero timer. A test sees the new state only after it has processed events.
    o.Clock = TClockServices{[] { return std::uint64_t(QDateTime::currentMSecsSinceEpoch()); },
                             [this] { return Network; },
                             [] { return UtcNow(); },
                             [](std::function<void()> work) { work(); },  // the probe is instant here
                             [](std::function<void()> work) { QTimer::singleShot(0, qApp, std::move(work)); }};
    o.Drives = std::make_shared<TNoDrives>();
    o.Version = "1.0.0";
    Window = std::make_unique<TfrmTopSideBar>(std::move(o));
    Window->resize(1366, 768);
  }
  // The form registry is shared by the process, so the checkout registered above is taken out
  // again for the next test.
  ~TWindowFixture() { UnregisterModuleForm(TModuleForm::mfClassicCheckout); }
};

TEST(ShellViews, MainWindowKeepsCheckoutAcrossNavigationAndHomeKeyFromEditBox) {
  TWindowFixture f;
  TfrmTopSideBar& w = *f.Window;
  w.show();
  ASSERT_TRUE(w.Module(TModuleForm::mfLogin));
  EXPECT_TRUE(w.Module(TModuleForm::mfLogin)->isVisible());

  w.MainWindow().ShowMainMenu();
  w.Controller().SidebarClick(1);
  auto* checkout = dynamic_cast<TTestCheckout*>(w.Module(TModuleForm::mfClassicCheckout));
  ASSERT_NE(checkout, nullptr);
  // Leaving the checkout only hides it. The next click on 1 has to bring back the same object,
  // with whatever was typed into it.
  w.Controller().SidebarClick(2);
  EXPECT_FALSE(checkout->isVisible());
  w.Controller().SidebarClick(1);
  EXPECT_EQ(w.Module(TModuleForm::mfClassicCheckout), checkout);
  EXPECT_FALSE(w.Module(TModuleForm::mfTransaction));

  // Home typed into the checkout's search box still reaches the main window, after the key event.
  w.activateWindow();
  // Keyboard focus needs an active window, so the test stops here if activation fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  checkout->Search->setFocus();
  QTest::keyClick(checkout->Search, Qt::Key_Home);
  QApplication::processEvents();
  EXPECT_EQ(w.Controller().CurrentModule(), TAppModule::amMainMenu);
  EXPECT_EQ(w.Module(TModuleForm::mfClassicCheckout), checkout);
  EXPECT_FALSE(checkout->isVisible());
}

TEST(ShellViews, HomeKeyLeavesNotInstalledLockScreen) {
  TWindowFixture f;
  TfrmTopSideBar& w = *f.Window;
  w.show();
  w.MainWindow().ShowMainMenu();
  w.Controller().SidebarClick(8);
  ASSERT_TRUE(w.Module(TModuleForm::mfLockCounter));
  // No lock form is registered by the fixture, so the shell shows a placeholder, and the user must
  // still be able to get out of it.
  ASSERT_TRUE(w.ModuleIsPlaceholder(TModuleForm::mfLockCounter));
  EXPECT_TRUE(w.Module(TModuleForm::mfLockCounter)->isVisible());

  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // A placeholder may have nothing that takes the focus; the key then goes to the window itself.
  QWidget* focus = QApplication::focusWidget();
  QTest::keyClick(focus ? focus : &w, Qt::Key_Home);
  QApplication::processEvents();
  ASSERT_TRUE(w.Module(TModuleForm::mfMainMenu));
  EXPECT_TRUE(w.Module(TModuleForm::mfMainMenu)->isVisible());
  // Asks by kind instead of through the earlier pointer, as the lock window need not exist any
  // more.
  EXPECT_FALSE(w.ModuleVisible(TModuleForm::mfLockCounter));
}

TEST(ShellViews, BottomBarShowsClockAndOnlineState) {
  TWindowFixture f;
  // Cleared after the window was built, so the bar still says Online until the next tick probes
  // again.
  f.Network.reset();
  TfrmTopSideBar& w = *f.Window;
  w.show();
  EXPECT_EQ(w.lblStatus->text(), "Online");
  w.Clock().Tick();
  QApplication::processEvents();
  EXPECT_EQ(w.lblStatus->text(), "Offline");
  EXPECT_FALSE(w.lblTime->text().isEmpty());
  EXPECT_FALSE(w.lblDate->text().isEmpty());
}

TEST(ShellViews, SignInEnterKeysAndNarrowScreen) {
  TWindowFixture f;
  int attempts = 0;
  TLoginServices services;
  // Counts the attempts and turns each one down, so the window stays open and its boxes can be
  // checked afterwards.
  services.AuthenticateUser = [&](const std::string&, const std::string&) -> std::optional<TLoginUser> {
    ++attempts;
    return std::nullopt;
  };
  services.MessageDlg = [](const std::string&, TMsgDlgType, TMsgDlgButtons) { return int(mrOk); };
  TfrmLogin login(nullptr, f.Window->MainWindow(), services);
  // 1280 is just wide enough for the picture; the end of the test goes one pixel below.
  login.resize(1280, 700);
  login.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
  EXPECT_TRUE(login.imgLogo1->isVisible());

  QTest::keyClicks(login.edStaffID, "admin");
  EXPECT_EQ(login.edStaffID->text(), "ADMIN");
  // Return in the staff ID box must not sign in while the PIN has yet to be typed.
  QTest::keyClick(login.edStaffID, Qt::Key_Return);
  EXPECT_EQ(attempts, 0);
  QTest::keyClicks(login.edPassword, "1111");
  QTest::keyClick(login.edPassword, Qt::Key_Return);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(login.edPassword->text(), "");  // the PIN goes, the staff ID stays
  EXPECT_EQ(login.edStaffID->text(), "ADMIN");

  // A PIN shown with "Show" is masked again once the attempt has emptied the box.
  ASSERT_EQ(login.edPassword->actions().size(), 1);
  login.edPassword->actions().front()->trigger();
  QTest::keyClicks(login.edPassword, "2222");
  // Checked before Return, to prove that the PIN really was readable and that the attempt is what
  // masks it again.
  EXPECT_EQ(login.edPassword->echoMode(), QLineEdit::Normal);
  QTest::keyClick(login.edPassword, Qt::Key_Return);
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(login.edPassword->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(login.edPassword->actions().front()->isChecked());

  login.resize(1279, 700);
  QApplication::processEvents();
  EXPECT_FALSE(login.imgLogo1->isVisible());
  // Without the picture the card is centred, with the half pixel cut off by whole number division.
  EXPECT_EQ(login.pnlStaffLogin->x(), (1279 - login.pnlStaffLogin->width()) / 2);
}

// ShowModal blocks until the form closes, so the action is queued first and runs inside the modal
// loop. An action that does not close the form, or queue something that does, would hang the test.
int Answer(TBaseForm& form, std::function<void()> act) {
  QTimer::singleShot(0, &form, std::move(act));
  return form.ShowModal();
}

TEST(ShellViews, LogOutAndCloseConfirmationAnswers) {
  TestApp();
  // Answers any message with OK, so that no real message box waits for a user.
  SetPosMessageHook([](const TPosMessage&) { return int(mrOk); });
  {
    TfrmLogOut logOut;
    EXPECT_EQ(Answer(logOut, [&] { QTest::keyClick(&logOut, Qt::Key_Escape); }), mrCancel);
    // The same form is shown a second time and must give the new answer, not the earlier mrCancel.
    EXPECT_EQ(Answer(logOut, [&] { QTest::keyClick(&logOut, Qt::Key_Return); }), mrOk);
  }
  {
    TfrmCloseAppConfirmation close;
    // isVisibleTo is used because the form is not shown yet, and isVisible would be false for
    // every child.
    EXPECT_FALSE(close.btnBackup->isVisibleTo(&close));  // no backup window in this build
    EXPECT_EQ(Answer(close, [&] { QTest::keyClick(&close, Qt::Key_Escape); }), mrCancel);
    EXPECT_EQ(Answer(close, [&] { close.btnQuit->click(); }), mrYes);
  }
  int backups = 0;
  // Set before the next form is built, as the one above was made without a backup window and hides
  // its button.
  TfrmCloseAppConfirmation::SetBackupWindow([&](QWidget*) { ++backups; });
  {
    TfrmCloseAppConfirmation close;
    EXPECT_EQ(Answer(close, [&] {
                close.btnBackup->click();  // the confirmation stays open
                // Escape is queued from inside the first action, so it arrives after the backup
                // click is done. Getting mrCancel shows that the click did not close the form with
                // an answer of its own.
                QTimer::singleShot(0, &close, [&] { QTest::keyClick(&close, Qt::Key_Escape); });
              }),
              mrCancel);
  }
  EXPECT_EQ(backups, 1);
  // The backup window is a static setting and its lambda refers to a local counter, so it is
  // cleared here.
  TfrmCloseAppConfirmation::SetBackupWindow({});
  SetPosMessageHook({});
}

}  // namespace
