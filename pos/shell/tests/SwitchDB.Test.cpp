/*
 * Exercises the logic behind the database switching window, and the window itself, on real
 * database files in a temporary data folder. The fixture leaves the shared connection on the
 * default file and adds a second file holding one stamped table, so a freshly filled list has two
 * rows. Controllers then list, choose, restore or run scripts, while Answers feeds their questions
 * and Texts() returns what they showed. Services passed to the constructor replace the
 * verification code, the file picker and the backup step.
 */
#include "DatabaseScript.h"
#include <TestApp.h>
#include "SwitchDB.Controller.h"
#include "SwitchDB.fm.h"
#include <WindowsTestSupport.h>

#include <AppSession.h>
#include <DatabaseBackup.h>

#include <QListWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class SwitchDbTest : public TWindowsDbTest {
protected:
  // The base set-up comes first because the second database reuses the parameters of the
  // connection it opens. DBPath is set so that FillList can tell which row is the open database.
  // The table name ST_ITEM_20240301120000 gives the second file its version, 20240301120000, which
  // the tests expect after choosing it.
  void SetUp() override {
    TWindowsDbTest::SetUp();
    TAppSession::DBPath = GetDefaultDatabasePath();
    Second = (fs::path(GetDataFolder()) / "Kassora-0002.FDB").string();
    TDbConnectionParams params = GetConnection().Params();
    params.Database = Second;
    TDbConnection::CreateDatabase(params);
    // A connection of its own creates the table, so the shared one stays on the default file.
    TDbConnection second(params);
    second.Connect();
    second.ExecSQL("CREATE TABLE ST_ITEM_20240301120000 (ID INTEGER)");
    second.Disconnect();
  }
  std::vector<std::string> Names(const TSwitchDBController& c) {
    std::vector<std::string> names;
    for (const TDBPath& e : c.Entries()) names.push_back(e.Text);
    return names;
  }
  // Opens its own connection to dbPath, so it can inspect a file other than the open one and sees
  // only committed work. System tables may pad names with blanks, hence the TRIM. Pass the name in
  // upper case, as the database stores unquoted identifiers; the count is then 1 or 0.
  bool HasTable(const std::string& dbPath, const std::string& table) {
    TDbConnectionParams params = GetConnection().Params();
    params.Database = dbPath;
    TDbConnection connection(params);
    connection.Connect();
    TDbQuery q(connection);
    q.SetSQL("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) = :T");
    q.ParamByName("T").SetString(table);
    q.Open();
    return q.FieldByName("N").AsInt64() == 1;
  }
  // The temporary stream is closed before the path is returned, so the script can be read straight
  // away.
  std::string WriteScript(const std::string& name, const std::string& text) {
    const std::string path = Temp.File(name);
    std::ofstream(path) << text;
    return path;
  }
  std::string Second;
};

TEST_F(SwitchDbTest, ListsTheDataFolderAndTakesOverAChoice) {
  // A file of another type in the data folder must not become a row.
  std::ofstream(fs::path(GetDataFolder()) / "notes.txt") << "not a database";
  TSwitchDBController c;
  c.FillList();
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Kassora-0001.FDB", "Kassora-0002.FDB"}));
  // FillList already selects the open database. Choose(1) then moves path and version together to
  // the second file.
  EXPECT_EQ(c.OpenIndex(), 0);
  EXPECT_EQ(c.SelectedDBPath(), GetDefaultDatabasePath());
  EXPECT_EQ(c.SelectedVersion(), "");
  EXPECT_TRUE(c.Choose(1));
  EXPECT_EQ(c.SelectedDBPath(), Second);
  EXPECT_EQ(c.SelectedVersion(), "20240301120000");

  // An open database elsewhere ends the list with its full path.
  TAppSession::DBPath = Temp.File("elsewhere/Shop.FDB");
  // Shop.FDB is not created here, so its row comes from DBPath alone. The two files of the folder
  // take rows 0 and 1, which puts it at index 2.
  c.FillList();
  EXPECT_EQ(Names(c).back(), TAppSession::DBPath);
  EXPECT_EQ(c.OpenIndex(), 2);
}

