/*
 * Compares the database's version with the program's and, once the user agrees, raises it one
 * script at a time after a backup. CheckDatabaseVersion asks and calls UpgradeDatabase, which
 * reports its outcome in message boxes rather than by a return value. The loop is driven by the
 * version stored in the database, so each script must raise that number itself.
 */
#include "DatabaseUpgrade.h"

#include "AppConfig.h"
#include "AppInfo.h"
#include "DatabaseBackup.h"
#include "DbConnection.h"
#include "PosDialogs.h"
#include "Resources.h"
#include "dmDatabaseInit.h"
#include "dmFirebird.h"

#include <stdexcept>

namespace {

std::string LoadUpgradeScript(int version) {
  return std::string(LoadResourceData(std::to_string(version), "VENDRA_SCRIPT"));
}

// Statements in order, each committing on its own; the first failing one stops the script.
void RunUpgradeScript(TDbConnection& connection, const std::string& script) {
  for (const std::string& statement : SplitScript(script))
    connection.ExecSQL(statement);
}

}  // namespace

bool CheckDatabaseVersion() {
  if (CheckDBVersionCompatible())
    return true;
  const std::string program = GetProgramDBVersionText();
  const std::string question = "This application requires database version " + program +
                               ".\r\nThe current database version is " + GetDatabaseVersionText() +
                               ".\r\n\r\nDo you want to upgrade the database to version " + program +
                               "?\r\nWarning: Once upgraded, this database cannot be used for software with database "
                               "version lesser than " +
                               program + ".";
  if (PosMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes)
    return false;
  UpgradeDatabase();
  // Checked again because UpgradeDatabase also returns normally after a failed backup or script.
  return CheckDBVersionCompatible();
}

void UpgradeDatabase() { UpgradeDatabase(LoadUpgradeScript, GetProgramDBVersion()); }

void UpgradeDatabase(const TUpgradeScriptSource& loadScript, int programVersion) {
  // Nothing is changed before the backup has succeeded. This call stands outside the try block, so
  // an exception from it goes on to the caller.
  if (!BackupDatabase(GetBackupFolder())) {
    PosMessageDlg("Failed to backup database. Upgrade aborted.", mtError, mbOK);
    return;
  }
  int version = 0;
  try {
    version = GetDatabaseVersion();
    while (version < programVersion) {
      // With version 3 stored and 5 required, scripts 4 and 5 run in turn. Loading happens inside
      // the try block, so a missing script is reported like a failing statement.
      RunUpgradeScript(GetConnection(), loadScript(version + 1));
      const int reached = GetDatabaseVersion();
      // Every script ends by storing its own number; one that does not would run again forever.
      if (reached <= version)
        throw std::runtime_error("The upgrade script of version " + std::to_string(version + 1) +
                                 " did not raise the database version.");
      version = reached;
    }
  } catch (const std::exception& e) {
    PosMessageDlg(std::string("Failed to upgrade: ") + e.what(), mtError, mbOK);
    return;
  }
  PosMessageDlg("Upgrade version " + std::to_string(version) + " successfully!", mtInformation, mbOK);
}
