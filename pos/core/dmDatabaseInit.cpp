/*
 * Builds the contents of a new database: tables first, then indexes, then default rows. The two
 * script resources pass through SplitScript, and RunScript executes and commits each piece before
 * the next, so a failure leaves the earlier pieces in place and the caller has to discard the
 * half-built file, as TFirebirdHelper::CreateNewDatabase does. The overloads without a connection
 * use the shared one from GetConnection.
 */
#include "dmDatabaseInit.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"
#include "HelperFunction.h"
#include "Resources.h"
#include "dmFirebird.h"

#include <optional>

namespace {

constexpr const char* ScriptType = "vendra_script";

// Runs each statement in a transaction of its own; the first failure rolls back and stops.
void RunScript(TDbConnection& connection, const char* resource, const char* failure) {
  // Firebird makes a new table usable by other statements once its transaction commits, so later
  // pieces can refer to what earlier ones created.
  for (const std::string& statement : SplitScript(LoadResourceText(resource, ScriptType))) {
    connection.StartTransaction();
    try {
      connection.ExecSQL(statement);
      connection.Commit();
    } catch (const EDatabaseError& e) {
      connection.Rollback();
      // Rethrown with the prefix in front of the engine's message but with the same codes, state
      // and constraint name, so callers can still tell causes apart by code.
      throw EDatabaseError(std::string(failure) + e.what(), e.EngineCode(), e.SqlCode(), e.SqlState(),
                           e.ConstraintName());
    }
  }
}

struct TRegistryRow {
  const char* Name;
  int Type;
  // An absent value is written as NULL.
  std::optional<std::string> Value;
};

struct TButtonRow {
  // Numbered within each Type: the TC and AB rows both start at 1, so Seq alone does not identify
  // a button.
  int Seq;
  const char* ActionName;
  const char* SysActionName;
  const char* ShortcutKey;
  std::optional<int> Value;
  const char* Type;
};

}  // namespace

std::string DBVersion() {
  const std::string_view data = LoadResourceData("DB_MAJOR", "POS_DB");
  if (data.size() < 2) throw EResNotFound("Resource DB_MAJOR of type POS_DB is too short.");
  // Low byte first: bytes 02 00 give "2", and 01 01 give 1 + 256 = "257". Going through unsigned
  // char keeps a byte of 0x80 or more from turning negative before the shift.
  return std::to_string(unsigned(static_cast<unsigned char>(data[0])) | unsigned(static_cast<unsigned char>(data[1])) << 8);
}

std::vector<std::string> SplitScript(std::string_view script) {
  std::vector<std::string> statements;
  const char* blanks = " \t\r\n\f\v";
  std::size_t start = 0;
  while (start <= script.size()) {
    std::size_t end = script.find(';', start);
    if (end == std::string_view::npos) end = script.size();
    std::string_view piece = script.substr(start, end - start);
    const std::size_t first = piece.find_first_not_of(blanks);
    if (first != std::string_view::npos) {
      piece = piece.substr(first, piece.find_last_not_of(blanks) - first + 1);
      if (!piece.starts_with("--")) statements.emplace_back(piece);
    }
    // Without a further ";" the end is the script's size, so start becomes size + 1 and the loop
    // stops. "a; ;b" is read from starts 0, 2 and 4 and yields "a" and "b".
    start = end + 1;
  }
  return statements;
}

// Each step needs the one before it: indexes and rows refer to tables that must already exist and
// be committed.
void InitializeDatabase(TDbConnection& connection) {
  RunScript(connection, "INIT_SCHEMA", "Failed to create table: ");
  RunScript(connection, "INIT_INDEX", "Failed to create index: ");
  SeedDefaultData(connection);
}

void InitializeDatabase() { InitializeDatabase(GetConnection()); }

