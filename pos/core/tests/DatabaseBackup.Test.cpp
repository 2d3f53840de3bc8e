/*
 * Runs backup and restore on real database files, with gbak, isql-fb and the zip tools as the
 * outside check. BackupDatabase turns the connected database into a zipped .fbk, and
 * RestoreDatabase unpacks such a zip and restores it as a new file in the data folder. Both return
 * true on success and false when they decline, while errors of the engine come out as
 * EDatabaseError. Folder listings show that a failed run leaves no partial files. The name chooser
 * for restores and the search for the newest zip are tested on plain files.
 */
#include "DatabaseBackup.h"

#include "DbError.h"

#include <gtest/gtest.h>

#include <regex>

#include "BackupTestSupport.h"

namespace {

namespace fs = std::filesystem;

using BackupTest = TDatabaseTest;

TEST_F(BackupTest, BackupIntoAMissingFolderLeavesOnlyAnArchiveThatGbakRestores) {
  const std::string folder = Temp.File("backups/new");
  ASSERT_TRUE(BackupDatabase(folder));
  // The caller goes on using the shared connection, so it has to be open when the backup returns.
  EXPECT_TRUE(GetConnection().Connected());
  ASSERT_TRUE(BackupDatabase(folder));  // a second one in the same second gets a name of its own

  const std::set<std::string> files = ListTree(folder);
  ASSERT_EQ(files.size(), 2u);
  // The _2 is optional because the clock may tick between the two calls, and then the names differ
  // already.
  const std::regex name(R"(Kassora-0001_BACKUP_\d{8}_\d{6}(_2)?\.zip)");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(std::regex_match(file, name));
    EXPECT_EQ(ModeOf(folder + "/" + file), 0600u);
  }
  // The set is sorted and a dot comes before an underscore, so of two names from the same second
  // this is the one without _2.
  const std::string zip = folder + "/" + *files.begin();
  const std::string stem = fs::path(zip).stem().string();
  ASSERT_EQ(Shell("unzip -q " + ShellQuote(zip) + " -d " + ShellQuote(Temp.File("out"))), 0);
  EXPECT_EQ(ListTree(Temp.File("out")), std::set<std::string>{stem + ".fbk"});

  const std::string restored = Temp.File("restored.fdb");
  ASSERT_EQ(Shell("gbak -c -user SYSDBA " + ShellQuote(Temp.File("out/" + stem + ".fbk")) + " " + ShellQuote(restored)), 0);
  // These are the rows a new database starts with, so the counts show that data came through and
  // not just empty tables.
  EXPECT_EQ(CountRowsWithIsql(restored, "POS_REGISTRY"), 25);
  EXPECT_EQ(CountRowsWithIsql(restored, "POS_BUTTONS"), 17);
}

TEST_F(BackupTest, AFolderThatCannotBeMadeIsReportedAndTheConnectionStays) {
  // A plain file in the place of a parent folder makes the creation fail whatever rights the user
  // running the test has.
  WriteFile(Temp.File("blocker"), "a file where the folder should be");
  const std::string folder = Temp.File("blocker/backups");
  EXPECT_FALSE(BackupDatabase(folder));
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Failed to create backup folder: " + folder});
  EXPECT_EQ(Messages.at(0).Type, mtError);
  EXPECT_TRUE(GetConnection().Connected());
}

