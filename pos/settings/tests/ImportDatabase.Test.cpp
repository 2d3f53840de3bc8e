/*
 * Runs ImportDataPackage on packages built for each test and judges it by its effects: message
 * boxes, status texts, tables, registry and configuration. A package's script creates tables under
 * a stamp, its data files fill them, and then the configured stamp and the TDBTable names switch
 * to the new set. A failure before the switch must leave the old set in use and show no status,
 * while later or minor failures are reported beside a status. The pending values are globals, set
 * before the call and used up by it.
 */
#include "ImportTestSupport.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <DBTable.h>
#include <DataSetStorage.h>
#include <DefaultTemplates.h>
#include <PosRegistry.h>
#include <ReportTypes.h>
#include <TimeHelpers.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Imports one package twice: first as a new set with pending values, then over its own tables
// without them.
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
  // Spelled out once in full; the other tests use Status(), whose arguments follow the same order:
  // created, inserted, files, errors, recreated, purged.
  EXPECT_EQ(Statuses[0], "Tables created  : 5\r\nRecords inserted: 8\r\nFiles processed : 6\r\nErrors          : 0\r\n"
                         "Tables recreated: 0\r\nTables purged   : 0");
  EXPECT_TRUE(TableExists(std::string("ST_ITEM_") + Stamp));
  EXPECT_TRUE(TableExists(std::string("POS_PROMO_ITEMB_") + Stamp));
  // Both indexes must exist, the second under the shortened form of its name.
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN ('IX_ITEM_") + Stamp +
                  "', 'IPOS_PROMO_ITEMB_" + Stamp + "')"), 2);
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp), 3);
  // This row proves that a comma inside a text, a decimal fraction and a missing time each arrive
  // intact, the last as NULL.
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp +
                  " WHERE CODE = 'B2' AND DESCRIPTION = 'Bread, brown' AND PRICE = 2.25 AND UPDATED IS NULL"), 1);
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp + " WHERE CODE = 'A1' AND REMARK1 IS NULL"), 1);
  {
    TDbQuery query(GetConnection());
    query.SetSQL(std::string("SELECT UPDATED FROM ST_ITEM_") + Stamp + " WHERE CODE = 'A1'");
    query.Open();
    // The expected moment is built from local 08:00, so the comparison is between moments with
    // their offset, not between texts.
    EXPECT_EQ(query.Fields(0).AsDateTimeOffset(), TDateTimeOffset::FromLocal(MakeDateTime(2026, 1, 1, 8, 0, 0)));
  }

  // The switch, the synchronised values and the scale file.
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), Stamp);
  EXPECT_EQ(TDBTable::ST_ITEM, std::string("ST_ITEM_") + Stamp);
  EXPECT_EQ(TDBTable::POS_PROMO_ITEMBASED, std::string("POS_PROMO_ITEMB_") + Stamp);
  EXPECT_EQ(GetRegistryValue("syncTime"), FormatHTTPDate(syncTime));
  // The import clears both pending values once they are stored, so that the next import cannot
  // store them again.
  EXPECT_EQ(PendingSyncTime, TDateTime{});
  // The raw bytes must differ from the token because it is stored protected; GetRegistryData gives
  // back the plain text.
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
  // The five existing tables count as recreated and again as created; the row count below stays 3,
  // so nothing is doubled.
  EXPECT_EQ(Statuses[1], Status(5, 8, 6, 0, 5, 0));
  EXPECT_EQ(Count(std::string("SELECT COUNT(*) FROM ST_ITEM_") + Stamp), 3);
  EXPECT_EQ(GetRegistryValue("syncTime"), FormatHTTPDate(syncTime));
}

// The import is complete once the names have switched; a scale file that cannot be written is
// only reported.
TEST_F(ImportDatabaseTest, AScaleFileThatCannotBeWrittenIsReportedAfterTheSwitch) {
  UpsertRegistryValue("weight.enable", "True", rtText);
  UpsertRegistryValue("weight.prefix", "21", rtText);
  // The path leads below a plain file, where no folder can be created, so the export fails on any
  // run.
  UpsertRegistryValue("weight.exportFolder", WriteFile("plain-file", "x") + "/scale", rtText);
  ImportDataPackage(Pack(Source()));
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Texts()[0].starts_with("Error in Auto export weight scale:\r\n")) << Texts()[0];
  EXPECT_EQ(Statuses.size(), 1u);
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", ""), Stamp);
}

// An empty stamp makes the package use the plain table names, and the switch then goes to those.
TEST_F(ImportDatabaseTest, WithoutAStampFillsTheBareTables) {
  ImportDataPackage(Pack(Source(), ""));
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ST_ITEM"), 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM POS_TERMINAL"), 1);
  EXPECT_TRUE(TableExists("POS_PROMO_ITEMB"));
  // The default "x" tells a stored empty stamp from a missing entry.
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "x"), "");
  EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM");
}

