/*
 * Tests how dated sets of tables in the database are found, shown, protected and deleted. The
 * fixture creates empty tables whose names end in a 14-digit GMT stamp, and the configured stamp
 * decides which set is in use. The controller reads both and offers a selection; the tests check
 * its list and texts, then the tables left after a deletion, and last the window on top of it.
 * Message boxes are answered through Answer and read back through Texts.
 */
#include "DBVersion.Controller.h"
#include "DBVersion.fm.h"
#include <TestApp.h>
#include <WindowsTestSupport.h>

#include <AppSession.h>
#include <DBTable.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <ctime>

namespace {

const std::string A = "20240301120000";  // newest complete set
const std::string B = "20240302080000";  // newer but incomplete
const std::string C = "20240201000000";  // older complete set

// Runs with the zone fixed at UTC+08:00 (POSIX form, so no zone database is needed).
class DbVersionTest : public TWindowsDbTest {
protected:
  // POSIX counts zone offsets westward, so "XST-8" means eight hours ahead of UTC. The old value
  // is kept as an optional, so that TearDown can tell an unset variable from an empty one.
  void SetUp() override {
    TWindowsDbTest::SetUp();
    if (const char* old = std::getenv("TZ")) FOldTz = old;
    ::setenv("TZ", "XST-8", 1);
    ::tzset();
    // Two of the tables of each set have names too long for a suffix and are stored short.
    for (const std::string& stamp : {A, C})
      for (const char* table : {"ST_ITEM_", "SY_USER_", "TAX_", "POS_PROMO_ITEMBASED_", "POS_PROMO_SCHEDULE_"})
        Create(TDBTable::StoredName(table + stamp));
    // Two tables are not a complete set, so B must not be listed although its stamp is the newest.
    for (const char* table : {"ST_ITEM_", "TAX_"}) Create(table + B);
    // Names that a pattern "%_<stamp>" would also take: the version is the 14 digits right after "_".
    Create("ARCHIVEX" + C);
    // Here 15 digits follow the underscore, so the last 14 do not start right after it.
    Create("LOG_9" + C);
    TAppSession::DBPath = GetDefaultDatabasePath();
  }
  // The zone belongs to the whole process; left changed, it would shift local times in later
  // tests.
  void TearDown() override {
    if (FOldTz) ::setenv("TZ", FOldTz->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
    TWindowsDbTest::TearDown();
  }
  void Create(const std::string& table) { Exec("CREATE TABLE " + table + " (ID INTEGER)"); }
  // Turns each version into one line, such as the stamp followed by " latest current", so a whole
  // list compares at once.
  std::vector<std::string> Listed(const TDbVersionController& c) {
    std::vector<std::string> rows;
    for (const TDBVersion& v : c.Versions())
      rows.push_back(v.GMTTimestamp + (v.IsLatest ? " latest" : "") + (v.IsCurrentUsed ? " current" : ""));
    return rows;
  }
  std::optional<std::string> FOldTz;
};

TEST_F(DbVersionTest, ListsCompleteSetsAndProtectsLatestAndCurrent) {
  // 12:00:00 GMT plus eight hours gives 20:00:00; a text that is no full stamp gives an empty
  // name.
  EXPECT_EQ(TDbVersionController::DisplayNameOf(A), "2024-03-01 20:00:00");
  EXPECT_EQ(TDbVersionController::DisplayNameOf("2024"), "");

  // Ini is the configured stamp. The set in use is selected at first, or the latest when none is
  // named, so each case starts on a protected version: it can be applied but not deleted.
  struct TCase { const char* Name; std::string Ini; std::vector<std::string> Want; std::string Selected; std::string Status; bool CanDelete; };
  const TCase cases[] = {
      {"older set in use", C, {A + " latest", C + " current"}, C, "Selected version: 2024-02-01 08:00:00 (current use)", false},
      {"no set named", "", {A + " latest", C}, A, "Selected version: 2024-03-01 20:00:00 (latest)", false},
      {"newest in use", A, {A + " latest current", C}, A, "Selected version: 2024-03-01 20:00:00 (latest, current use)", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteConfig("Database", "DBTable_Timestamp", c.Ini);
    TDbVersionController controller;
    controller.GetVersionFromDB(GetDefaultDatabasePath());
    EXPECT_EQ(Listed(controller), c.Want);
    EXPECT_EQ(controller.SelectedVersion(), c.Selected);
    EXPECT_EQ(controller.StatusText(), c.Status);
    EXPECT_EQ(controller.HintText(), "This version is protected and cannot be deleted.");
    EXPECT_EQ(controller.CanDelete(), c.CanDelete);
    EXPECT_TRUE(controller.CanApply());
  }

  // A database file that does not exist gives an empty list and the neutral texts, not an
  // exception.
  TDbVersionController none;
  none.GetVersionFromDB(Temp.File("missing.FDB"));
  EXPECT_TRUE(none.Versions().empty());
  EXPECT_EQ(none.StatusText(), "Choose a version to continue.");
  EXPECT_EQ(none.HintText(), "Latest and currently used versions are protected from deletion.");
  EXPECT_FALSE(none.CanApply());
}

TEST_F(DbVersionTest, DeleteDropsExactlyTheTablesOfThatVersion) {
  WriteConfig("Database", "DBTable_Timestamp", A);
  TDbVersionController controller;
  controller.GetVersionFromDB(GetDefaultDatabasePath());
  // Rows run from newest to oldest, so row 1 is C, neither latest nor in use.
  controller.Select(1);
  ASSERT_EQ(controller.SelectedVersion(), C);
  EXPECT_TRUE(controller.CanDelete());
  EXPECT_EQ(controller.HintText(), "This archived version can be deleted if it is no longer needed.");

  // Answering no must return false after asking exactly once.
  Answer = mrNo;
  EXPECT_FALSE(controller.DeleteVersion());
  EXPECT_EQ(Texts(), std::vector<std::string>{"Are you sure you want to delete this record?"});
  Answer = mrYes;
  EXPECT_TRUE(controller.DeleteVersion());
  EXPECT_EQ(Listed(controller), std::vector<std::string>{A + " latest current"});
  const std::vector<std::string> tables = UserTableNames();
  // The last two are stored short: "POS_PROMO_ITEMBASED_" and the stamp make 34 characters, the
  // stored "POS_PROMO_ITEMB_" form 30.
  for (const std::string& gone : {"ST_ITEM_" + C, "SY_USER_" + C, "TAX_" + C, "POS_PROMO_ITEMB_" + C,
                                  "POS_PROMO_SCHED_" + C})
    EXPECT_EQ(std::count(tables.begin(), tables.end(), gone), 0) << gone;
  // Survivors are the two lookalike names carrying the same stamp, tables of the set in use, and
  // one of the incomplete set.
  for (const std::string& kept : {"ARCHIVEX" + C, "LOG_9" + C, "ST_ITEM_" + A, "TAX_" + B, "POS_PROMO_ITEMB_" + A})
    EXPECT_EQ(std::count(tables.begin(), tables.end(), kept), 1) << kept;
}

TEST_F(DbVersionTest, WindowShowsTheListAndGuardsItsButtons) {
  TestApp();
  WriteConfig("Database", "DBTable_Timestamp", A);
  TfrmDbVersion window(nullptr);
  window.show();
  ASSERT_EQ(window.lbVersions->count(), 2);
  EXPECT_EQ(window.lbVersions->item(0)->text(), "2024-03-01 20:00:00");
  EXPECT_EQ(window.lblDatabase->text(), "Kassora-0001.FDB");
  EXPECT_FALSE(window.btnDelete->isEnabled());
  EXPECT_TRUE(window.btnApply->isEnabled());
  // Moving the selection from the protected row to the archived one must enable deletion and
  // update the status at once.
  window.lbVersions->setCurrentRow(1);
  EXPECT_TRUE(window.btnDelete->isEnabled());
  EXPECT_EQ(window.lblStatus->text(), "Selected version: 2024-02-01 08:00:00");
  // Apply closes the window with mrOk and leaves the choice in the controller, where the caller
  // can read it.
  window.btnApply->click();
  EXPECT_EQ(window.result(), mrOk);
  EXPECT_EQ(window.Controller().SelectedVersion(), C);
}

}  // namespace
