/*
 * Gives each start-up hook and the user list slot a default only where it is still empty, so a
 * caller's own choice must be in place before this runs, and a second call with the same hooks
 * changes nothing.
 */
#include "ShellWindows.h"

#include "CustomerDisplay.fm.h"
#include "Kassora.Startup.h"
#include "MaintainBackupDatabase.fm.h"
#include "ModuleRegistry.h"
#include "SwitchDB.fm.h"
#include "UserList.Listing.fm.h"

void InstallShellWindows(TStartupHooks& hooks) {
  if (!hooks.ChooseDatabase)
    hooks.ChooseDatabase = [](std::string& path, std::string& timestamp) { return TfrmSwitchDB::Execute(path, timestamp); };
  if (!hooks.BackupWindow) hooks.BackupWindow = [](QWidget* owner) { TfrmMaintainBackupDatabase::Execute(owner); };
  if (!hooks.ShowCustomerDisplay) hooks.ShowCustomerDisplay = [] { ShowCustomerDisplay(); };
  if (!ModuleFactory(TModuleForm::mfUserList))
    RegisterModuleForm(TModuleForm::mfUserList,
                       [](QWidget* owner, IMainWindow&) -> TBaseForm* { return new TfrmUserListing(owner); });
}
