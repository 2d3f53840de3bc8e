/*
 * Tests the database layer against real embedded Firebird files in temporary folders. Most tests
 * share a fixture that creates a new database and closes it afterwards; they check its schema,
 * default rows and file permissions, how values survive storage, and how a second open or a
 * damaged file is reported. Two further tests run in child processes, as they need a process
 * without a connection or with a file-size limit. The connection is shared by the process, so a
 * test that copies the file or reads it with another tool must disconnect first.
 */
#include "dmFirebird.h"

#include "DbError.h"
#include "DbQuery.h"
#include "HelperFunction.h"
#include "dmDatabaseInit.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>

#include "CoreDbTestSupport.h"

using namespace std::chrono;
using ::testing::HasSubstr;

namespace {

// Gathers the first field of each row. A set drops order and duplicates, so a comparison checks
// only which values occur.
std::set<std::string> Column(const std::string& sql) {
  std::set<std::string> values;
  auto q = NewQuery();
  q->SetSQL(sql);
  for (q->Open(); !q->Eof(); q->Next()) values.insert(q->Fields(0).AsString());
  return values;
}

// Reads the first field of the first row without testing for an empty result, so the query has to
// return a row, as COUNT(*) does.
std::int64_t Count(const std::string& sql) {
  auto q = NewQuery();
  q->SetSQL(sql);
  q->Open();
  return q->Fields(0).AsInt64();
}

// The sign belongs to the whole offset: -210 minutes is 3 hours 30 minutes behind UTC and gives
// -03:30, not -04:30 as rounding the hours down would.
TEST(SessionTimeZoneText, IsASignedHoursAndMinutesOffset) {
  struct TCase { int Minutes; const char* Want; };
  const TCase cases[] = {{480, "+08:00"}, {0, "+00:00"}, {330, "+05:30"}, {-180, "-03:00"},
                         {-210, "-03:30"}, {345, "+05:45"}, {-600, "-10:00"}, {840, "+14:00"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Minutes);
    EXPECT_EQ(SessionTimeZoneText(minutes(c.Minutes)), c.Want);
  }
  struct TZoneCase { const char* Zone; const char* Want; };
  // None of these zones has daylight saving time at present, so the expected offset does not
  // depend on the day the test runs.
  const TZoneCase zones[] = {{"Asia/Kuala_Lumpur", "+08:00"}, {"UTC", "+00:00"}, {"Asia/Kolkata", "+05:30"},
                             {"America/Sao_Paulo", "-03:00"}};
  for (const TZoneCase& z : zones) {
    SCOPED_TRACE(z.Zone);
    TScopedTimeZone zone(z.Zone);
    EXPECT_EQ(CurrentSessionTimeZone(), z.Want);
  }
}

TEST(DatabaseAdminPassword, IsASettingWithTheInstalledDefault) {
  EXPECT_EQ(DatabaseAdminPassword(), "masterkey");
  SetDatabaseAdminPassword("other");
  EXPECT_EQ(DatabaseAdminPassword(), "other");
  // The setting lasts as long as the process, so it is put back for the tests that follow.
  SetDatabaseAdminPassword("masterkey");
}

// Runs in a fresh process, so no earlier test has made the shared helper.
TEST(SharedConnectionDeathTest, IsNotInitializedBeforeTheFirstConnect) {
  // This style starts the test program anew for the child instead of only forking it, which is
  // what gives the fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int failures = 0;
        for (auto call : {+[] { GetConnection(); }, +[] { GetDriverLink(); }}) {
          try {
            call();
          } catch (const EDatabaseError& e) {
            // Only the exact message counts. A call that returns normally adds nothing, so the
            // total stays below 2 and the child exits with 1.
            if (std::string(e.what()) == "Database connection not initialized.") ++failures;
          }
        }
        DisconnectDatabase();  // harmless without a helper
        std::exit(failures == 2 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

class DataStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Neither the file nor its folders exist yet, so the connect in each set-up also covers
    // creating them.
    Path = Folder.File("data/DB/Kassora-0001.FDB");
    ConnectDatabase(Path, ctEmbedded);
  }
  // Runs before the members are destroyed, so the database is closed by the time its folder goes
  // away.
  void TearDown() override { DisconnectDatabase(); }

  TTempFolder Folder;
  std::string Path;
};

// Compares whole sets instead of looking for single names, so a new table, index or default row
// has to be entered here as well.
TEST_F(DataStoreTest, ANewDatabaseHoldsExactlyTheSchemaAndTheDefaultRows) {
  ASSERT_TRUE(GetConnection().Connected());
  EXPECT_EQ(GetConnection().Params().SessionTimeZone, CurrentSessionTimeZone());

  const std::set<std::string> tables = {"POS_REGISTRY", "POS_BUTTONS", "PM_METHOD_BINDS", "POS_REPORT", "POS_DOCNO",
                                        "POS_DOCNO_DTL", "SALES", "SALES_ITEMS", "SALES_PAYMENT", "HOLD_BILL",
                                        "CTR_LOG", "CTR_LOG_PAYMENT", "CASH_FLOW", "SY_PROFILE", "AGENT", "SY_USER",
                                        "ST_LOCATION", "POS_TERMINAL"};
  // The system tables pad names with blanks, hence the TRIM.
  EXPECT_EQ(Column("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), tables);

  // Name, table, unique, descending, columns.
  const std::set<std::string> indexes = {
      "IDX_SALES_CTRLOGID SALES 0 0 CTRLOGID",
      "UQ_SALES_DOCNO SALES 1 0 DOCNO",
      "IDX_SALES_DOCDATETIME_DESC SALES 0 1 DOCDATETIME,AUTOKEY",
      "IDX_SALESITEMS_SALESID SALES_ITEMS 0 0 SALESID",
      "IDX_SALES_ITEMS_SERIALNO SALES_ITEMS 0 0 SERIALNUMBER",
      "IDX_SALESPAYMENT_SALESID SALES_PAYMENT 0 0 SALESID",
      "IDX_CTRLOG_OPENAT_DESC CTR_LOG 0 1 OPENAT",
      "IDX_CASHFLOW_CTRLOGID CASH_FLOW 0 0 CTRLOGID",
      "IDX_CTRLOGPAYMENT_CTRLOGID CTR_LOG_PAYMENT 0 0 CTRLOGID",
      "IDX_SALESPAYMENT_PMCODE SALES_PAYMENT 0 0 PMCODE",
      "IDX_CTRLOG_TERMINALID CTR_LOG 0 0 TERMINALID",
      "IDX_CTRLOG_OPENBYID CTR_LOG 0 0 OPENBYID",
      "IDX_CTRLOG_CLOSEBYID CTR_LOG 0 0 CLOSEBYID",
      "IDX_HOLDBILL_SALESID HOLD_BILL 0 0 SALESID",
  };
  // Builds one text per index in the form used above, for example "IDX_SALES_DOCDATETIME_DESC
  // SALES 0 1 DOCDATETIME,AUTOKEY". The inner query sorts the columns by position because their
  // order is part of the index. Flags may be null and then count as 0. Names starting with RDB$
  // are left out, since the engine gives them to the indexes behind primary keys.
  EXPECT_EQ(Column("SELECT TRIM(I.RDB$INDEX_NAME) || ' ' || TRIM(I.RDB$RELATION_NAME) || ' ' ||"
                   " COALESCE(I.RDB$UNIQUE_FLAG, 0) || ' ' || COALESCE(I.RDB$INDEX_TYPE, 0) || ' ' ||"
                   " (SELECT LIST(TRIM(S.RDB$FIELD_NAME), ',') FROM (SELECT RDB$FIELD_NAME FROM RDB$INDEX_SEGMENTS"
                   "   WHERE RDB$INDEX_NAME = I.RDB$INDEX_NAME ORDER BY RDB$FIELD_POSITION) S)"
                   " FROM RDB$INDICES I WHERE COALESCE(I.RDB$SYSTEM_FLAG, 0) = 0"
                   " AND I.RDB$INDEX_NAME NOT STARTING WITH 'RDB$'"),
            indexes);
  // With no foreign keys, the engine accepts item, payment or held-bill rows whose sale does not
  // exist.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"), 0);

  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_REGISTRY"), 25);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_BUTTONS WHERE ISSHOWN"), 17);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_DOCNO WHERE FORMAT IS NULL"), 3);
  struct TRow { const char* Name; const char* Want; };
  // Want joins RTYPE and RVALUE with a bar. "1|" is an empty text and "1|<null>" a missing one, so
  // the two cannot be mistaken for each other.
  const TRow registry[] = {{"db.version", "3|4"}, {"db.version.minor", "3|1"}, {"weight.port", "1|"},
                           {"syncTime", "1|<null>"}, {"weight.checkDigit", "5|True"}, {"cd.rotateSec", "3|5"}};
  auto q = NewQuery();
  q->SetSQL("SELECT RTYPE, RVALUE, RDATA, ROWVER FROM POS_REGISTRY WHERE RNAME = :N");
  for (const TRow& r : registry) {
    SCOPED_TRACE(r.Name);
    q->ParamByName("N").SetString(r.Name);
    q->Open();
    ASSERT_FALSE(q->Eof());
    const std::string value = q->FieldByName("RVALUE").IsNull() ? "<null>" : q->FieldByName("RVALUE").AsString();
    EXPECT_EQ(q->FieldByName("RTYPE").AsString() + "|" + value, r.Want);
    EXPECT_TRUE(q->FieldByName("RDATA").IsNull());
    EXPECT_EQ(q->FieldByName("ROWVER").AsInt64(), 0);
  }
  q->SetSQL("SELECT SEQ, ACTIONNAME, SHORTCUTKEY, BVALUE FROM POS_BUTTONS WHERE \"TYPE\" = 'AB' ORDER BY SEQ");
  q->Open();
  ASSERT_EQ(q->RecordCount(), 9u);
  // Three steps from the first row lead to the fourth button in SEQ order.
  q->Next(), q->Next(), q->Next();
  EXPECT_EQ(q->FieldByName("ACTIONNAME").AsString(), "5%");
  EXPECT_EQ(q->FieldByName("SHORTCUTKEY").AsString(), "F2");
  EXPECT_EQ(q->FieldByName("BVALUE").AsCurrency(), Currency(5));

  struct stat st{};
  ASSERT_EQ(::stat(Path.c_str(), &st), 0);
  // Only the owner may read or write the file, and only the owner may enter its folder, whatever
  // the umask of the process.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(Folder.File("data/DB").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Creation works on a file with this suffix, which must be gone once the database is ready.
  EXPECT_FALSE(std::filesystem::exists(Path + ".creating"));
}

TEST_F(DataStoreTest, TheConnectionTypeOfTheFirstConnectStays) {
  ConnectDatabase(Path, ctServer);  // no server runs here: this only works if embedded is kept
  EXPECT_EQ(GetDriverLink().ConnectionType, ctEmbedded);
  EXPECT_EQ(GetConnection().Params().ConnectionType, ctEmbedded);
  EXPECT_TRUE(GetConnection().Connected());
}

TEST_F(DataStoreTest, ReconnectingOpensTheExistingFileWithoutSeedingAgain) {
  DisconnectDatabase();
  EXPECT_FALSE(GetConnection().Connected());
  ConnectDatabase(Path, ctEmbedded);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_REGISTRY"), 25);
  // The tables are already there, so a second initialisation has to fail. Had the reconnect run
  // it, the connect would have thrown and the row count would not have been reached.
  EXPECT_THAT([] { InitializeDatabase(); }, ::testing::ThrowsMessage<EDatabaseError>(HasSubstr("Failed to create table: ")));
}

TEST_F(DataStoreTest, DocumentNumbersAreUniqueButMayBeNullAndHeldBillKeysMayBeGiven) {
  auto q = NewQuery();
  q->SetSQL("INSERT INTO SALES (DOCNO, \"TYPE\") VALUES (:DOCNO, 'SL')");
  q->ParamByName("DOCNO").SetString("T1-000001");
  q->ExecSQL();
  try {
    // Runs the same statement with the same parameter again, so the unique index has to refuse it
    // and the error has to name that index.
    q->ExecSQL();
    FAIL() << "a second sale with the same document number was stored";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.ConstraintName(), "UQ_SALES_DOCNO");
    EXPECT_THAT(e.what(), HasSubstr("UQ_SALES_DOCNO"));
  }
  // Firebird's unique indexes ignore nulls, so more than one sale may be stored without a number.
  q->ParamByName("DOCNO").Clear();
  q->ExecSQL();
  q->ExecSQL();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM SALES WHERE DOCNO IS NULL"), 2);

