#include "DatabaseBackup.h"

#include "AppConfig.h"
#include "BackupArchive.h"
#include "DateTime.h"
#include "FbServices.h"
#include "PosDialogs.h"
#include "dmFirebird.h"

#include <AsciiText.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

std::string TimeStampText(TDateTime moment) {
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(moment - day));
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u_%02ld%02ld%02ld", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), long(time.hours().count()), long(time.minutes().count()),
                long(time.seconds().count()));
  return text;
}

// Where the engine writes a work file for `target`. The embedded engine writes as this process, so
// the file goes into a private folder beside the target; a server writes as its own account and
// can only write beside the target itself.
struct TWorkPlace {
  std::unique_ptr<TPrivateTempFolder> Private;
  fs::path Folder;
};

TWorkPlace WorkPlaceBeside(const fs::path& folder, TConnectionType connectionType) {
  TWorkPlace place;
  if (connectionType == ctEmbedded) {
    place.Private = std::make_unique<TPrivateTempFolder>(folder);
    place.Folder = place.Private->Path();
  } else {
    place.Folder = folder;
  }
  return place;
}

// Reopens the shared connection, whatever happened before. An earlier failure wins over a failure
// to reconnect: it is the one the user needs to see.
void Reconnect(const TDbConnectionParams& params, std::exception_ptr failure) {
  try {
    ConnectDatabase(params.Database, params.ConnectionType);
  } catch (...) {
    if (!failure)
      throw;
  }
  if (failure)
    std::rethrow_exception(failure);
}

}  // namespace

namespace {

// `folder` / the database's file name without extension + "_BACKUP_" + the local time as
// "yyyymmdd_hhnnss", without an extension.
fs::path BackupStem(const std::string& database, const std::string& folder) {
  return fs::path(folder) / (fs::path(database).stem().string() + "_BACKUP_" + TimeStampText(LocalNow()));
}

}  // namespace

std::string BackupFileName(const std::string& folder) {
  fs::create_directories(folder);
  return BackupStem(GetConnection().Params().Database, folder).string() + ".FDB";
}

namespace {

bool MakeBackupFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    PosMessageDlg("Failed to create backup folder: " + folder, mtError, mbOK);
    return false;
  }
  return true;
}

// Backs the database `params` names up into a new archive in the existing `folder`; the archive
// appears only complete and no backup file stays behind.
bool ArchiveBackup(const TDbConnectionParams& params, const std::string& folder) {
  // Two backups within one second would share a name; the later one gets a number.
  const fs::path base = BackupStem(params.Database, folder);
  fs::path stem = base;
  for (int n = 2; fs::exists(stem.string() + ".zip") || fs::exists(stem.string() + ".fbk"); ++n)
    stem = base.string() + "_" + std::to_string(n);

  const TWorkPlace work = WorkPlaceBeside(folder, params.ConnectionType);
  const std::string backupFile = (work.Folder / stem.filename()).string() + ".fbk";
  bool written = false;
  std::error_code ec;
  try {
    TFbServices::Backup(params, backupFile);
    if (fs::exists(backupFile)) {
      WriteBackupArchive(backupFile, stem.string() + ".zip");
      written = true;
    }
  } catch (...) {
    fs::remove(backupFile, ec);
    throw;
  }
  fs::remove(backupFile, ec);
  return written;
}

}  // namespace

bool BackupDatabase(const std::string& folder) {
  if (!MakeBackupFolder(folder)) return false;
  const TDbConnectionParams params = GetConnection().Params();
  DisconnectDatabase();
  bool written = false;
  std::exception_ptr failure;
  try {
    written = ArchiveBackup(params, folder);
  } catch (...) {
    failure = std::current_exception();
  }
  Reconnect(params, failure);
  return written;
}

bool BackupOtherDatabase(const std::string& databasePath, const std::string& folder) {
  if (!MakeBackupFolder(folder)) return false;
  TDbConnectionParams params = GetConnection().Params();
  params.Database = databasePath;
  return ArchiveBackup(params, folder);
}

bool RestoreDatabase(const std::string& zipPath, const std::string& newFileName) {
  const fs::path dataFolder = GetDataFolder();
  const fs::path target = dataFolder / newFileName;
  TPrivateTempFolder unpacked(fs::temp_directory_path());
  const std::string backupFile = ExtractFirstEntry(zipPath, unpacked.Path().string());
  if (backupFile.empty() || fs::exists(target))
    return false;

  TDbConnectionParams params;
  params.UserName = "SYSDBA";
  params.Password = DatabaseAdminPassword();
  params.ConnectionType = GetDriverLink().ConnectionType;
  const TWorkPlace work = WorkPlaceBeside(dataFolder, params.ConnectionType);
  // A half-restored file must never carry the name a user would pick: restore under a work name,
  // then move it into place.
  params.Database = (work.Folder / ("." + newFileName + ".restoring")).string();
  TFbServices::Restore(params, backupFile);
  if (::chmod(params.Database.c_str(), 0600) != 0 ||
      ::renameat2(AT_FDCWD, params.Database.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
    const std::string reason = std::strerror(errno);
    std::error_code ec;
    fs::remove(params.Database, ec);
    throw std::runtime_error("Cannot store the restored database as " + target.string() + ": " + reason);
  }
  return true;
}

std::string NewRestoreFileName(int listedCount) {
  const fs::path dataFolder = GetDataFolder();
  for (int n = listedCount + 1; n <= listedCount + 10001; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Kassora-%.4d.FDB", n);
    if (!fs::exists(dataFolder / name))
      return name;
  }
  PosMessageDlg("Unable to generate unique filename for restore.", mtError, mbOK);
  return {};
}

std::string GetNewestZipFile(const std::string& folder) {
  std::error_code ec;
  std::string newest;
  fs::file_time_type newestTime;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    // ASCII comparison: the locale's tolower would turn the 'I' of ".ZIP" into a dotless i in Turkish.
    if (!SameTextAscii(entry.path().extension().string(), ".zip") || !entry.is_regular_file(ec))
      continue;
    const auto time = entry.last_write_time(ec);
    if (!ec && (newest.empty() || time > newestTime)) {
      newest = entry.path().string();
      newestTime = time;
    }
  }
  return newest;
}
