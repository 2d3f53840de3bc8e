// Pictures of the shell's dialog and list windows for review, and their wiring into start-up.
#include "DBVersion.fm.h"
#include "Kassora.Startup.h"
#include "MaintainBackupDatabase.fm.h"
#include "ModuleRegistry.h"
#include "ShellWindows.h"
#include "SwitchDB.fm.h"
#include "UserList.Listing.fm.h"
#include "UserList.ResetPwd.fm.h"

#include <AppSession.h>
#include <Hash.Password.h>
#include <Screenshot.h>
#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

namespace {

class WindowScreenshots : public TWindowsDbTest {
protected:
  void SetUp() override {
    TWindowsDbTest::SetUp();
    TestApp();
    // Set before a window is built, so that windows reading the session path find this test's
    // database.
    TAppSession::DBPath = GetDefaultDatabasePath();
  }
};

TEST_F(WindowScreenshots, EveryWindow) {
  Exec("CREATE TABLE SY_USER_RIGHT (CODE VARCHAR(20), OBJECTID VARCHAR(50))");
  Exec("INSERT INTO SY_USER_RIGHT (CODE, OBJECTID) VALUES ('CASH1', '{8904F3D5-FD56-41FB-A0B2-0C6BDD2D142C}')");
  Exec("INSERT INTO SY_USER (CODE, NAME, PHONE, EMAIL, PASSWD, ISPIC) VALUES ('ADMIN', 'Aisha Rahman', '012-555 0101', "
       "'aisha@shop.test', '" + THash_Password::Make("1234").ToText() + "', TRUE)");
  // CASH1 has an empty phone and no password, so the picture shows an incomplete user beside a
  // complete one.
  Exec("INSERT INTO SY_USER (CODE, NAME, PHONE, EMAIL, ISPIC) VALUES ('CASH1', 'Ben Lim', '', 'ben@shop.test', FALSE)");
  // Three stamps for two prefixes make six tables, such as ST_ITEM_20240301120000 and
  // TAX_20240301120000.
  for (const char* stamp : {"20240301120000", "20240201000000", "20240115093000"})
    for (const char* table : {"ST_ITEM_", "TAX_"}) Exec(std::string("CREATE TABLE ") + table + stamp + " (ID INTEGER)");
  // Names the middle stamp, so the versions window has both a newer and an older set beside the
  // configured one.
  WriteConfig("Database", "DBTable_Timestamp", "20240201000000");

  TfrmUserListing users(nullptr);
  users.resize(1180, 720);
  Shoot(users, "user-list");
  TResetPwd reset(nullptr, 1);
  Shoot(reset, "reset-password");
  TfrmDbVersion versions(nullptr);
  Shoot(versions, "database-versions");
  TfrmMaintainBackupDatabase backup(nullptr, [](const std::string&) { return true; });
  Shoot(backup, "backup-folders");
  TSwitchDBServices none;
  // An empty optional stands for no code entered.
  none.AskVerificationCode = [] { return std::optional<std::string>(); };
  TfrmSwitchDB switchDb(nullptr, none);
  Shoot(switchDb, "switch-database");
}

TEST(ShellWindows, InstallFillsOnlyEmptyHooksAndRegistersTheUserList) {
  TStartupHooks hooks;
  bool ownBackup = false;
  hooks.BackupWindow = [&](QWidget*) { ownBackup = true; };
  // Removes any earlier registration, so the factory found below must come from
  // InstallShellWindows.
  UnregisterModuleForm(TModuleForm::mfUserList);
  InstallShellWindows(hooks);
  EXPECT_TRUE(bool(hooks.ChooseDatabase));
  EXPECT_TRUE(bool(hooks.ShowCustomerDisplay));
  // Calling the hook shows that the test's own function survived, which testing it for non-empty
  // would not.
  hooks.BackupWindow(nullptr);
  EXPECT_TRUE(ownBackup);
  EXPECT_TRUE(bool(ModuleFactory(TModuleForm::mfUserList)));
  // The registry outlives the test, so the form is taken out again.
  UnregisterModuleForm(TModuleForm::mfUserList);
}

}  // namespace