  // The key is normally generated, but a value given in the insert must be kept.
  q->SetSQL("INSERT INTO HOLD_BILL (AUTOKEY, SALESID) VALUES (:K, 1)");
  q->ParamByName("K").SetInt64(4711);
  q->ExecSQL();
  EXPECT_EQ(Count("SELECT AUTOKEY FROM HOLD_BILL"), 4711);
}

// Writes a row through the layer and reads it with isql, then does the reverse. Checking against
// an independent tool catches errors that would cancel out if the layer both wrote and read the
// value.
TEST_F(DataStoreTest, RowsTravelBetweenTheLayerAndIsql) {
  TScopedTimeZone zone("Asia/Kuala_Lumpur");
  auto q = NewQuery();
  q->SetSQL("INSERT INTO SALES (DOCNO, DOCDATETIME, \"TYPE\", AMOUNT, ROUNDING, EIVSANDBOX_SYNCED, REMARK)"
            " VALUES (:DOCNO, :AT, 'SL', :AMOUNT, :ROUNDING, :SYNCED, :REMARK)");
  q->ParamByName("DOCNO").SetString("LAYER-1");
  q->ParamByName("AT").SetDateTimeOffset(TDateTimeOffset::FromLocal(MakeDateTime(2024, 3, 1, 9, 30)));
  q->ParamByName("AMOUNT").SetCurrency(Currency::Parse("12.35"));
  q->ParamByName("ROUNDING").SetCurrency(Currency::Parse("-0.05"));
  q->ParamByName("SYNCED").SetBool(true);
  q->ParamByName("REMARK").SetString("Café");
  q->ExecSQL();
  q->SetSQL("INSERT INTO SALES_ITEMS (SALESID, UNITPRICE, QTY, ISCUSTOMPRICE, ISWEIGHTBARCODE, ISTEMPLATE,"
            " TAXINCLUSIVE) VALUES (1, :PRICE, 1.5, FALSE, FALSE, FALSE, TRUE)");
  // The pair is a whole number and its count of decimals: 123456789 with 8 decimals is 1.23456789.
  q->ParamByName("PRICE").SetDecimal({123456789, 8});
  q->ExecSQL();
  DisconnectDatabase();  // the embedded engine opens a file in one process at a time

  const std::string seen = RunIsql(Path,
      "SET LIST ON;\n"
      "SELECT DOCNO, DOCDATETIME, AMOUNT, ROUNDING, EIVSANDBOX_SYNCED, REMARK FROM SALES;\n"
      "SELECT UNITPRICE FROM SALES_ITEMS;\n"
      "INSERT INTO SALES (DOCNO, DOCDATETIME, \"TYPE\", AMOUNT, EIVPRODUCTION_SYNCED, REMARK)"
      " VALUES ('ISQL-1', '2024-03-01 01:30:00', 'RF', -7.10, FALSE, 'Grüße');\n"
      "COMMIT;\n");
  EXPECT_THAT(seen, HasSubstr("LAYER-1"));
  EXPECT_THAT(seen, HasSubstr("2024-03-01 01:30:00"));  // 09:30 in Kuala Lumpur, kept as UTC
  EXPECT_THAT(seen, HasSubstr("12.35"));
  EXPECT_THAT(seen, HasSubstr("-0.05"));
  EXPECT_THAT(seen, HasSubstr("<true>"));
  EXPECT_THAT(seen, HasSubstr("Café"));
  EXPECT_THAT(seen, HasSubstr("1.23456789"));

  ConnectDatabase(Path, ctEmbedded);
  q = NewQuery();
  q->SetSQL("SELECT DOCDATETIME, \"TYPE\", AMOUNT, EIVPRODUCTION_SYNCED, REMARK FROM SALES WHERE DOCNO = 'ISQL-1'");
  q->Open();
  ASSERT_FALSE(q->Eof()) << seen;
  EXPECT_EQ(q->FieldByName("TYPE").AsString(), "RF");
  EXPECT_EQ(q->FieldByName("AMOUNT").AsCurrency(), Currency::Parse("-7.10"));
  EXPECT_FALSE(q->FieldByName("EIVPRODUCTION_SYNCED").AsBoolean());
  // Tells a stored FALSE from a missing value.
  EXPECT_FALSE(q->FieldByName("EIVPRODUCTION_SYNCED").IsNull());
  EXPECT_EQ(q->FieldByName("REMARK").AsString(), "Grüße");
  // The row holds 01:30 UTC, so with an offset of 8 hours the local time is 09:30 on the same day.
  const TDateTimeOffset at = q->FieldByName("DOCDATETIME").AsDateTimeOffset();
  EXPECT_EQ(at.Offset, hours(8));
  EXPECT_EQ(at.Local(), MakeDateTime(2024, 3, 1, 9, 30));
  {
    // The zone is applied when the field is read, not when the query is opened: the same open row
    // now gives 01:30 - 3 hours = 22:30 on the day before, which is 29 February in the leap year
    // 2024.
    TScopedTimeZone saoPaulo("America/Sao_Paulo");
    const TDateTimeOffset there = q->FieldByName("DOCDATETIME").AsDateTimeOffset();
    EXPECT_EQ(there.Offset, hours(-3));
    EXPECT_EQ(there.Local(), MakeDateTime(2024, 2, 29, 22, 30));
  }
}

