#include <ImportDatabase.h>

#include <AppConfig.h>
#include <AppSession.h>
#include <DBTable.h>
#include <DataSetStorage.h>
#include <DefaultTemplates.h>
#include <PosRegistry.h>
#include <ReportTypes.h>
#include <TimeHelpers.h>
#include <WindowsTestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* Stamp = "20260101093000";

const char* const Schema = R"(-- a small shop
CREATE TABLE POS_TERMINAL (CODE VARCHAR(20) NOT NULL, DESCRIPTION VARCHAR(100));
CREATE TABLE ST_ITEM (
  CODE VARCHAR(30) NOT NULL,
  DESCRIPTION VARCHAR(100),
  REMARK1 VARCHAR(100),
  REMARK2 VARCHAR(100),
  PRICE NUMERIC(18,4),
  UPDATED TIMESTAMP WITH TIME ZONE
);
CREATE INDEX IX_ITEM ON ST_ITEM (CODE);
CREATE TABLE ST_ITEM_UOM (CODE VARCHAR(30), UOM VARCHAR(10), RATE NUMERIC(18,4), REFPRICE NUMERIC(18,4));
CREATE TABLE ST_ITEM_BARCODE (CODE VARCHAR(30), UOM VARCHAR(10), BARCODE VARCHAR(40));
CREATE TABLE POS_PROMO_ITEMBASED (CODE VARCHAR(20), QTY INTEGER);
CREATE INDEX IPOS_PROMO_ITEMBASED ON POS_PROMO_ITEMBASED (CODE);
)";

const std::map<std::string, std::string> Data = {
    {"POS_TERMINAL", "CODE,DESCRIPTION\nT1,Front till\n"},
    {"ST_ITEM", "CODE,DESCRIPTION,REMARK1,PRICE,UPDATED\nA1,Apples,\\N,3.5000,2026-01-01 08:00:00\n"
                "B2,\"Bread, brown\",fresh,2.2500,\\N\nW3,Cheese by weight,,12.9900,2026-01-01 09:15:30\n"},
    {"ST_ITEM_UOM", "CODE,UOM,RATE,REFPRICE\nA1,KG,1,3.5\nW3,KG,1,12.99\n"},
    {"ST_ITEM_BARCODE", "CODE,UOM,BARCODE\nA1,KG,2100001\nW3,KG,2100003\n"},
    {"POS_PROMO_ITEMBASED", "CODE,QTY\n"},
};

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class ImportDatabaseTest : public TWindowsDbTest {
protected:
  void SetUp() override {
    TWindowsDbTest::SetUp();
    SetImportStatusHook([this](const std::string& details) { Statuses.push_back(details); });
    PendingSyncTime = {};
    PendingAccessToken.clear();
  }
  void TearDown() override {
    SetImportStatusHook(nullptr);
    TWindowsDbTest::TearDown();
  }

  // A source folder for the package tool with the shop above and any extra files.
  std::string Source(const std::map<std::string, std::string>& extra = {}) {
    const fs::path source = Temp.Path() / ("source" + std::to_string(++Sources));
    fs::create_directories(source / "data");
    std::ofstream(source / "schema.sql") << Schema;
    for (const auto& [table, csv] : Data) std::ofstream(source / "data" / (table + ".csv")) << csv;
    for (const auto& [name, text] : extra) {
      fs::create_directories((source / name).parent_path());
      std::ofstream(source / name) << text;
    }
    return source.string();
  }
  std::string Pack(const std::string& source, const std::string& stamp = Stamp, const std::string& more = "") {
    return Trimmed(ShellOutput("/usr/bin/python3 " + ShellQuote(std::string(KASSORA_SOURCE_DIR) + "/tools/make-data-package") +
                               " --source " + ShellQuote(source) + " --out " + ShellQuote(Temp.File("out")) +
                               " --version 1.0.0 --stamp " + ShellQuote(stamp) + " " + more));
  }
  // An archive written by Python's zipfile (see package_zip.py).
  std::string Zip(const std::string& name, const std::string& arguments) {
    const std::string out = Temp.File(name);
    ShellOutput("/usr/bin/python3 " + ShellQuote(std::string(KASSORA_SOURCE_DIR) + "/pos/settings/tests/package_zip.py") +
                " " + ShellQuote(out) + " " + arguments);
    return out;
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(Temp.File(name), std::ios::binary) << bytes;
    return Temp.File(name);
  }
  static int Count(const std::string& sql) {
    TDbQuery query(GetConnection());
    query.SetSQL(sql);
    query.Open();
    return query.Fields(0).AsInteger();
  }
  static bool TableExists(const std::string& name) {
    return Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + name + "'") == 1;
  }
  static std::string Status(int created, int inserted, int files, int errors, int recreated, int purged) {
    TImportStatistics s;
    s.TablesCreated = created;
    s.RecordsInserted = inserted;
    s.FilesProcessed = files;
    s.Errors = errors;
    s.TablesRecreated = recreated;
    s.TablesPurged = purged;
    return ImportStatisticsText(s);
  }
  bool ImportFolderEmpty() const {
    const fs::path folder = fs::path(SyncTempFolder()) / "Kassora_Import";
    return !fs::exists(folder) || fs::is_empty(folder);
  }

  std::vector<std::string> Statuses;
  int Sources = 0;
};