TEST_F(SwitchDbTest, RestoreMakesTheNextFreeFileAndSwitchingToItWorks) {
  TSwitchDBController c;
  c.FillList();
  // A null Want stands for the message that contains the path, which is known only at run time.
  struct TCase { std::string Path; const char* Want; };
  const TCase cases[] = {
      {Temp.File("x.rar"), "Please select a valid .zip backup file."},
      {Temp.File("missing.zip"), nullptr},
  };
  for (const TCase& k : cases) {
    Messages.clear();
    c.Restore(k.Path);
    EXPECT_EQ(Texts(), std::vector<std::string>{k.Want ? k.Want : "ZIP file not found: " + k.Path});
  }

  const std::string folder = Temp.File("archives");
  ASSERT_TRUE(BackupDatabase(folder));
  // The folder holds just the archive made above, so the first directory entry is the zip.
  const std::string zip = fs::directory_iterator(folder)->path().string();
  Messages.clear();
  c.Restore(zip);
  // Kassora-0001 and Kassora-0002 are taken, so the restored file gets number 0003.
  EXPECT_EQ(Texts(), std::vector<std::string>{"Zip file restore successfully as new database: \"Kassora-0003.FDB\"."});
  EXPECT_EQ(Names(c).size(), 3u);
  EXPECT_EQ(c.SelectedDBPath(), GetDefaultDatabasePath());  // the open one stays selected

  // The restored copy opens like any database file.
  EXPECT_TRUE(c.Choose(2));
  ConnectDatabase(c.SelectedDBPath(), ctEmbedded);
  TDbQuery q(GetConnection());
  q.SetSQL("SELECT COUNT(*) AS N FROM POS_REGISTRY");
  q.Open();
  // Rows in POS_REGISTRY show that data came back and not just the table definitions.
  EXPECT_GT(q.FieldByName("N").AsInt64(), 0);
  // Puts the shared connection back on the default file before the fixture is torn down.
  ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
}

TEST_F(SwitchDbTest, ExecuteScriptNeedsTheCodeAndBacksUpTheTargetFirst) {
  int picks = 0;
  std::vector<std::string> backups;
  std::string script = WriteScript("add.sql", "CREATE TABLE TAX_20250101000000 (ID INTEGER);\n"
                                              "INSERT INTO TAX_20250101000000 (ID) VALUES (1);");
  TSwitchDBServices s;
  std::optional<std::string> code = "abc";
  // The code is read through a reference at each call, so the test can change it between runs; an
  // empty optional means the user cancelled.
  s.AskVerificationCode = [&] { return code; };
  s.VerifyCode = [](const std::string& answer) { return answer == "123456"; };
  s.PickScriptFile = [&](const std::string& folder) {
    ++picks;
    EXPECT_EQ(folder, GetDataFolder());
    return script;
  };
  // Notes which file is to be backed up, then makes the real backup, so both the target and the
  // archive can be checked.
  s.BackupDatabaseFile = [&](const std::string& db, const std::string& folder) {
    backups.push_back(db);
    return BackupDatabaseFile(db, folder);
  };
  TSwitchDBController c(s);
  c.FillList();

  // Without a selected row the call ends at its first message; the wrong code "abc" would
  // otherwise have added a second one.
  c.ExecuteScript(-1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Please select a database."});
  Messages.clear();
  c.TakeOver(1);
  c.ExecuteScript(1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Invalid verification code."});
  // The code is verified before the file picker opens, so a wrong one does not get as far as
  // choosing a script.
  EXPECT_EQ(picks, 0);
  code.reset();  // cancelled
  Messages.clear();
  c.ExecuteScript(1);
  EXPECT_TRUE(Messages.empty());

  code = "123456";
  // No to the first question leaves the database untouched although the code was right.
  Answers = {mrNo};
  c.ExecuteScript(1);
  EXPECT_FALSE(HasTable(Second, "TAX_20250101000000"));

  Messages.clear();
  // One answer for each dialog, in the order of the texts below: run the script, back up first,
  // acknowledge the result.
  Answers = {mrYes, mrYes, mrOk};
  c.ExecuteScript(1);
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "Are you sure you want to execute SQL script on \"Kassora-0002.FDB\"? This will alter the database schema.",
                         "Do you want to create a database backup before executing the script?",
                         "SQL script \"add.sql\" was executed successfully."}));
  EXPECT_EQ(backups, std::vector<std::string>{Second});
  // The folder is searched by the target's file name, so an archive of the default database would
  // not count. Each match adds 1.
  int archives = 0;
  for (const auto& e : fs::directory_iterator(GetBackupFolder()))
    archives += e.path().filename().string().starts_with("Kassora-0002_BACKUP_") && e.path().extension() == ".zip";
  EXPECT_EQ(archives, 1);
  EXPECT_TRUE(HasTable(Second, "TAX_20250101000000"));
  // The script goes to the selected database, even though the shared connection is open on the
  // default one.
  EXPECT_FALSE(HasTable(GetDefaultDatabasePath(), "TAX_20250101000000"));
  // The version is read again after the script: the new TAX table carries 20250101000000, later
  // than the 20240301120000 found before.
  EXPECT_EQ(c.SelectedVersion(), "20250101000000");
}