// A disk that fills up in the middle of the creation: neither the database nor its temporary file
// may stay behind. Runs in a child process whose file-size limit makes the engine's writes fail.
int CreateUnderAFileSizeLimit(const std::string& path) {
  // Going over the limit raises this signal, which would end the process by default. When it is
  // ignored, the write returns an error that the engine can report.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  // Lowers the hard limit too, which an ordinary process cannot raise again, so this must not run
  // in the main test process. The value is 1,638,400 bytes.
  limit.rlim_cur = limit.rlim_max = 1600 * 1024;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  bool failed = false;
  try {
    ConnectDatabase(path, ctEmbedded);
  } catch (const std::exception& e) {
    std::cerr << "creation failed: " << e.what() << "\n";
    failed = true;
  }
  const bool leftovers = std::filesystem::exists(path) || std::filesystem::exists(path + ".creating");
  // Success needs both an exception and no remaining file. A creation that fits below the limit
  // also gives 1.
  return failed && !leftovers ? 0 : 1;
}

TEST_F(DataStoreTest, ASecondOpenOfTheSameFileIsRefusedUntilTheFirstCloses) {
  // Another copy of the program: a helper of its own, reaching the file by a second path.
  const std::string alias = Folder.File("alias.fdb");
  // The link gives the same file a different name, so the refusal cannot come from comparing
  // paths.
  std::filesystem::create_symlink(Path, alias);
  TFirebirdHelper second(ctEmbedded);
  try {
    second.Connect(alias);
    ADD_FAILURE() << "the second open was let through";
  } catch (const EDatabaseInUse& e) {
    EXPECT_EQ(std::string(e.what()), "Kassora is already running on this database:\n" + alias);
  }
  EXPECT_NO_THROW(GetConnection().ExecSQL("SELECT 1 FROM RDB$DATABASE"));  // the first works on

  // Ownership changes hands in order: the first helper lets go, the second opens and closes, and
  // only then can the first connect again.
  DisconnectDatabase();
  EXPECT_NO_THROW(second.Connect(alias));
  second.Disconnect();
  EXPECT_NO_THROW(ConnectDatabase(Path, ctEmbedded));
}