TEST_F(ImportDatabaseTest, ImportsANewSetAndSwitchesToIt) {
  const fs::path scaleFolder = Temp.Path() / "scale";
  fs::create_directories(scaleFolder);
  UpsertRegistryValue("weight.enable", "True", rtText);
  UpsertRegistryValue("weight.prefix", "21", rtText);
  UpsertRegistryValue("weight.exportFolder", scaleFolder.string(), rtText);
  const TDateTime syncTime = MakeDateTime(2026, 1, 1, 17, 30, 0);
  PendingSyncTime = syncTime;
  PendingAccessToken = "eyJhbGciOiJIUzI1NiJ9.token";

  const std::string package = Pack(Source());
  ASSERT_TRUE(fs::exists(package)) << package;
  ImportDataPackage(package);

  EXPECT_EQ(Texts(), std::vector<std::string>{});
  ASSERT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(Statuses[0], "Tables created  : 5\r\nRecords inserted: 8\r\nFiles processed : 6\r\nErrors          : 0\r\n"
                         "Tables recreated: 0\r\nTables purged   : 0");
  EXPECT_TRUE(TableExists(std::string("ST_ITEM_") + Stamp));
  EXPECT_TRUE(TableExists(std::string("POS_PROMO_ITEMB_") + Stamp));
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('IX_ITEM_") + Stamp +
                  "', 'IPOS_PROMO_ITEMB_" + Stamp + "')"), 2);
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp), 3);
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp +
                  " WHERE CODE = 'B2' AND DESCRIPTION = 'Bread, brown' AND PRICE = 2.25 AND UPDATED IS NULL"), 1);
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp + " WHERE CODE = 'A1' AND REMARK1 IS NULL"), 1);
  {
    TDbQuery query(GetConnection());
    query.SetSQL(std::string("SELECT UPDATED FROM ST_ITEM_") + Stamp + " WHERE CODE = 'A1'");
    query.Open();
    EXPECT_EQ(query.Fields(0).AsDateTimeOffset(), TDateTimeOffset::FromLocal(MakeDateTime(2026, 1, 1, 8, 0, 0)));
  }

  // The switch, the synchronised values and the scale file.
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), Stamp);
  EXPECT_EQ(TDBTable::ST_ITEM, std::string("ST_ITEM_") + Stamp);
  EXPECT_EQ(TDBTable::POS_PROMO_ITEMBASED, std::string("POS_PROMO_ITEMB_") + Stamp);
  EXPECT_EQ(GetRegistryValue("syncTime"), FormatHTTPDate(syncTime));
  EXPECT_EQ(PendingSyncTime, TDateTime{});
  EXPECT_NE(GetRegistryBytes("accessToken"), "eyJhbGciOiJIUzI1NiJ9.token");
  EXPECT_EQ(GetRegistryData("accessToken"), "eyJhbGciOiJIUzI1NiJ9.token");
  EXPECT_TRUE(PendingAccessToken.empty());
  EXPECT_FALSE(fs::is_empty(scaleFolder));
  EXPECT_TRUE(ImportFolderEmpty());

  // The same package again: its tables are dropped and made anew; without a sync time the stored
  // one stays.
  ImportDataPackage(package);
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  ASSERT_EQ(Statuses.size(), 2u);
  EXPECT_EQ(Statuses[1], Status(5, 8, 6, 0, 5, 0));
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp), 3);
  EXPECT_EQ(GetRegistryValue("syncTime"), FormatHTTPDate(syncTime));
}

