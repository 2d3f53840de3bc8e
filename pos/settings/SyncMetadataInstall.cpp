/*
 * Connects the synchronisation to the real program by filling its service struct with the import,
 * dialog, drive, settings and busy-window calls. InstallMetadataSync then stores a struct of this
 * kind in the startup hook, where a caller may have replaced single members first.
 */
#include "SyncMetadataInstall.h"

#include "ImportDatabase.h"
#include "SyncMetadata.fm.h"

#include <Kassora.Startup.h>
#include <LoadingDialog.fm.h>
#include <USBDetector.h>

TSyncMetadataServices ProgramSyncMetadataServices() {
  TSyncMetadataServices s;
  s.ImportPackage = ImportDataPackage;
  s.ShowSyncError = ShowSyncError;
  s.SetPendingSyncTime = [](TDateTime local) { PendingSyncTime = local; };
  s.SetPendingAccessToken = [](const std::string& token) { PendingAccessToken = token; };
  s.SyncTempFolder = SyncTempFolder;
  s.AskPinOrZip = [] { return TfrmSyncMetadata::AskPinOrZip(); };
  s.RemovableDrives = [] {
    TUSBDetector detector;
    std::vector<std::string> drives;
    detector.ScanAvailableDrives(&drives);
    return drives;
  };
  s.Settings = ReadSyncMetadataSettings;
  s.ShowBusy = [](const std::string& text) { ShowLoading(nullptr, "HOURGLASS", text); };
  s.CloseBusy = [] { FreeLoading(); };
  return s;
}

void InstallMetadataSync(TStartupHooks& hooks, TSyncMetadataServices services) {
  // The hook owns the services by value, so they outlive this call and serve repeated runs.
  hooks.RunMetadataSync = [services = std::move(services)] { return RunMetadataSync(services); };
}