TEST_F(BackupTest, AFailedBackupLeavesNothingInTheFolder) {
  // The engine cannot back up a file that is no database (nor reopen it afterwards: the backup's
  // error is the one that comes out).
  DisconnectDatabase();
  WriteFile(Temp.File("junk.fdb"), std::string(8192, 'j'));
  // Only the path is swapped, so nothing but the file differs from a working connection.
  TDbConnectionParams params = GetConnection().Params();
  params.Database = Temp.File("junk.fdb");
  GetConnection().SetParams(params);
  const std::string folder = Temp.File("backups");
  try {
    BackupDatabase(folder);
    // ADD_FAILURE does not leave the function as FAIL would, so the folder is still checked below.
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("junk.fdb"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(ListTree(folder).empty());
}

TEST_F(BackupTest, RestoresAGbakBackupZippedByZipAsANewFileOfTheDataFolder) {
  const std::string source = Temp.File("src/other.fdb");
  fs::create_directories(Temp.File("src"));
  // Table T is made up for this test, so finding its two rows later proves that this backup was
  // restored and not that a fresh standard database was created.
  WriteFile(Temp.File("src/make.sql"), "CREATE DATABASE '" + source +
                                           "' USER 'SYSDBA';\nCREATE TABLE T (I INTEGER);\nINSERT INTO T VALUES (1);\n"
                                           "INSERT INTO T VALUES (2);\nCOMMIT;\n");
  ASSERT_EQ(Shell("isql-fb -q -i " + ShellQuote(Temp.File("src/make.sql"))), 0);
  ASSERT_EQ(Shell("gbak -b -user SYSDBA " + ShellQuote(source) + " " + ShellQuote(Temp.File("src/other.fbk"))), 0);
  ASSERT_EQ(Shell("cd " + ShellQuote(Temp.File("src")) + " && zip -q backup.zip other.fbk"), 0);

  const std::set<std::string> before = ListTree(GetDataFolder());
  ASSERT_TRUE(RestoreDatabase(Temp.File("src/backup.zip"), "Kassora-0002.FDB"));
  const std::string target = GetDataFolder() + "/Kassora-0002.FDB";
  EXPECT_EQ(CountRowsWithIsql(target, "T"), 2);
  EXPECT_EQ(ModeOf(target), 0600u);
  // Apart from the new file the data folder must be as before, with no working files left beside
  // it.
  std::set<std::string> after = ListTree(GetDataFolder());
  after.erase("Kassora-0002.FDB");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(ListTree(Temp.File("tmp")).empty());
  // An existing file is never restored over.
  EXPECT_FALSE(RestoreDatabase(Temp.File("src/backup.zip"), "Kassora-0002.FDB"));
  EXPECT_EQ(CountRowsWithIsql(target, "T"), 2);
}

TEST_F(BackupTest, HostileArchivesRestoreNothingAndWriteNothingOutsideThePrivateFolder) {
  fs::create_directories(Temp.File("zips/link"));
  // The link leads to a file that exists, so the refusal can't be put down to a dangling target.
  fs::create_symlink(GetDefaultDatabasePath(), Temp.File("zips/link/db.fbk"));
  ASSERT_EQ(Shell("cd " + ShellQuote(Temp.File("zips/link")) + " && zip -q -y ../link.zip db.fbk"), 0);
  MakeZipWithNames(Temp.File("zips/parent.zip"), {{"../x", "junk"}});
  MakeZipWithNames(Temp.File("zips/absolute.zip"), {{Temp.File("absolute.fbk"), "junk"}});
  MakeZipWithNames(Temp.File("zips/folder.zip"), {{"dir/", ""}, {"x.fbk", "junk"}});
  MakeZipWithNames(Temp.File("zips/empty.zip"), {});

  const std::set<std::string> dataBefore = ListTree(GetDataFolder());
  // The three that return false have no usable first entry. The other two names are reduced to
  // their last part and extracted inside the private folder, so the junk reaches the engine, which
  // rejects it with an exception.
  struct TCase { const char* Zip; bool Throws; };
  const TCase cases[] = {{"link.zip", false}, {"folder.zip", false}, {"empty.zip", false},
                         {"parent.zip", true}, {"absolute.zip", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Zip);
    if (c.Throws)
      EXPECT_THROW(RestoreDatabase(Temp.File("zips/") + c.Zip, "Kassora-0009.FDB"), EDatabaseError);
    else
      EXPECT_FALSE(RestoreDatabase(Temp.File("zips/") + c.Zip, "Kassora-0009.FDB"));
    EXPECT_EQ(ListTree(GetDataFolder()), dataBefore);
    EXPECT_TRUE(ListTree(Temp.File("tmp")).empty());
    EXPECT_FALSE(fs::exists(Temp.File("x")));
    EXPECT_FALSE(fs::exists(Temp.File("absolute.fbk")));
  }
  // Neither outcome opens a message box, so telling the user is left to the caller.
  EXPECT_TRUE(Messages.empty());
}

using RestoreNameTest = TIsolatedTest;

TEST_F(RestoreNameTest, TakesTheFirstFreeNumberAfterTheListedFiles) {
  EXPECT_EQ(NewRestoreFileName(3), "Kassora-0004.FDB");
  WriteFile(GetDataFolder() + "/Kassora-0004.FDB", "");
  EXPECT_EQ(NewRestoreFileName(3), "Kassora-0005.FDB");
  // Four digits are a minimum width and not a limit, so the number after 9999 simply takes five.
  EXPECT_EQ(NewRestoreFileName(9999), "Kassora-10000.FDB");
  EXPECT_TRUE(Messages.empty());

  // Every one of the 10001 names from the first tried on is taken.
  for (int n = 1; n <= 10001; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "/Kassora-%.4d.FDB", n);
    WriteFile(GetDataFolder() + name, "");
  }
  // Starting from 0 the tries cover 1 to 10001, all of them taken. Starting from 1, as below, they
  // cover 2 to 10002, and the last one is free.
  EXPECT_EQ(NewRestoreFileName(0), "");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Unable to generate unique filename for restore."});
  EXPECT_EQ(NewRestoreFileName(1), "Kassora-10002.FDB");
}

TEST(GetNewestZipFile, PicksTheLatestZipDirectlyInTheFolder) {
  TTempFolder folder;
  EXPECT_EQ(GetNewestZipFile(folder.File("missing")), "");
  EXPECT_EQ(GetNewestZipFile(folder.Path().string()), "");
  const auto now = fs::file_time_type::clock::now();
  // The numbers are ages in seconds. The text file and the zip in the subfolder are newer than
  // b.ZIP, so either would win if the extension or the folder level were ignored.
  const std::pair<const char*, int> files[] = {{"a.zip", -20}, {"b.ZIP", -10}, {"c.txt", 0}, {"sub/d.zip", 0}};
  for (const auto& [name, age] : files) {
    fs::create_directories(fs::path(folder.File(name)).parent_path());
    WriteFile(folder.File(name), "x");
    fs::last_write_time(folder.File(name), now + std::chrono::seconds(age));
  }
  EXPECT_EQ(GetNewestZipFile(folder.Path().string()), folder.File("b.ZIP"));
  TScopedTurkishLocale turkish;
  if (turkish.Available()) {
    EXPECT_EQ(GetNewestZipFile(folder.Path().string()), folder.File("b.ZIP")) << "Turkish locale";
  }
}

}  // namespace
