/*
 * Keeps the list of backup folders in one registry row and runs a backup into the ticked ones.
 * Load fills FPaths from the row and must run before the other methods have a list to work on;
 * they change FPaths in memory, and Save writes the whole list back as JSON. Indexes passed in are
 * positions in FPaths, so they hold only until the next add, removal or load.
 */
#include "MaintainBackupDatabase.Controller.h"

#include <AppConfig.h>
#include <AsciiText.h>
#include <DBTable.h>
#include <DatabaseBackup.h>
#include <GeneralHelpers.h>
#include <HelperFunction.h>
#include <PosDialogs.h>
#include <PosRegistry.h>

#include <nlohmann/json.hpp>

#include <filesystem>

namespace {

constexpr char RegistryKey[] = "backup.FolderPath";

// Tolerant reader: with exceptions turned off, broken JSON parses to a discarded value, which is
// no array and gives an empty list. Fields that are missing or of the wrong type keep their
// defaults. An array of {"Path": "D:/B"}, 5 and {"IsSelected": true} yields one unticked entry,
// "D:/B".
std::vector<TBackupPath> ParseBackupPaths(const std::string& bytes) {
  std::vector<TBackupPath> paths;
  const nlohmann::json list = nlohmann::json::parse(bytes, nullptr, false);
  if (!list.is_array()) return paths;
  for (const nlohmann::json& item : list) {
    if (!item.is_object()) continue;
    TBackupPath path;
    if (const auto it = item.find("Path"); it != item.end() && it->is_string()) path.Path = it->get<std::string>();
    if (const auto it = item.find("IsSelected"); it != item.end() && it->is_boolean()) path.IsSelected = it->get<bool>();
    if (const auto it = item.find("IsDefault"); it != item.end() && it->is_boolean()) path.IsDefault = it->get<bool>();
    if (!path.Path.empty()) paths.push_back(path);
  }
  return paths;
}

// The ordered JSON type keeps the keys in the order written here. An empty list gives an empty
// string, which Save stores as NULL. dump() throws when a path is not valid UTF-8.
std::string BackupPathsJson(const std::vector<TBackupPath>& paths) {
  if (paths.empty()) return "";
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const TBackupPath& p : paths)
    list.push_back({{"Path", p.Path}, {"IsSelected", p.IsSelected}, {"IsDefault", p.IsDefault}});
  return list.dump();
}

// The one test for equal folders, shared by the default check in Load and the duplicate check in
// AddFolder.
bool SamePath(const std::string& a, const std::string& b) { return SameTextAscii(a, b); }

}  // namespace

// An empty function is replaced by BackupDatabase, so Backup can call FBackup without a test.
TMaintainBackupDatabaseController::TMaintainBackupDatabaseController(TBackupFunction backup)
    : FBackup(backup ? std::move(backup) : TBackupFunction(BackupDatabase)) {}

void TMaintainBackupDatabaseController::Load() {
  const auto query = NewQuery();
  query->SetSQL("SELECT RDATA FROM " + TDBTable::POS_REGISTRY + " WHERE RNAME = :NAME");
  query->ParamByName("NAME").SetString(RegistryKey);
  query->Open();
  if (query->Eof()) {
    // A second query object, because the first one's Eof is tested again below.
    const auto insert = NewQuery();
    insert->SetSQL("INSERT INTO " + TDBTable::POS_REGISTRY + " (RNAME, RTYPE, ROWVER) VALUES (:NAME, 10, 0)");
    insert->ParamByName("NAME").SetString(RegistryKey);
    insert->ExecSQL();
  }
  // After the insert the first query is still at Eof, so a new row gives an empty list, as does a
  // NULL RDATA. The default folder is then added below and saved into that row.
  FPaths = query->Eof() || query->FieldByName("RDATA").IsNull() ? std::vector<TBackupPath>{}
                                                                 : ParseBackupPaths(query->FieldByName("RDATA").AsBlob());

  const std::string defaultFolder = GetBackupFolder();
  const bool hasDefault =
      std::any_of(FPaths.begin(), FPaths.end(), [&](const TBackupPath& p) { return SamePath(p.Path, defaultFolder); });
  if (!hasDefault) {
    // The data folder moved: the old default entry goes, the current one comes.
    std::erase_if(FPaths, [](const TBackupPath& p) { return p.IsDefault; });
    // The default folder joins unticked and at the end of the list; the user has to select it for
    // a backup.
    FPaths.push_back({defaultFolder, false, true});
    Save();
  }
}