TEST_F(ImportDatabaseTest, WithoutAStampFillsTheBareTables) {
  ImportDataPackage(Pack(Source(), ""));
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_ITEM"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_TERMINAL"), 1);
  EXPECT_TRUE(TableExists("POS_PROMO_ITEMB"));
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "x"), "");
  EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM");
}

TEST_F(ImportDatabaseTest, KeepsTheFiveNewestSetsAndTheOneInUse) {
  const std::vector<std::string> older = {"20250101000000", "20250201000000", "20250301000000",
                                          "20250401000000", "20250501000000", "20250601000000"};
  for (const std::string& stamp : older) {
    Exec("CREATE TABLE ST_ITEM_" + stamp + " (CODE VARCHAR(30))");
    Exec("CREATE TABLE TAX_" + stamp + " (CODE VARCHAR(30))");
  }
  WriteConfig("Database", "DBTable_Timestamp", older[0]);  // the oldest is in use

  ImportDataPackage(Pack(Source()));
  ASSERT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(Statuses[0], Status(5, 8, 6, 0, 0, 2));
  EXPECT_TRUE(TableExists("ST_ITEM_" + older[0]));
  EXPECT_FALSE(TableExists("ST_ITEM_" + older[1]));
  EXPECT_FALSE(TableExists("TAX_" + older[1]));
  for (std::size_t i = 2; i < older.size(); ++i) EXPECT_TRUE(TableExists("TAX_" + older[i])) << older[i];
}

