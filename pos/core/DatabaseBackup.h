#pragma once

#include <string>

// Backups of the open database into ZIP archives, and restores of such archives as new database
// files in the data folder. Used on the UI thread.

// `folder` + "/" + the open database's file name without extension + "_BACKUP_" + the local time
// as "yyyymmdd_hhnnss" + ".FDB" (callers swap the extension). Creates `folder` when missing.
std::string BackupFileName(const std::string& folder);

// Backs the open database up into a new archive in `folder` (created when missing). The shared
// connection is closed meanwhile and always reopened afterwards. The archive gets the name of
// BackupFileName with ".zip" (with "_2", "_3", ... added when that name is taken), mode 0600, and
// appears only complete; no backup file stays behind. False after showing "Failed to create backup
// folder: <folder>" when the folder cannot be made, and when the engine wrote no backup; engine
// and archive errors propagate after the connection was reopened.
bool BackupDatabase(const std::string& folder);

// As BackupDatabase, for a database file other than the open one (same user and engine as the
// shared connection); the shared connection stays open. Errors propagate.
bool BackupOtherDatabase(const std::string& databasePath, const std::string& folder);

// Restores the archive `zipPath` as the new file `newFileName` in the data folder. Only the
// archive's first entry is unpacked, by its base name, into a private temporary folder (size
// capped); the engine restores to a temporary name that is renamed into place when complete.
// True when restored; false when the archive has no entry, its first entry is no regular file or
// too large, or the target exists. Engine errors propagate and leave no target behind.
bool RestoreDatabase(const std::string& zipPath, const std::string& newFileName);

// The first free name "Kassora-NNNN.FDB" in the data folder, trying `listedCount` + 1 and up to
// 10000 numbers after it. When all are taken, shows "Unable to generate unique filename for
// restore." and answers "".
std::string NewRestoreFileName(int listedCount);

// The full path of the newest "*.zip" file directly in `folder` (latest last-write time; among
// equal times the first listed); "" when the folder is missing or holds none.
std::string GetNewestZipFile(const std::string& folder);