// Writes the complete list, pending ticks included. COALESCE lets a NULL ROWVER count as 0, so the
// first save makes it 1.
void TMaintainBackupDatabaseController::Save() {
  const auto query = NewQuery();
  query->SetSQL("UPDATE " + TDBTable::POS_REGISTRY +
                " SET RTYPE = 10, RVALUE = NULL, RDATA = :DATA, ROWVER = COALESCE(ROWVER, 0) + 1 WHERE RNAME = :NAME");
  const std::string json = BackupPathsJson(FPaths);
  if (json.empty()) query->ParamByName("DATA").Clear();
  else query->ParamByName("DATA").SetBlob(json);
  query->ParamByName("NAME").SetString(RegistryKey);
  if (query->ExecSQL() == 0) {
    // The row went away meanwhile: store it anew.
    UpsertRegistryBlob(RegistryKey, json);
  }
}

std::string TMaintainBackupDatabaseController::HeaderText() const {
  return "CONFIGURED BACKUP FOLDER PATHS (" + std::to_string(FPaths.size()) + ")";
}

void TMaintainBackupDatabaseController::ToggleSelected(int index) {
  if (index >= 0 && index < int(FPaths.size())) FPaths[index].IsSelected = !FPaths[index].IsSelected;
}

bool TMaintainBackupDatabaseController::AddFolder(const std::string& text) {
  const std::string path = TrimText(text);
  if (path.empty()) {
    PosMessageDlg("Please enter a path.", mtWarning, mbOK);
    return false;
  }
  // The error_code overload returns false instead of throwing when the path cannot be examined, so
  // that case ends in the same message as a missing folder.
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) {
    PosMessageDlg("The specified directory does not exist. Please enter a valid path.", mtError, mbOK);
    return false;
  }
  // A folder already listed counts as success without a save, so the caller still empties the text
  // box.
  if (std::any_of(FPaths.begin(), FPaths.end(), [&](const TBackupPath& p) { return SamePath(p.Path, path); }))
    return true;
  FPaths.push_back({path, false, false});
  Save();
  return true;
}

// Returns true only when an entry was removed and saved; a bad index, the default folder or a
// declined question leaves the list as it was.
bool TMaintainBackupDatabaseController::RemoveFolder(int index) {
  if (index < 0 || index >= int(FPaths.size())) return false;
  if (FPaths[index].IsDefault) {
    PosMessageDlg("The default backup folder path cannot be removed.", mtWarning, mbOK);
    return false;
  }
  if (PosMessageDlg("Remove path \"" + FPaths[index].Path + "\"?", mtConfirmation, mbYes | mbNo) != mrYes) return false;
  FPaths.erase(FPaths.begin() + index);
  Save();
  return true;
}

bool TMaintainBackupDatabaseController::Backup() {
  std::vector<std::string> ticked;
  for (const TBackupPath& p : FPaths)
    if (p.IsSelected) ticked.push_back(p.Path);
  if (ticked.empty()) {
    PosMessageDlg("Please select at least one backup path.", mtWarning, mbOK);
    return false;
  }
  // One failing folder does not stop the rest. With three ticked and one false result, succeeded
  // is 2 and failures 1, which gives the partial warning with the failed path. An exception from
  // FBackup leaves the loop at once, with no summary.
  int succeeded = 0;
  std::string failed;
  for (const std::string& folder : ticked) {
    if (FBackup(folder)) ++succeeded;
    else failed += folder + "\r\n";
  }
  const int failures = int(ticked.size()) - succeeded;
  // Tested first, because a total failure also has failures > 0 and would otherwise be reported as
  // partly successful.
  if (succeeded == 0)
    PosMessageDlg("Backup failed for all selected paths.", mtError, mbOK);
  else if (failures > 0)
    PosMessageDlg("Backup completed: " + std::to_string(succeeded) + " successful, " + std::to_string(failures) +
                      " failed\r\nFailed paths:\r\n" + failed,
                  mtWarning, mbOK);
  else
    PosMessageDlg("Database backup successfully to " + std::to_string(succeeded) + " location(s).", mtInformation, mbOK);
  return true;
}
