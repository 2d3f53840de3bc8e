/*
 * Makes the decisions behind the database switching window without touching widgets. FillList
 * rebuilds the entries and preselects the open database, TakeOver moves the selection, and Choose
 * and ExecuteScript rely on that selection. Restore and ExecuteScript check their input step by
 * step and leave at the first refusal. Indices passed in refer to the latest entries, so a view
 * has to be refilled after each FillList.
 */
#include "SwitchDB.Controller.h"

#include "DatabaseScript.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <AsciiText.h>
#include <DatabaseBackup.h>
#include <DeveloperAccess.h>
#include <HelperFunction.h>
#include <PosDialogs.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

TSwitchDBController::TSwitchDBController(TSwitchDBServices services) : FServices(std::move(services)) {
  // Only the code check and the backup get defaults; the two services that ask the user may stay
  // empty and then count as cancelled.
  if (!FServices.VerifyCode) FServices.VerifyCode = [](const std::string& answer) { return VerifyDeveloperAccessCode(answer); };
  if (!FServices.BackupDatabaseFile) FServices.BackupDatabaseFile = BackupDatabaseFile;
}

void TSwitchDBController::FillList() {
  FEntries.clear();
  FOpenIndex = -1;
  FSelectedDBPath.clear();
  FSelectedVersion.clear();
  std::error_code ec;
  // With an error code passed in, a data folder that cannot be opened gives an empty list instead
  // of an exception.
  for (const auto& entry : fs::directory_iterator(GetDataFolder(), ec)) {
    if (!entry.is_regular_file(ec) || !SameTextAscii(entry.path().extension().string(), ".fdb")) continue;
    FEntries.push_back({entry.path().filename().string(), entry.path().string()});
  }
  // Names compare by character code, so "Z.fdb" comes before "a.fdb".
  std::sort(FEntries.begin(), FEntries.end(), [](const TDBPath& a, const TDBPath& b) { return a.Text < b.Text; });

  const std::string open = TAppSession::DBPath;
  for (int i = 0; i < int(FEntries.size()) && FOpenIndex < 0; ++i)
    if (IsSameDatabaseFile(FEntries[i].FullPath, open)) FOpenIndex = i;
  // Added after the sort, so an open database from elsewhere stays at the end of the list.
  if (FOpenIndex < 0 && !open.empty()) {
    FEntries.push_back({open, open});
    FOpenIndex = int(FEntries.size()) - 1;
  }
  if (FOpenIndex >= 0) TakeOver(FOpenIndex);
}

void TSwitchDBController::TakeOver(int index) {
  // An index out of range keeps the earlier selection, so Choose(-1) still returns true once a
  // database has been taken over.
  if (index < 0 || index >= int(FEntries.size())) return;
  FSelectedDBPath = FEntries[index].FullPath;
  FSelectedVersion = GetLatestVersionFromDB(FSelectedDBPath);
}

bool TSwitchDBController::Choose(int index) {
  TakeOver(index);
  if (FSelectedDBPath.empty()) {
    PosMessageDlg("Please select a database.", mtError, mbOK);
    return false;
  }
  return true;
}

void TSwitchDBController::Restore(const std::string& zipPath) {
  // The length is tested first: for a shorter text the unsigned size() - 4 would wrap round and
  // substr would throw.
  if (zipPath.size() < 4 || !SameTextAscii(zipPath.substr(zipPath.size() - 4), ".zip")) {
    PosMessageDlg("Please select a valid .zip backup file.", mtError, mbOK);
    return;
  }
  if (!fs::is_regular_file(zipPath)) {
    PosMessageDlg("ZIP file not found: " + zipPath, mtError, mbOK);
    return;
  }
  const std::string name = NewRestoreFileName(int(FEntries.size()));
  // Without a name there is nothing to restore into, and the method ends without a message.
  if (name.empty()) return;
  if (!RestoreDatabase(zipPath, name)) {
    PosMessageDlg("Error when restoring backup file.", mtError, mbOK);
    return;
  }
  PosMessageDlg("Zip file restore successfully as new database: \"" + name + "\".", mtInformation, mbOK);
  // Brings the new file into the list and also puts the selection back to the open database, if
  // there is one.
  FillList();
}

void TSwitchDBController::ExecuteScript(int highlighted) {
  // The row only has to be a valid one; the file used is FSelectedDBPath, which a right press in
  // the window sets to the same entry.
  if (highlighted < 0 || highlighted >= int(FEntries.size()) || FSelectedDBPath.empty()) {
    PosMessageDlg("Please select a database.", mtError, mbOK);
    return;
  }
  const std::optional<std::string> answer =
      FServices.AskVerificationCode ? FServices.AskVerificationCode() : std::nullopt;
  if (!answer) return;
  if (!FServices.VerifyCode(*answer)) {
    PosMessageDlg("Invalid verification code.", mtWarning, mbOK);
    return;
  }
  // A copy, so the question, the backup and the script all name the same file even if the
  // selection moves while a dialog is open.
  const std::string target = FSelectedDBPath;
  const std::string script =
      FServices.PickScriptFile ? FServices.PickScriptFile(fs::path(target).parent_path().string()) : std::string();
  if (script.empty()) return;
  if (PosMessageDlg("Are you sure you want to execute SQL script on \"" + fs::path(target).filename().string() +
                        "\"? This will alter the database schema.",
                    mtConfirmation, mbYes | mbNo) != mrYes)
    return;
  if (PosMessageDlg("Do you want to create a database backup before executing the script?", mtConfirmation,
                    mbYes | mbNo) == mrYes) {
    // Whatever became of the backup, the user asked for the script: it runs.
    try {
      FServices.BackupDatabaseFile(target, GetBackupFolder());
    } catch (const std::exception& e) {
      PosMessageDlg(e.what(), mtError, mbOK);
    }
  }
  std::string error;
  if (!ExecuteScriptFile(target, script, error)) {
    PosMessageDlg("Failed to execute script: " + error, mtError, mbOK);
    return;
  }
  PosMessageDlg("SQL script \"" + fs::path(script).filename().string() + "\" was executed successfully.", mtInformation,
                mbOK);
  // The script may have altered tables, so the time stamp taken over with the selection is read
  // again.
  FSelectedVersion = GetLatestVersionFromDB(target);
}