TEST_F(ImportDatabaseTest, KeepsTheFiveNewestSetsAndTheOneInUse) {
  // With the imported set there are seven. The five newest are that one and those from March to
  // June, and January stays because it is in use. Only February goes, with its two tables, which
  // gives the 2 purged in the status.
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

// Covers how package templates meet stored ones: a known GUID is updated, a new one added, one the
// package lacks deleted, and one whose file is unreadable left alone.
TEST_F(ImportDatabaseTest, RefreshesTemplatesAndSettingsDefaults) {
  SeedDefaultTemplates();
  const std::string sales = ReportTypes[0].DataMap, holdBill = ReportTypes[1].DataMap;
  // Printer and row version differ from the defaults, so the check below can see that the update
  // keeps "Kitchen" and raises 4 to 5.
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{A}', 'Old', '', 'Kitchen', 4, 2, 0)");
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{B}', 'Gone', '', 'Bar', 0, 2, 0)");
  Exec("INSERT INTO POS_REPORT (GUID, REPORTNAME, DATAMAP, PRINTER, ROWVER, ENGINE, GROUPLEVEL) VALUES ('{D}', 'Broken', '', 'Bar', 0, 2, 0)");
  WriteConfig("Template", "SalesTemplate", "My receipt");
  const std::string xml = "<?xml version=\"1.0\"?>\n<Report version=\"1\"><!-- Datamap=%s&#13;&#10; -->"
                          "<Page name=\"Page1\" width=\"80\" height=\"100\"/></Report>\n";
  // Works on a copy of xml, so the "%s" is still there for the next template.
  auto templateWith = [&](const std::string& dataMap) {
    std::string text = xml;
    return text.replace(text.find("%s"), 2, dataMap);
  };
  // The file name gives the GUID in braces and, after "_", the report name. The other cases are a
  // nested folder, blanks around the data map that must be trimmed, a name without GUID, which is
  // stored under an empty one, and a file that cannot be read.
  const std::string source = Source({{"templates/{A}_Hold bill.fr3", templateWith(holdBill)},
                                     {"templates/deep/{C}_New receipt.fr3", templateWith(" " + sales + " ")},
                                     {"templates/Nameless.fr3", templateWith("")},
                                     {"templates/{D}_Broken.fr3", "not a template"}});
  ImportDataPackage(Pack(source));

  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Texts()[0].starts_with("Error in Import Report:\r\nFailed to read ")) << Texts()[0];
  EXPECT_TRUE(Texts()[0].find("{D}_Broken.fr3: ") != std::string::npos) << Texts()[0];
  ASSERT_EQ(Statuses.size(), 1u);
  // The three readable templates count as records on top of the 8 rows, and the broken one as the
  // single error; the file count stays 6.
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
  // Absence is tested with contains(), since operator[] would add an entry and spoil the size
  // check below.
  EXPECT_FALSE(rows.contains("{B}"));
  // The program's own templates stay for the kinds the package brought none of.
  EXPECT_FALSE(rows.contains(DefaultTemplateGuid(ReportTypes[0])));
  EXPECT_FALSE(rows.contains(DefaultTemplateGuid(ReportTypes[1])));
  for (std::size_t i = 2; i < ReportTypes.size(); ++i) EXPECT_TRUE(rows.contains(DefaultTemplateGuid(ReportTypes[i])));
  // Four rows are {A}, {C}, the one without GUID and {D}; the rest are the program's own templates
  // less the two kinds the package supplied.
  EXPECT_EQ(rows.size(), 4u + ReportTypes.size() - 2);

  // A template name already chosen is kept; only unset ones receive a default.
  EXPECT_EQ(ReadConfig("Template", "SalesTemplate", ""), "My receipt");
  EXPECT_EQ(ReadConfig("Template", "HoldBillTemplate", ""), "POS Hold Bill - 80mm");
  EXPECT_EQ(ReadConfig("Template", "CloseCounterByDateTemplate", ""), "POS Close Counter - By Date");
}

// Each failure ends in its boxes, shows no status and leaves the set in use as it was.
TEST_F(ImportDatabaseTest, FailuresNameTheirPhaseAndKeepTheSetInUse) {
  const std::string script = Temp.File("script.sql");
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before it is packed.
  std::ofstream(script) << "CREATE TABLE ST_ITEM_20260202000000 (CODE VARCHAR(30));\n";
  const std::string badScript = WriteFile("bad.sql", "CREATE TABLE ST_ITEM_20260202000000 (CODE NOSUCHTYPE);\n");
  // The length is given because the text contains zero bytes: 4 letters, 4 bytes and the 7 of
  // "garbage" make 15.
  const std::string foreignData = WriteFile("foreign.fds", std::string("FDSQ\x01\x00\x00\x00garbage", 15));
  const std::string missing = Temp.File("missing.zip");
  const std::string notZip = WriteFile("not.zip", "PK but not really a zip");
  std::ostringstream rows;
  const std::vector<TFieldValue> row = {std::string("X1")};
  // Writes a valid one-row image, so the package using it can fail only over its table and not
  // over its format.
  WriteDataSetImage(rows, {{"CODE", TFieldType::String, 30}}, {&row});
  const std::string ourData = WriteFile("our.fds", rows.str());
  // Boxes lists the messages in order. A bad data file gives two, first one naming the file and
  // then one for the whole import. The INSERT phase runs inside the CREATE phase, so its failures
  // carry both prefixes.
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
  // Stands for the set in use; each case must leave this value unchanged.
  WriteConfig("Database", "DBTable_Timestamp", "20240101000000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    ImportDataPackage(c.Package);
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), c.Boxes.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
      // The "*" is cut off and the rest compared as a prefix, for messages whose ending comes from
      // a library or the database.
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

}  // namespace