TEST_F(ImportDatabaseTest, RefreshesTemplatesAndSettingsDefaults) {
  SeedDefaultTemplates();
  const std::string sales = ReportTypes[0].DataMap, holdBill = ReportTypes[1].DataMap;
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{A}', 'Old', '', 'Kitchen', 4, 2, 0)");
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{B}', 'Gone', '', 'Bar', 0, 2, 0)");
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{D}', 'Broken', '', 'Bar', 0, 2, 0)");
  WriteConfig("Template", "SalesTemplate", "My receipt");
  const std::string xml = "<?xml version=\"1.0\"?>\n<Report version=\"1\"><!-- Datamap=%s&#13;&#10; -->"
                          "<Page name=\"Page1\" width=\"80\" height=\"100\"/></Report>\n";
  auto templateWith = [&](const std::string& dataMap) {
    std::string text = xml;
    return text.replace(text.find("%s"), 2, dataMap);
  };
  const std::string source = Source({{"templates/{A}_Hold bill.fr3", templateWith(holdBill)},
                                     {"templates/deep/{C}_New receipt.fr3", templateWith(" " + sales + " ")},
                                     {"templates/Nameless.fr3", templateWith("")},
                                     {"templates/{D}_Broken.fr3", "not a template"}});
  ImportDataPackage(Pack(source));

  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Texts()[0].starts_with("Error in Import Report:\r\nFailed to read ")) << Texts()[0];
  EXPECT_TRUE(Texts()[0].find("{D}_Broken.fr3: ") != std::string::npos) << Texts()[0];
  ASSERT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(Statuses[0], Status(5, 8 + 3, 6, 1, 0, 0));

  TDbQuery query(GetConnection());
  query.SetSQL("SELECT GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE FROM POS_REPORT ORDER BY GUID");
  query.Open();
  std::map<std::string, std::vector<std::string>> rows;
  for (; !query.Eof(); query.Next())
    rows[query.FieldByName("GUID").AsString()] = {
        query.FieldByName("REPORTNAME").AsString(), query.FieldByName("DATAMAP").AsString(),
        query.FieldByName("PRINTER").AsString(), query.FieldByName("ROWVER").AsString()};
  EXPECT_EQ(rows["{A}"], (std::vector<std::string>{"Hold bill", holdBill, "Kitchen", "5"}));
  EXPECT_EQ(rows["{C}"], (std::vector<std::string>{"New receipt", sales, "Default Device", "0"}));
  EXPECT_EQ(rows[""], (std::vector<std::string>{"Nameless", "", "Default Device", "0"}));
  EXPECT_EQ(rows["{D}"][0], "Broken");  // unreadable: the stored row stays
  EXPECT_FALSE(rows.contains("{B}"));
  // The program's own templates stay for the kinds the package brought none of.
  EXPECT_FALSE(rows.contains(DefaultTemplateGuid(ReportTypes[0])));
  EXPECT_FALSE(rows.contains(DefaultTemplateGuid(ReportTypes[1])));
  for (std::size_t i = 2; i < ReportTypes.size(); ++i) EXPECT_TRUE(rows.contains(DefaultTemplateGuid(ReportTypes[i])));
  EXPECT_EQ(rows.size(), 4u + ReportTypes.size() - 2);

  EXPECT_EQ(ReadConfig("Template", "SalesTemplate", ""), "My receipt");
  EXPECT_EQ(ReadConfig("Template", "HoldBillTemplate", ""), "POS Hold Bill - 80mm");
  EXPECT_EQ(ReadConfig("Template", "CloseCounterByDateTemplate", ""), "POS Close Counter - By Date");
}