// Plain inserts with no check for rows already there, so this belongs to a fresh database; a
// second run would repeat every insert.
void SeedDefaultData(TDbConnection& connection) {
  const TRegistryRow registry[] = {
      {"db.version", 3, DBVersion()},
      {"db.version.minor", 3, "1"},
      {"usb.enable", 5, "0"},
      {"syncTime", 1, std::nullopt},
      {"accessToken", 10, std::nullopt},
      {"sync.localPath", 1, std::nullopt},
      {"cd.mediaPath", 1, std::nullopt},
      {"cd.rotateSec", 3, "5"},
      {"cd.enable", 5, "0"},
      {"cd.logo", 10, std::nullopt},
      {"weight.enable", 5, "False"},
      {"weight.port", 1, ""},
      {"weight.mode", 5, "False"},
      {"weight.checkDigit", 5, "True"},
      {"weight.prefix", 3, "0"},
      {"weight.itemStart", 3, "0"},
      {"weight.itemEnd", 3, "0"},
      {"weight.scaleStart", 3, "0"},
      {"weight.scaleEnd", 3, "0"},
      {"weight.scaleDecimal", 3, "0"},
      {"weight.exportField", 10, std::nullopt},
      {"weight.exportFolder", 1, std::nullopt},
      {"weight.exportFileName", 1, std::nullopt},
      {"weight.exportSeparator", 1, std::nullopt},
      {"weight.exportFormat", 3, std::nullopt},
  };
  TDbQuery q(connection);
  q.SetSQL("INSERT INTO POS_REGISTRY (RNAME, RTYPE, RVALUE, RDATA, ROWVER) VALUES (:RNAME, :RTYPE, :RVALUE, NULL, 0)");
  for (const TRegistryRow& row : registry) {
    q.ParamByName("RNAME").SetString(row.Name);
    q.ParamByName("RTYPE").SetInt64(row.Type);
    // Both branches set the parameter, because the same query object is executed for every row and
    // must not carry over the previous row's value.
    if (row.Value) q.ParamByName("RVALUE").SetString(*row.Value);
    else q.ParamByName("RVALUE").Clear();
    q.ExecSQL();
  }

  const TButtonRow buttons[] = {
      {1, "Clear Bill", "CLEAR BILL", "CTRL+C", std::nullopt, "TC"},
      {2, "Hold Bill", "HOLD BILL", "CTRL+H", std::nullopt, "TC"},
      {3, "Hold Bill List", "HOLD BILL LIST", "CTRL+B", std::nullopt, "TC"},
      {4, "Search Bill", "SEARCH BILL", "CTRL+S", std::nullopt, "TC"},
      {5, "Print Last Receipt", "PRINT LAST RECEIPT", "CTRL+P", std::nullopt, "TC"},
      {6, "Price Checker", "PRICE CHECKER", "CTRL+R", std::nullopt, "TC"},
      {7, "Open Drawer", "OPEN DRAWER", "CTRL+O", std::nullopt, "TC"},
      {8, "Cash In/Out", "CASH IN/OUT", "CTRL+A", std::nullopt, "TC"},
      {1, "+1", "PLUS QUANTITY", "CTRL+=", 1, "AB"},
      {2, "-1", "MINUS QUANTITY", "CTRL+-", 1, "AB"},
      {3, "Quantity", "CHANGE QUANTITY", "F1", 0, "AB"},
      {4, "5%", "FIXED PERCENT DISCOUNT", "F2", 5, "AB"},
      {5, "Item Disc.", "APPLY ITEM DISCOUNT", "F3", 0, "AB"},
      {6, "Price and UOM", "CHANGE ITEM PRICE/UOM", "F4", 0, "AB"},
      {7, "Batch No.", "CHOOSE BATCH NUMBER", "F5", 0, "AB"},
      {8, "Serial No.", "CHOOSE SERIAL NUMBER", "F6", 0, "AB"},
      {9, "Item Template", "SELECT ITEM TEMPLATE", "F7", 0, "AB"},
  };
  q.SetSQL(
      "INSERT INTO POS_BUTTONS (SEQ, ACTIONNAME, SYSACTIONNAME, ISSHOWN, SHORTCUTKEY, BVALUE, \"TYPE\")"
      " VALUES (:SEQ, :ACTIONNAME, :SYSACTIONNAME, TRUE, :SHORTCUTKEY, :BVALUE, :TYPE)");
  for (const TButtonRow& row : buttons) {
    q.ParamByName("SEQ").SetInt64(row.Seq);
    q.ParamByName("ACTIONNAME").SetString(row.ActionName);
    q.ParamByName("SYSACTIONNAME").SetString(row.SysActionName);
    q.ParamByName("SHORTCUTKEY").SetString(row.ShortcutKey);
    if (row.Value) q.ParamByName("BVALUE").SetInt64(*row.Value);
    else q.ParamByName("BVALUE").Clear();
    q.ParamByName("TYPE").SetString(row.Type);
    q.ExecSQL();
  }

  q.SetSQL("INSERT INTO POS_DOCNO (NAME, FREQUENCYSTATE, ROWVER) VALUES (:NAME, :FREQUENCYSTATE, 0)");
  const char* frequencies[] = {"Never Reset", "Reset Monthly", "Reset Yearly"};
  // The array index is the stored state: 0 never resets, 1 monthly, 2 yearly. Reordering the names
  // would change what the number means.
  for (int state = 0; state < 3; ++state) {
    q.ParamByName("NAME").SetString(frequencies[state]);
    q.ParamByName("FREQUENCYSTATE").SetInt64(state);
    q.ExecSQL();
  }
}

void SeedDefaultData() { SeedDefaultData(GetConnection()); }
