/*
 * Builds the input for data package imports and records what an import reports. A test calls
 * Source to write a schema and CSV files to a folder, then gives that folder to Pack, which runs
 * the package tool and returns its trimmed output; Zip and WriteFile make archives and plain files
 * directly. The fixture's hook gathers status texts in Statuses, and the static helpers query the
 * database or build the status text to expect.
 */
#pragma once
// The data package tests' fixture: a database of the test's own, a small shop for the package
// tool, archives written by Python's zipfile, and the status box and message boxes recorded.

#include <ImportDatabase.h>

#include <DataSetStorage.h>
#include <WindowsTestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>


inline constexpr const char* Stamp = "20260101093000";

inline const char* const Schema = R"(-- a small shop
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

// The rows mix several field forms: \N for A1's remark, nothing between the commas for W3's, and
// quotes around the comma in B2's description. ST_ITEM's header leaves out REMARK2, and
// POS_PROMO_ITEMBASED has a header but no rows, so the shop holds 1 + 3 + 2 + 2 + 0 = 8 records.
inline const std::map<std::string, std::string> Data = {
    {"POS_TERMINAL", "CODE,DESCRIPTION\nT1,Front till\n"},
    {"ST_ITEM", "CODE,DESCRIPTION,REMARK1,PRICE,UPDATED\nA1,Apples,\\N,3.5000,2026-01-01 08:00:00\n"
                "B2,\"Bread, brown\",fresh,2.2500,\\N\nW3,Cheese by weight,,12.9900,2026-01-01 09:15:30\n"},
    {"ST_ITEM_UOM", "CODE,UOM,RATE,REFPRICE\nA1,KG,1,3.5\nW3,KG,1,12.99\n"},
    {"ST_ITEM_BARCODE", "CODE,UOM,BARCODE\nA1,KG,2100001\nW3,KG,2100003\n"},
    {"POS_PROMO_ITEMBASED", "CODE,QTY\n"},
};

// Drops line ends from the end only, so the text a command prints can be used as a value.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class ImportDatabaseTest : public TWindowsDbTest {
protected:
  void SetUp() override {
    TWindowsDbTest::SetUp();
    SetImportStatusHook([this](const std::string& details) { Statuses.push_back(details); });
    // Both start empty, so a value found after an import was put there during this test.
    PendingSyncTime = {};
    PendingAccessToken.clear();
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to go before the fixture does.
    SetImportStatusHook(nullptr);
    TWindowsDbTest::TearDown();
  }

  // A source folder for the package tool with the shop above and any extra files.
  std::string Source(const std::map<std::string, std::string>& extra = {}) {
    // The counter gives each call a folder of its own: source1, source2 and so on.
    const std::filesystem::path source = Temp.Path() / ("source" + std::to_string(++Sources));
    std::filesystem::create_directories(source / "data");
    std::ofstream(source / "schema.sql") << Schema;
    for (const auto& [table, csv] : Data) std::ofstream(source / "data" / (table + ".csv")) << csv;
    // Extra files are written last, so one named schema.sql or data/ST_ITEM.csv replaces the
    // shop's own.
    for (const auto& [name, text] : extra) {
      std::filesystem::create_directories((source / name).parent_path());
      std::ofstream(source / name) << text;
    }
    return source.string();
  }
  std::string Pack(const std::string& source, const std::string& stamp = Stamp, const std::string& more = "") {
    // The text in more is added unquoted so that it can hold several options; the caller quotes
    // what needs it.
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
  // The query must give a row, as COUNT(*) does, because the first field is read without checking
  // for one.
  static int Count(const std::string& sql) {
    TDbQuery query(GetConnection());
    query.SetSQL(sql);
    query.Open();
    return query.Fields(0).AsInteger();
  }
  static bool TableExists(const std::string& name) {
    // Firebird stores unquoted names in upper case, so name must be passed that way.
    return Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + name + "'") == 1;
  }
  // Goes through ImportStatisticsText, so expected texts follow its layout.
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
    // A folder that was never made counts as empty; it is tested first because is_empty throws on
    // a missing path.
    const std::filesystem::path folder = std::filesystem::path(SyncTempFolder()) / "Kassora_Import";
    return !std::filesystem::exists(folder) || std::filesystem::is_empty(folder);
  }

  std::vector<std::string> Statuses;
  int Sources = 0;
};