TEST_F(SwitchDbTest, ScriptFileErrors) {
  std::string error;
  // Both files are missing here and the message names the database, so that path is checked first.
  // Missing files give false and a text, whereas a failing statement throws.
  EXPECT_FALSE(ExecuteScriptFile(Temp.File("none.FDB"), Temp.File("none.sql"), error));
  EXPECT_EQ(error, "Database file not found: " + Temp.File("none.FDB"));
  EXPECT_FALSE(ExecuteScriptFile(Second, Temp.File("none.sql"), error));
  EXPECT_EQ(error, "SQL script file not found: " + Temp.File("none.sql"));

  // Statements before a failing one stay; the failure reaches the caller.
  const std::string script = WriteScript("bad.sql", "CREATE TABLE FIRST_ONE (ID INTEGER);\nCREATE TABLE FIRST_ONE (ID INTEGER);\n"
                                                    "CREATE TABLE NEVER (ID INTEGER);");
  // The second CREATE repeats a table name and fails. FIRST_ONE is already kept by then and NEVER
  // is not reached, so a script is not undone as a whole.
  EXPECT_ANY_THROW(ExecuteScriptFile(GetDefaultDatabasePath(), script, error));
  EXPECT_TRUE(HasTable(GetDefaultDatabasePath(), "FIRST_ONE"));
  EXPECT_FALSE(HasTable(GetDefaultDatabasePath(), "NEVER"));
}

TEST_F(SwitchDbTest, WindowReturnsTheDoubleClickedDatabase) {
  TestApp();
  TSwitchDBServices s;
  s.AskVerificationCode = [] { return std::optional<std::string>(); };
  TfrmSwitchDB window(nullptr, s);
  window.show();
  ASSERT_EQ(window.lbDatabases->count(), 2);
  EXPECT_EQ(window.lbDatabases->currentRow(), 0);
  QListWidgetItem* second = window.lbDatabases->item(1);
  // Emitting the signal runs the handler at once, without mouse events. It does not move the
  // current row from 0, so the window has to take the choice from the item it is given.
  emit window.lbDatabases->itemDoubleClicked(second);
  EXPECT_EQ(window.result(), mrOk);
  EXPECT_EQ(window.Controller().SelectedDBPath(), Second);
  EXPECT_EQ(window.Controller().SelectedVersion(), "20240301120000");
}

}  // namespace