TEST_F(DataStoreTest, ADamagedFileIsNamedWithItsCauseInPlainWords) {
  DisconnectDatabase();
  struct TCase {
    const char* Name;
    std::function<void(const std::string&)> Damage;
    const char* Cause;
  };
  // Returns a function that overwrites bytes in place. Opening for input as well as output
  // matters, since output alone would empty the file first.
  const auto overwrite = [](std::streamoff at, const std::string& bytes) {
    return [at, bytes](const std::string& file) {
      std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
      out.seekp(at);
      out.write(bytes.data(), std::streamsize(bytes.size()));
    };
  };
  // The cases separate the causes: 1000 bytes and 0 bytes are too short, wrong bytes at offset 0
  // spoil the beginning, and offset 16 leaves the first 16 bytes intact so that the version is
  // reported instead. The last file is long enough, at 100,000 bytes, to fail by its content.
  const TCase cases[] = {
      {"truncated", [](const std::string& f) { std::filesystem::resize_file(f, 1000); },
       "the file is shorter than a database, cut off or empty"},
      {"empty", [](const std::string& f) { std::filesystem::resize_file(f, 0); },
       "the file is shorter than a database, cut off or empty"},
      {"page type changed", overwrite(0, "\xde\xad\xbe\xef\xde\xad\xbe\xef"),
       "the file is not a database, or its beginning is damaged"},
      {"version changed", overwrite(16, "XXXXXXXX"),
       "the file is damaged, or was made by another version of the database engine"},
      {"random bytes", [](const std::string& f) { std::ofstream(f, std::ios::binary) << std::string(100000, '\x5a'); },
       "the file is not a database, or its beginning is damaged"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = Folder.File(std::string(c.Name) + ".fdb");
    // Each case damages a copy of its own, made while the database is closed, so the original can
    // still be opened at the end.
    std::filesystem::copy_file(Path, file);
    c.Damage(file);
    try {
      ConnectDatabase(file, ctEmbedded);
      ADD_FAILURE() << "opened";
    } catch (const EDatabaseError& e) {
      EXPECT_EQ(CannotOpenDatabaseText(file, e), "The database \"" + file + "\" cannot be opened: " + c.Cause + ".");
    }
  }
  EXPECT_NO_THROW(ConnectDatabase(Path, ctEmbedded));
}

// The parent checks two things: exit code 0, which stands for a failed creation without leftovers,
// and the text "creation failed" on the error stream.
TEST(DataStoreCreationDeathTest, AFailedCreationLeavesNoFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TTempFolder folder;
  const std::string path = folder.File("DB/Kassora-0001.FDB");
  // The child runs this body again and leaves through std::exit, past the folder's destructor.
  EXPECT_EXIT(
      {
        const int code = CreateUnderAFileSizeLimit(path);
        std::filesystem::remove_all(folder.Path());
        std::exit(code);
      },
      ::testing::ExitedWithCode(0), "creation failed");
}

}  // namespace
