// A new user's first start with empty folders: the synchronise button, "Try Other" and the sample
// package, then its user signs in and reaches the main menu.

#include <ImportDatabase.h>
#include <SyncMetadata.fm.h>
#include <SyncMetadataInstall.h>

#include <AppSession.h>
#include <Kassora.Startup.h>
#include <Login.fm.h>
#include <ModuleRegistry.h>
#include <PosDialogs.h>
#include <TestApp.h>
#include <TestSupport.h>
#include <TopSideBar.fm.h>
#include <dmFirebird.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Follows the real services and forms from the button to the main menu; only the file chooser, the
// message boxes and the import status are replaced.
TEST(FirstSync, ANewUserImportsTheSamplePackageThroughTheSyncButtonAndSignsIn) {
  TestApp();
  TIsolatedFolders folders("kassora-first-sync");
  std::vector<std::string> messages;
  // Collects each message and answers OK, so no box waits for a user and the list can be compared
  // later.
  SetPosMessageHook([&](const TPosMessage& m) {
    messages.push_back(m.Text);
    return int(mrOk);
  });
  SetImportStatusHook([](const std::string&) {});
  int chooserShown = 0;
  TSyncMetadataServices sync = ProgramSyncMetadataServices();
  sync.AskPinOrZip = [&] {
    // The dialog is modal: "Try Other" is pressed once it shows.
    QTimer::singleShot(0, [] {
      // The zero timer is queued before the dialog opens and fires inside its modal event loop.
      // ASSERT_NE leaves only this lambda, not the test.
      auto* dialog = dynamic_cast<TfrmSyncMetadata*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      emit dialog->lblTryOther->linkActivated("#");
    });
    return TfrmSyncMetadata::AskPinOrZip(nullptr, {.ChooseZipFile = [&] {
                                                     ++chooserShown;
                                                     return std::string(KASSORA_SAMPLE_PACKAGE);
                                                   }});
  };
  TStartupHooks hooks;
  InstallMetadataSync(hooks, std::move(sync));
  {
    // The enclosing block destroys the startup object before the database is disconnected below.
    TKassoraStartup startup(std::move(hooks));
    TfrmTopSideBar& main = startup.Start();
    main.resize(1366, 768);
    main.show();

    QPushButton* button = main.findChild<QPushButton*>("pnlSync");
    ASSERT_NE(button, nullptr);
    // click() runs the connected code directly, so the results can be checked right after it.
    button->click();
    EXPECT_EQ(chooserShown, 1);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_TRUE(main.lblLastSyncTime->text().startsWith("Last Sync: ")) << main.lblLastSyncTime->text().toStdString();

    auto* login = dynamic_cast<TfrmLogin*>(main.Module(TModuleForm::mfLogin));
    ASSERT_NE(login, nullptr);
    // This user comes with the imported package; the sign-in therefore also shows that the new
    // data is in use.
    login->edStaffID->setText("CASHIER");
    login->edPassword->setText("5678");
    QTest::keyClick(login->edPassword, Qt::Key_Return);
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(main.Controller().CurrentModule(), TAppModule::amMainMenu);
    EXPECT_EQ(TAppSession::UserCode, "CASHIER");
  }
  DisconnectDatabase();
  SetImportStatusHook({});
  // The hook refers to the local messages list and must be removed before that goes out of scope.
  SetPosMessageHook({});
}

}  // namespace
