#pragma once

#include <DateTime.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Where the next data package comes from, and fetching it: an unpaired terminal asks for a pairing
// PIN or a package file; a paired one asks the metadata service by its uuid and hash. When the
// service cannot deliver, the newest package of the local sync folder (registry sync.localPath)
// may be taken instead. A downloaded package is copied to the configured USB drive
// ("POS_Metadata" folder, named uuid + "_" + its UTC stamp), its program version is checked, the
// identity stored, and it goes to the import. UI thread only; the HTTPS request blocks it for at
// most the time-outs of TSyncMetadataSettings.
//
// Registry keys: POSGUID (uuid), POSHASH (the service's hash, protected), accessToken (read only
// here: whether one is stored), syncTime (HTTP date of the last import), usb.enable,
// sync.localPath. Package file names (uuid "_" yyyymmddhhnnss ".zip") carry their stamps in UTC.

// How the metadata service is reached.
struct TSyncMetadataSettings {
  // https address ending in /metadata; empty: no service, the download fails with a message and
  // only the local fallback can deliver.
  std::string Endpoint{};
  // Trusted certificates (PEM) in place of the system's store; empty for the system's store.
  std::string CaFile{};
  long ConnectTimeoutMs = 10000;
  // A transfer that moves no byte for this long is given up.
  long ReadTimeoutSec = 20;
  // The largest package taken; a larger answer fails and leaves no file.
  std::size_t MaxPackageBytes = std::size_t(1) << 30;
};

// The installation's settings (machine settings file: Metadata.Endpoint, Metadata.CaFile).
TSyncMetadataSettings ReadSyncMetadataSettings();

// What the synchronisation asks of the rest of the program; the program fills these with the real
// import, dialog and drive watcher, tests with fakes. Message boxes go through PosMessageDlg.
struct TSyncMetadataServices {
  // Imports one package; reports its own failures and never throws.
  std::function<void(const std::string& zipPath)> ImportPackage;
  // The error box "Error in <context>: ..." of the import.
  std::function<void(const std::string& context, const std::string& message)> ShowSyncError;
  // The import's pending values: the local moment of the package being synchronised (a default
  // TDateTime{} for none, so the import leaves syncTime alone) and a token not stored yet.
  std::function<void(TDateTime local)> SetPendingSyncTime;
  std::function<void(const std::string& token)> SetPendingAccessToken;
  // The import's temporary folder; the download folder "Kassora_Downloads" is made below it.
  std::function<std::string()> SyncTempFolder;
  // The pairing dialog: the PIN, else the chosen package's path, else "" (cancelled).
  std::function<std::string()> AskPinOrZip;
  // Roots of the removable drives mounted now.
  std::function<std::vector<std::string>()> RemovableDrives;
  // Default: ReadSyncMetadataSettings.
  std::function<TSyncMetadataSettings()> Settings;
  // The busy window while the service is asked.
  std::function<void(const std::string& text)> ShowBusy;
  std::function<void()> CloseBusy;
};

// The texts the user sees, for callers and tests that compare them.
inline constexpr std::string_view UpToDateText = "Database is already up-to-date.";
inline constexpr std::string_view ServerOlderText = "Database is more recent than the server.";

// The synchronisation behind the main window's button: true when a package was handed to the
// import (whatever the import's outcome), false otherwise. Never throws: every failure ends in a
// message box. Only a package the download produced is deleted at the end; a chosen or local
// package stays.
bool RunMetadataSync(const TSyncMetadataServices& services);

// True when the ZIP holds an entry named exactly the program version + ".txt"; otherwise shows the
// version mismatch through ShowSyncError and answers false. Throws std::runtime_error when the
// file is no readable ZIP.
bool CheckPackageVersion(const TSyncMetadataServices& services, const std::string& zipPath);

// POSGUID := uuid; POSHASH := hash (protected) unless the hash is empty.
void StoreSyncIdentity(const std::string& uuid, const std::string& hash);
// Deletes POSGUID, POSHASH and accessToken: the next synchronisation pairs again.
void ResetSyncIdentity();

// The moment of a stamp "yyyymmddhhnnss" in its first 14 characters (no zone attached). Throws
// EConvertError "Invalid time format" when shorter, and EConvertError for non-digits or an
// impossible date.
TDateTime ParseSyncStamp(std::string_view text);

// Query values as RFC 3986 percent-encoding: letters, digits and "-._~" stay, every other byte
// becomes %XX.
std::string PercentEncode(std::string_view text);
