/*
 * Tests the version check of a database and the upgrade behind it. CheckDatabaseVersion compares
 * the number stored in POS_REGISTRY with the program's own, asks the user when it is lower and
 * throws when it is higher. UpgradeDatabase takes a backup first and then runs upgrade scripts
 * until the target version is reached, reporting through message boxes that the fixture records.
 * The tests read Firebird's system tables as well as the number, since a raised number alone would
 * not prove that the schema changed.
 */
#include "DatabaseUpgrade.h"

#include "AppInfo.h"
#include "DbQuery.h"

#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace {

namespace fs = std::filesystem;

// SetStoredVersion changes just the recorded number. MakeVersion1 takes the schema back too, which
// is needed wherever the real scripts are to run from version 1.
class UpgradeTest : public TDatabaseTest {
protected:
  // A database as version 1 of the program left it: no serial-number index, a posting status of
  // ten digits at most, session document counts as SMALLINT.
  void MakeVersion1() {
    GetConnection().ExecSQL("DROP INDEX IDX_SALES_ITEMS_SERIALNO");
    // Firebird does not let a column be altered to a shorter or narrower type, so it is dropped
    // and added again. Its contents are lost on the way.
    GetConnection().ExecSQL("ALTER TABLE CTR_LOG DROP POSTSTATUS");
    GetConnection().ExecSQL("ALTER TABLE CTR_LOG ADD POSTSTATUS VARCHAR(10)");
    for (const char* column : {"COUNTBILL", "COUNTVOID", "COUNTCN"}) {
      GetConnection().ExecSQL(std::string("ALTER TABLE CTR_LOG DROP ") + column);
      GetConnection().ExecSQL(std::string("ALTER TABLE CTR_LOG ADD ") + column + " SMALLINT");
    }
    SetStoredVersion("1");
  }
  // The number of CTR_LOG count columns of type INTEGER (Firebird's field type 8).
  int IntegerCountColumns() {
    // RDB$RELATION_FIELDS lists the columns, but their types are kept in RDB$FIELDS, reached
    // through RDB$FIELD_SOURCE. The result is 0 for version 1 and 3 once all the columns are
    // widened.
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT COUNT(*) AS N FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
             "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'CTR_LOG' "
             "AND R.RDB$FIELD_NAME IN ('COUNTBILL', 'COUNTVOID', 'COUNTCN') AND F.RDB$FIELD_TYPE = 8");
    q.Open();
    return int(q.FieldByName("N").AsInt64());
  }
  int PostStatusLength() {
    TDbQuery q(GetConnection());
    // This length is in characters and not bytes, so it equals the declared VARCHAR size whatever
    // the character set.
    q.SetSQL("SELECT F.RDB$CHARACTER_LENGTH AS N FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F "
             "ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE WHERE R.RDB$RELATION_NAME = 'CTR_LOG' "
             "AND R.RDB$FIELD_NAME = 'POSTSTATUS'");
    q.Open();
    return int(q.FieldByName("N").AsInt64());
  }
  void SetStoredVersion(const std::string& version) {
    TDbQuery q(GetConnection());
    // An UPDATE adds no row, so this has no effect once the db.version entry has been deleted. The
    // parameter carries odd texts such as a leading blank unchanged.
    q.SetSQL("UPDATE POS_REGISTRY SET RVALUE = :V WHERE RNAME = 'db.version'");
    q.ParamByName("V").SetString(version);
    q.ExecSQL();
  }
  bool HasSerialIndex() {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT COUNT(*) AS N FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IDX_SALES_ITEMS_SERIALNO'");
    q.Open();
    return q.FieldByName("N").AsInt64() == 1;
  }
  // Iterating over a missing folder would throw, so a folder that was never made counts as no
  // backups.
  std::size_t BackupCount() { return fs::exists(GetBackupFolder()) ? ListTree(GetBackupFolder()).size() : 0; }
};

// The whole text is compared, with both version numbers in it, so raising the program's version
// means changing this too.
const char* const Question =
    "This application requires database version 4.\r\nThe current database version is 1.\r\n\r\nDo you want to "
    "upgrade the database to version 4?\r\nWarning: Once upgraded, this database cannot be used for software with "
    "database version lesser than 4.";