// Each failure ends in its boxes, shows no status and leaves the set in use as it was.
TEST_F(ImportDatabaseTest, FailuresNameTheirPhaseAndKeepTheSetInUse) {
  const std::string script = Temp.File("script.sql");
  std::ofstream(script) << "CREATE TABLE ST_ITEM_20260202000000 (CODE VARCHAR(30));\n";
  const std::string badScript = WriteFile("bad.sql", "CREATE TABLE ST_ITEM_20260202000000 (CODE NOSUCHTYPE);\n");
  const std::string foreignData = WriteFile("foreign.fds", std::string("FDSQ\x01\x00\x00\x00garbage", 15));
  const std::string missing = Temp.File("missing.zip");
  const std::string notZip = WriteFile("not.zip", "PK but not really a zip");
  std::ostringstream rows;
  const std::vector<TFieldValue> row = {std::string("X1")};
  WriteDataSetImage(rows, {{"CODE", TFieldType::String, 30}}, {&row});
  const std::string ourData = WriteFile("our.fds", rows.str());
  const struct {
    const char* Name;
    std::string Package;
    std::vector<std::string> Boxes;  // a trailing "*" matches any rest
  } cases[] = {
      {"missing", missing, {"Error in Import:\r\nZIP file not found: " + missing}},
      {"not a ZIP", notZip, {"Error in Import:\r\nCannot open " + notZip + ": *"}},
      {"no script", Zip("noscript.zip", "files ST_ITEM_INSERT.fds=" + foreignData),
       {"Error in Import:\r\nCREATE phase failed: No CREATE script found."}},
      {"a failing statement", Zip("badscript.zip", "files CREATE_TABLE.sql=" + badScript),
       {"Error in Import:\r\nCREATE phase failed: *"}},
      {"no data file", Zip("nodata.zip", "files CREATE_TABLE.sql=" + script),
       {"Error in Import:\r\nCREATE phase failed: INSERT phase failed: No .fds data files found in export."}},
      {"a foreign data file",
       Zip("foreign.zip", "files CREATE_TABLE.sql=" + script + " st_item_insert.fds=" + foreignData),
       {"Error in Batch Import:\r\nFailed to import st_item_insert: unsupported data file format",
        "Error in Import:\r\nCREATE phase failed: INSERT phase failed: unsupported data file format"}},
      {"data for a table the package does not create",
       Zip("other.zip", "files CREATE_TABLE.sql=" + script + " ST_ITEM_INSERT.fds=" + ourData + " TAX_INSERT.fds=" + ourData),
       {"Error in Batch Import:\r\nFailed to import TAX_INSERT: the package's table script does not create table "
        "TAX_20260202000000",
        "Error in Import:\r\nCREATE phase failed: INSERT phase failed: the package's table script does not create "
        "table TAX_20260202000000"}},
  };
  WriteConfig("Database", "DBTable_Timestamp", "20240101000000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    ImportDataPackage(c.Package);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), c.Boxes.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (c.Boxes[i].ends_with("*")) EXPECT_TRUE(texts[i].starts_with(c.Boxes[i].substr(0, c.Boxes[i].size() - 1))) << texts[i];
      else EXPECT_EQ(texts[i], c.Boxes[i]);
    }
    for (const TPosMessage& m : Messages) EXPECT_EQ(m.Type, mtError);
    EXPECT_TRUE(Statuses.empty());
    EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), "20240101000000");
    EXPECT_TRUE(ImportFolderEmpty());
  }
  // The INSERT phase's rows are rolled back; the created tables stay, empty.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_ITEM_20260202000000"), 0);
}

// Packages from outside: nothing is written outside the private folder, and a script may touch
// nothing but its own tables.
TEST_F(ImportDatabaseTest, HostilePackagesChangeNothing) {
  const int tablesBefore = Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
  const int salesColumns = Count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SALES'");
  const int salesIndexes = Count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'SALES'");
  const std::string token = "kassora_escape";
  std::vector<std::string> packages = {Zip("hostile.zip", "hostile " + token), Zip("many.zip", "many 100000")};
  for (const char* statement :
       {"CREATE TABLE SALES (X INTEGER);", "DROP TABLE SALES;", "ALTER TABLE SALES ADD Y INTEGER;",
        "CREATE INDEX IX_SALES_X ON SALES (DOCNO);", "DELETE FROM SALES;",
        "CREATE TABLE ST_ITEM_20260101000000 EXTERNAL FILE '/tmp/x' (X CHAR(10));"}) {
    const std::string script =
        WriteFile("s.sql", std::string("CREATE TABLE ST_ITEM_20260101000000 (CODE VARCHAR(30));\n") + statement + "\n");
    packages.push_back(Zip("refused" + std::to_string(packages.size()) + ".zip", "files CREATE_TABLE.sql=" + script));
  }
  for (const std::string& package : packages) {
    SCOPED_TRACE(package);
    Messages.clear();
    ImportDataPackage(package);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].starts_with("Error in Import:\r\n")) << Texts()[0];
    EXPECT_TRUE(Statuses.empty());
    EXPECT_TRUE(ImportFolderEmpty());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), tablesBefore);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SALES'"), salesColumns);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'SALES'"), salesIndexes);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Temp.Path()))
    EXPECT_EQ(entry.path().filename().string().find(token), std::string::npos) << entry.path();
  for (const char* name : {"_INSERT.fds", ".fr3", "_x.fr3", "_target"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::temp_directory_path().parent_path() / (token + name))));
  EXPECT_FALSE(fs::exists(fs::symlink_status("/tmp/" + token + "_INSERT.fds")));
}

}  // namespace
