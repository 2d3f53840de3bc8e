// Switching the program to another database file from the sign-in gear, with the real start-up.
#include "Kassora.Startup.h"
#include "Login.fm.h"
#include <TestApp.h>
#include "SwitchDB.Controller.h"
#include "TopSideBar.fm.h"
#include <WindowsTestSupport.h>

#include <AppSession.h>
#include <DatabaseBackup.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The start-up under test opens the program's shared connection and leaves it open, so TearDown
// closes it before the base fixture does its own clean-up.
class SwitchDbStartupTest : public TWindowsTest {
protected:
  void TearDown() override {
    DisconnectDatabase();
    TWindowsTest::TearDown();
  }
};

TEST_F(SwitchDbStartupTest, SwitchingToARestoredCopyWorksAndAFailedSwitchPutsEverythingBack) {
  TestApp();
  std::string chosenPath, chosenStamp;
  TStartupHooks hooks;
  // The hook stands in for the switching window. It captures by reference, so each later
  // assignment to chosenPath and chosenStamp decides what the next SwitchDatabase call receives;
  // true means a choice was made.
  hooks.ChooseDatabase = [&](std::string& path, std::string& stamp) {
    path = chosenPath;
    stamp = chosenStamp;
    return true;
  };
  TKassoraStartup startup(hooks);
  TfrmTopSideBar& main = startup.Start();
  main.resize(1280, 800);
  main.show();
  auto* login = dynamic_cast<TfrmLogin*>(main.Module(TModuleForm::mfLogin));
  ASSERT_NE(login, nullptr);
  const std::string first = GetDefaultDatabasePath();

  // A backup restored as a new file through the switching window's logic, then chosen.
  ASSERT_TRUE(BackupDatabase(Temp.File("archives")));
  TSwitchDBController chooser;
  chooser.FillList();
  chooser.Restore(fs::directory_iterator(Temp.File("archives"))->path().string());
  // One entry is the start-up database, the other the restored copy. The assertion stops the test
  // here because Choose(1) and the paths below depend on it.
  ASSERT_EQ(chooser.Entries().size(), 2u);
  ASSERT_TRUE(chooser.Choose(1));
  chosenPath = chooser.SelectedDBPath();
  chosenStamp = chooser.SelectedVersion();
  // A different stamp is stored first, so the check after the switch shows that the chosen one
  // replaced it. Reading with the default "x" keeps a missing key from passing as an empty stamp.
  WriteConfig("Database", "DBTable_Timestamp", "20240101000000");
  Messages.clear();
  login->Controller().SwitchDatabase();
  // The streamed text is evaluated only when the check fails, so an empty list is not indexed.
  EXPECT_TRUE(Messages.empty()) << Messages[0].Text;
  EXPECT_EQ(ReadConfig("Database", "DBPath", ""), chosenPath);
  EXPECT_EQ(TAppSession::DBPath, chosenPath);
  EXPECT_EQ(GetConnection().Params().Database, chosenPath);
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "x"), chosenStamp);

  // A file that is no database: path, stamp and connection stay as they were. The stamp in use
  // names a table set this database has.
  GetConnection().ExecSQL("CREATE TABLE POS_TERMINAL_20240101000000 (ID INTEGER)");
  GetConnection().ExecSQL("INSERT INTO POS_TERMINAL_20240101000000 (ID) VALUES (1)");
  const std::string broken = (fs::path(GetDataFolder()) / "Kassora-0003.FDB").string();
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // switch tries to open the file.
  std::ofstream(broken) << "not a database";
  chosenPath = broken;
  chosenStamp = "20250101000000";
  WriteConfig("Database", "DBTable_Timestamp", "20240101000000");
  Messages.clear();
  login->Controller().SwitchDatabase();
  ASSERT_EQ(Messages.size(), 1u);
  // rfind with position 0 tests for a prefix; the reasons that follow in the message are not
  // compared.
  EXPECT_EQ(Messages[0].Text.rfind("Failed to open database. Possible reasons:", 0), 0u);
  // chosenPath now holds the broken file, so the expected path is built again from the name the
  // restore gave its copy.
  const std::string restored = (fs::path(GetDataFolder()) / "Kassora-0002.FDB").string();
  EXPECT_EQ(ReadConfig("Database", "DBPath", ""), restored);
  EXPECT_EQ(TAppSession::DBPath, restored);
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), "20240101000000");
  EXPECT_EQ(GetConnection().Params().Database, restored);
  EXPECT_TRUE(GetConnection().Connected());
  // The switch back has to lead to the database in use just before, not to the one the program
  // started with.
  EXPECT_NE(first, restored);
}

}  // namespace