TEST_F(UpgradeTest, ANewDatabaseHasTheProgramsVersion) {
  EXPECT_EQ(GetProgramDBVersion(), 4);
  EXPECT_EQ(GetDatabaseVersion(), 4);
  EXPECT_EQ(IntegerCountColumns(), 3);
  EXPECT_TRUE(CheckDatabaseVersion());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(UpgradeTest, VersionOneIsUpgradedAfterABackupWhenTheUserAgrees) {
  MakeVersion1();
  Answer = mrYes;
  EXPECT_TRUE(CheckDatabaseVersion());
  // The way from 1 to 4 ends in one success message that names the final version, and one backup
  // serves the whole upgrade.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{Question, "Upgrade version 4 successfully!"}));
  EXPECT_EQ(Messages.at(0).Type, mtWarning);
  EXPECT_EQ(Messages.at(0).Buttons, unsigned(mbYes | mbNo));
  EXPECT_EQ(Messages.at(1).Type, mtInformation);
  EXPECT_EQ(GetDatabaseVersion(), 4);
  EXPECT_TRUE(HasSerialIndex());
  EXPECT_EQ(PostStatusLength(), 1000);
  EXPECT_EQ(IntegerCountColumns(), 3);
  EXPECT_EQ(BackupCount(), 1u);
}

TEST_F(UpgradeTest, DecliningLeavesTheDatabaseAsItWas) {
  MakeVersion1();
  Answer = mrNo;
  EXPECT_FALSE(CheckDatabaseVersion());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Question});
  EXPECT_EQ(GetDatabaseVersion(), 1);
  EXPECT_FALSE(HasSerialIndex());
  EXPECT_EQ(PostStatusLength(), 10);
  EXPECT_EQ(IntegerCountColumns(), 0);
  // The backup comes after the answer, so declining must not leave one behind.
  EXPECT_EQ(BackupCount(), 0u);
}

TEST_F(UpgradeTest, ANewerDatabaseIsRefused) {
  SetStoredVersion("5");
  try {
    CheckDatabaseVersion();
    FAIL() << "no error";
  } catch (const EDatabaseVersionError& e) {
    EXPECT_STREQ(e.what(), "Current database version 5 is not compatible with Kassora (software version 4 is lower "
                           "than database version 5).\r\nPlease contact our customer support.");
  }
  // The exception is the only report here; no question is put to the user.
  EXPECT_TRUE(Messages.empty());
}

TEST_F(UpgradeTest, StoredVersionsThatAreNoNumberCountAsZero) {
  // The whole text has to be a number: a lenient parse would read 2 from both "2a" and " 2".
  for (const char* text : {"", "x", "2a", " 2"}) {
    SCOPED_TRACE(text);
    SetStoredVersion(text);
    EXPECT_EQ(GetDatabaseVersion(), 0);
  }
  GetConnection().ExecSQL("DELETE FROM POS_REGISTRY WHERE RNAME = 'db.version'");
  EXPECT_EQ(GetDatabaseVersion(), 0);
}

TEST_F(UpgradeTest, FailuresStopTheUpgradeWithTheirReason) {
  struct TCase {
    const char* Name;
    const char* StoredVersion;
    TUpgradeScriptSource Scripts;  // empty: the program's own
    std::string Want;
    int VersionAfter;
  };
  // Stored version 0 calls for script 1, which the program does not carry. The second script runs
  // without error but leaves the number at 1, which has to stop the upgrade.
  const TCase cases[] = {
      {"no script 1", "0", nullptr, "Failed to upgrade: Resource 1 of type VENDRA_SCRIPT not found.", 0},
      {"script leaves the version", "1",
       [](int) { return std::string("UPDATE POS_REGISTRY SET ROWVER = ROWVER WHERE RNAME = 'db.version';"); },
       "Failed to upgrade: The upgrade script of version 2 did not raise the database version.", 1},
      {"failing statement keeps what ran before", "1",
       [](int) {
         // The middle statement names a table that does not exist, so the last one, which would
         // raise the version, is not reached.
         return std::string("UPDATE POS_REGISTRY SET RVALUE = '5' WHERE RNAME = 'usb.enable';\n"
                            "CREATE INDEX IDX_X ON NO_SUCH_TABLE (A);\n"
                            "UPDATE POS_REGISTRY SET RVALUE = '2' WHERE RNAME = 'db.version';");
       },
       "Failed to upgrade: ", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    SetStoredVersion(c.StoredVersion);
    if (c.Scripts)
      UpgradeDatabase(c.Scripts, 2);
    else
      UpgradeDatabase();
    ASSERT_EQ(Messages.size(), 1u);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The third case needs it because the engine's own text follows.
    EXPECT_EQ(Messages[0].Text.rfind(c.Want, 0), 0u) << Messages[0].Text;
    EXPECT_EQ(Messages[0].Type, mtError);
    EXPECT_EQ(GetDatabaseVersion(), c.VersionAfter);
  }
  TDbQuery q(GetConnection());
  q.SetSQL("SELECT RVALUE FROM POS_REGISTRY WHERE RNAME = 'usb.enable'");
  q.Open();
  // The value set by the third case's first statement is still there: a failing script is not
  // rolled back as a whole.
  EXPECT_EQ(q.FieldByName("RVALUE").AsString(), "5");
}

TEST_F(UpgradeTest, NoUpgradeWithoutABackup) {
  MakeVersion1();
  fs::create_directories(GetDataFolder());
  WriteFile(GetBackupFolder(), "a file where the backup folder should be");
  // Called directly, without CheckDatabaseVersion, so no question comes first. The backup reports
  // its own failure and the upgrade then adds that it stops.
  UpgradeDatabase();
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"Failed to create backup folder: " + GetBackupFolder(),
                                                      "Failed to backup database. Upgrade aborted."}));
  EXPECT_EQ(GetDatabaseVersion(), 1);
}

}  // namespace
