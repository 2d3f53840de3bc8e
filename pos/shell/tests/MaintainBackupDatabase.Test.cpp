/*
 * Checks how the list of backup folders is kept in one registry row and how a backup run reports
 * on it. Most tests work on TMaintainBackupDatabaseController against a test database, with a
 * second controller loading the row again to tell what was stored from what is only in memory. The
 * summary test replaces the backup itself with a lambda that returns chosen results. The last test
 * goes through the real window and looks for the archive on disk.
 */
#include "MaintainBackupDatabase.Controller.h"
#include "MaintainBackupDatabase.fm.h"
#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <AppSession.h>
#include <PosRegistry.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>
#include <fstream>

namespace {

class BackupFoldersTest : public TWindowsDbTest {
protected:
  struct TStored { std::string Data; int RowVer; int Type; };
  // Reads the row with plain SQL, past the controller, so the stored text and its version can be
  // checked on their own. A null blob comes back as an empty string.
  TStored Stored() {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT RDATA, ROWVER, RTYPE FROM POS_REGISTRY WHERE RNAME = 'backup.FolderPath'");
    q.Open();
    EXPECT_FALSE(q.Eof());
    return {q.FieldByName("RDATA").IsNull() ? "" : q.FieldByName("RDATA").AsBlob(), q.FieldByName("ROWVER").AsInteger(),
            q.FieldByName("RTYPE").AsInteger()};
  }
  // The folder is really created, because AddFolder refuses a path that does not exist.
  std::string Folder(const std::string& name) {
    const std::string path = Temp.File(name);
    std::filesystem::create_directories(path);
    return path;
  }
  // Builds one list entry in exactly the key order and spacing of the stored text, since the first
  // test compares the whole string. The path is not escaped, so it must not contain quotes or
  // backslashes.
  static std::string Entry(const std::string& path, bool selected, bool isDefault) {
    return std::string("{\"Path\":\"") + path + "\",\"IsSelected\":" + (selected ? "true" : "false") +
           ",\"IsDefault\":" + (isDefault ? "true" : "false") + "}";
  }
};

TEST_F(BackupFoldersTest, FirstOpeningStoresTheDefaultFolderAndAMovedDefaultIsReplaced) {
  TMaintainBackupDatabaseController c;
  c.Load();
  const std::string def = GetBackupFolder();
  // The first load adds the default folder unticked and saves it at once, giving the row version
  // 1.
  EXPECT_EQ(c.Paths(), (std::vector<TBackupPath>{{def, false, true}}));
  EXPECT_EQ(c.HeaderText(), "CONFIGURED BACKUP FOLDER PATHS (1)");
  TStored s = Stored();
  EXPECT_EQ(s.Data, "[" + Entry(def, false, true) + "]");
  EXPECT_EQ(s.RowVer, 1);
  EXPECT_EQ(s.Type, 10);

  struct TCase { const char* Name; std::string Data; std::vector<TBackupPath> Want; };
  const std::string other = Folder("other");
  // A stored default that points elsewhere is dropped even when ticked, and the current default is
  // added at the end, unticked. Other folders keep their place and tick. Text that cannot be used
  // as a list counts as an empty one.
  const TCase cases[] = {
      {"default of an old data folder", "[" + Entry("/old/data/Backup", true, true) + "," + Entry(other, true, false) + "]",
       {{other, true, false}, {def, false, true}}},
      {"malformed JSON", "[{\"Path\":", {{def, false, true}}},
      {"not an array; objects without a path skipped", "{\"Path\":\"x\"}", {{def, false, true}}},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    UpsertRegistryBlob("backup.FolderPath", k.Data);
    // Taken after the upsert, which may itself raise the version. Load then has to write exactly
    // once.
    const int before = Stored().RowVer;
    TMaintainBackupDatabaseController again;
    again.Load();
    EXPECT_EQ(again.Paths(), k.Want);
    EXPECT_EQ(Stored().RowVer, before + 1);
  }
  // With the default present nothing is written.
  const int before = Stored().RowVer;
  TMaintainBackupDatabaseController plain;
  plain.Load();
  EXPECT_EQ(Stored().RowVer, before);
}

TEST_F(BackupFoldersTest, AddRemoveAndTicks) {
  TMaintainBackupDatabaseController c;
  c.Load();
  const std::string usb = Folder("usb");
  struct TCase { const char* Name; std::string Text; bool WantClear; const char* Message; size_t WantCount; };
  // The rows share one controller, so the counts build up: the default alone gives 1, the usb
  // folder makes 2, and the duplicate leaves it at 2. A duplicate is still reported as success,
  // without a message, so the caller clears its box.
  const TCase cases[] = {
      {"blank", "   ", false, "Please enter a path.", 1},
      {"missing folder", Temp.File("nowhere"), false, "The specified directory does not exist. Please enter a valid path.", 1},
      {"new folder, trimmed", " " + usb + " ", true, nullptr, 2},
      {"already listed in other letter case", usb.substr(0, usb.size() - 3) + "USB", true, nullptr, 2},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    Messages.clear();
    // Where file names are case sensitive, the upper-case folder would otherwise be missing and be
    // refused for that reason. Creating it leaves the duplicate check as the only thing tested.
    if (k.Name == std::string("already listed in other letter case")) std::filesystem::create_directories(k.Text);
    EXPECT_EQ(c.AddFolder(k.Text), k.WantClear);
    EXPECT_EQ(Texts(), k.Message ? std::vector<std::string>{k.Message} : std::vector<std::string>{});
    EXPECT_EQ(c.Paths().size(), k.WantCount);
  }
  // The spelling that was added first stays in the list.
  EXPECT_EQ(c.Paths()[1].Path, usb);

  // Ticks live in memory until the next save.
  c.ToggleSelected(1);
  EXPECT_TRUE(c.Paths()[1].IsSelected);
  {
    TMaintainBackupDatabaseController reread;
    reread.Load();
    EXPECT_FALSE(reread.Paths()[1].IsSelected);
  }

  Messages.clear();
  // Index 0 is the default folder, which is refused before any question is asked.
  EXPECT_FALSE(c.RemoveFolder(0));
  EXPECT_EQ(Texts(), std::vector<std::string>{"The default backup folder path cannot be removed."});
  Messages.clear();
  Answer = mrNo;
  EXPECT_FALSE(c.RemoveFolder(1));
  EXPECT_EQ(Texts(), std::vector<std::string>{"Remove path \"" + usb + "\"?"});
  Answer = mrYes;
  EXPECT_TRUE(c.RemoveFolder(1));
  // Unlike a tick, a removal is saved straight away, so a new controller no longer sees the
  // folder.
  TMaintainBackupDatabaseController reread;
  reread.Load();
  EXPECT_EQ(reread.Paths().size(), 1u);
}

TEST_F(BackupFoldersTest, BackupSummaries) {
  struct TCase { const char* Name; std::vector<bool> Results; const char* Want; TMsgDlgType Type; };
  const TCase cases[] = {
      {"all fine", {true, true}, "Database backup successfully to 2 location(s).", mtInformation},
      {"all failed", {false, false}, "Backup failed for all selected paths.", mtError},
      {"one failed", {true, false}, "Backup completed: 1 successful, 1 failed\r\nFailed paths:\r\n#2\r\n", mtWarning},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    std::vector<std::string> tried;
    // Stands in for the backup of one folder and answers by order of call. The path is pushed
    // first, so the first call reads Results[0]. Results needs an entry for each ticked folder.
    TMaintainBackupDatabaseController c([&](const std::string& folder) {
      tried.push_back(folder);
      return k.Results[tried.size() - 1];
    });
    // The cases share one registry row, so from the second case on Load already brings a and b,
    // and adding them again changes nothing. They come back unticked because the ticks of the case
    // before were not saved, which the first Backup call below relies on.
    c.Load();
    const std::string second = Folder("b");
    c.AddFolder(Folder("a"));
    c.AddFolder(second);
    Messages.clear();
    EXPECT_FALSE(c.Backup());
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please select at least one backup path."});
    c.ToggleSelected(1);
    c.ToggleSelected(2);
    Messages.clear();
    // True means that a run took place, not that it worked: it is also expected when both folders
    // fail.
    EXPECT_TRUE(c.Backup());
    // The default folder at index 0 was not ticked and must not be tried.
    EXPECT_EQ(tried, (std::vector<std::string>{Temp.File("a"), second}));
    std::string want = k.Want;
    // The second folder's path is known only at run time, so the table holds "#2" in its place.
    if (const auto at = want.find("#2"); at != std::string::npos) want.replace(at, 2, second);
    ASSERT_EQ(Texts(), std::vector<std::string>{want});
    EXPECT_EQ(Messages[0].Type, k.Type);
  }
}

// No backup lambda is passed here, so clicking the button makes a real archive of the test
// database.
TEST_F(BackupFoldersTest, WindowBacksUpIntoTickedFoldersAndReportsTheOneThatFailed) {
  TestApp();
  TAppSession::DBPath = GetDefaultDatabasePath();
  const std::string good = Folder("good");
  std::ofstream(Temp.File("drive")) << "not a folder";
  const std::string gone = Temp.File("drive") + "/Backup";  // cannot be created, like a removed drive
  // A folder that no longer exists cannot be added, so it comes from the stored list.
  UpsertRegistryBlob("backup.FolderPath", "[" + Entry(GetBackupFolder(), false, true) + "," + Entry(good, true, false) +
                                              "," + Entry(gone, true, false) + "]");
  // Built after the row is written, so that the window finds all three folders when it loads.
  TfrmMaintainBackupDatabase reopened(nullptr);
  reopened.show();
  EXPECT_EQ(reopened.lblHeader->text(), "CONFIGURED BACKUP FOLDER PATHS (3)");
  // Has to stop the test on failure, because item() gives null for a row that is not there.
  ASSERT_EQ(reopened.grPaths->rowCount(), 3);
  EXPECT_EQ(reopened.grPaths->item(2, TfrmMaintainBackupDatabase::colPath)->text().toStdString(), gone);
  Messages.clear();
  reopened.btnBackup->click();
  // The folder that cannot be created is reported by itself first, then again in the summary. The
  // good folder is still backed up.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Failed to create backup folder: " + gone,
                                               "Backup completed: 1 successful, 1 failed\r\nFailed paths:\r\n" + gone + "\r\n"}));
  // One failed folder does not keep the window from closing with mrOk.
  EXPECT_EQ(reopened.result(), mrOk);
  int archives = 0;
  for (const auto& entry : std::filesystem::directory_iterator(good)) archives += entry.path().extension() == ".zip";
  EXPECT_EQ(archives, 1);
  // The connection has to be usable again once the backup is over.
  EXPECT_TRUE(GetConnection().Connected());
}

}  // namespace
