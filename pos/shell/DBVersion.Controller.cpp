/*
 * Groups the user tables by the 14-digit stamp in their names and offers the fullest groups as
 * versions to choose or drop. GetVersionFromDB rebuilds the list and the selection, and the two
 * texts and CanDelete are worked out from that state. DeleteVersion passes through CanDelete, a
 * confirmation and DropTableSet, then lists again so that the dropped set leaves the list. A
 * selection lives in memory only and is not written to the configuration here.
 */
#include "DBVersion.Controller.h"

#include <AppConfig.h>
#include <DBTable.h>
#include <DbSqlParams.h>
#include <DbConnection.h>
#include <DbError.h>
#include <DbQuery.h>
#include <HelperFunction.h>
#include <PosDialogs.h>
#include <dmFirebird.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

std::vector<std::string> UserTableNames() {
  TDbQuery query(GetConnection());
  // The engine pads system names with blanks, so they are trimmed before a stamp is looked for at
  // their end.
  query.SetSQL("SELECT TRIM(RDB$RELATION_NAME) AS RDB$RELATION_NAME\r\nFROM RDB$RELATIONS\r\n"
               "WHERE RDB$SYSTEM_FLAG = 0\r\nAND RDB$VIEW_BLR IS NULL\r\nORDER BY RDB$RELATION_NAME");
  query.Open();
  std::vector<std::string> names;
  for (; !query.Eof(); query.Next()) names.push_back(query.FieldByName("RDB$RELATION_NAME").AsString());
  return names;
}

int DropTableSet(const std::string& stamp) {
  // The names are collected before the transaction starts, so the listing query is finished when
  // the first table is dropped.
  std::vector<std::string> tables;
  for (const std::string& name : UserTableNames())
    if (TDBTable::StampOf(name) == stamp) tables.push_back(name);

  TDbConnection& connection = GetConnection();
  connection.StartTransaction();
  for (const std::string& table : tables) {
    try {
      // The name is one the engine listed; quoted, it is taken exactly as it stands.
      connection.ExecSQL("DROP TABLE " + QuotedIdentifier(table));
    } catch (const std::exception& e) {
      // Table drops are transactional in Firebird, so the rollback brings back the tables this
      // loop has already dropped.
      connection.Rollback();
      throw EDatabaseError("Failed to drop table " + table + ": " + e.what());
    }
  }
  connection.Commit();
  return int(tables.size());
}

std::string TDbVersionController::DisplayNameOf(const std::string& timestamp) {
  if (timestamp.size() != 14) return "";
  // The digits are UTC but arrive typed as a plain date-time, so the same count is wrapped as
  // TUtcTime before the zone is applied. A stamp ending in 180000 reads 02:00:00 of the next day
  // at UTC+8.
  const TDateTime utcWallClock = TimestampToDateTime(timestamp);
  const TDateTime local = UtcToLocal(TUtcTime{utcWallClock.time_since_epoch()});
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::seconds>(local - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()));
  return text;
}

void TDbVersionController::GetVersionFromDB(const std::string& dbPath) {
  // The old state goes first, so a missing file or a failing query leaves an empty list with
  // nothing selected.
  FVersions.clear();
  FSelected = -1;
  FSelectedVersion.clear();
  FCurrentDBPath = dbPath;
  if (!std::filesystem::exists(dbPath)) return;
  const std::string current = ReadConfig("Database", "DBTable_Timestamp", "");

  std::map<std::string, int, std::greater<>> counts;  // newest first
  for (const std::string& name : UserTableNames())
    if (const std::string stamp = TDBTable::StampOf(name); !stamp.empty()) ++counts[stamp];
  int most = 0;
  for (const auto& [stamp, count] : counts) most = std::max(most, count);

  for (const auto& [stamp, count] : counts) {
    // With counts of 12, 12 and 7, only the two sets of 12 tables are listed.
    if (count != most) continue;
    TDBVersion version;
    version.GMTTimestamp = stamp;
    version.DisplayName = DisplayNameOf(stamp);
    version.LocalDateTime = UtcToLocal(TUtcTime{TimestampToDateTime(stamp).time_since_epoch()});
    // Read before the push, so it holds for the first set kept: a newer but smaller set does not
    // take the mark.
    version.IsLatest = FVersions.empty();
    version.IsCurrentUsed = stamp == current;
    FVersions.push_back(version);
    // Select checks the index against the list, so the version must be in it already.
    if (version.IsCurrentUsed) Select(int(FVersions.size()) - 1);
  }
  if (FSelected < 0 && !FVersions.empty()) Select(0);
}

void TDbVersionController::Select(int index) {
  FSelected = index >= 0 && index < int(FVersions.size()) ? index : -1;
  FSelectedVersion = FSelected >= 0 ? FVersions[FSelected].GMTTimestamp : std::string();
}

std::string TDbVersionController::StatusText() const {
  if (FSelected < 0) return "Choose a version to continue.";
  const TDBVersion& v = FVersions[FSelected];
  std::string text = "Selected version: " + v.DisplayName;
  if (v.IsLatest && v.IsCurrentUsed) text += " (latest, current use)";
  else if (v.IsLatest) text += " (latest)";
  else if (v.IsCurrentUsed) text += " (current use)";
  return text;
}

std::string TDbVersionController::HintText() const {
  if (FSelected < 0) return "Latest and currently used versions are protected from deletion.";
  const TDBVersion& v = FVersions[FSelected];
  return v.IsLatest || v.IsCurrentUsed ? "This version is protected and cannot be deleted."
                                       : "This archived version can be deleted if it is no longer needed.";
}

bool TDbVersionController::CanDelete() const {
  // The index test comes first because the later terms use FSelected as a subscript.
  return FSelected >= 0 && !FCurrentDBPath.empty() && !FVersions[FSelected].IsLatest &&
         !FVersions[FSelected].IsCurrentUsed;
}

bool TDbVersionController::DeleteVersion() {
  if (!CanDelete()) return false;
  if (PosMessageDlg("Are you sure you want to delete this record?", mtConfirmation, mbYes | mbNo) != mrYes)
    return false;
  DropTableSet(FSelectedVersion);
  GetVersionFromDB(FCurrentDBPath);
  return true;
}
