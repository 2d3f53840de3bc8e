#include "DatabaseScript.h"

#include <AppSession.h>
#include <BackupArchive.h>
#include <DatabaseBackup.h>
#include <DbConnection.h>
#include <FbServices.h>
#include <PosDialogs.h>
#include <dmDatabaseInit.h>
#include <dmFirebird.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

bool IsSameDatabaseFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  if (fs::exists(a, ec) && fs::exists(b, ec)) return fs::equivalent(a, b, ec);
  return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

bool ExecuteScriptFile(const std::string& dbPath, const std::string& scriptPath, std::string& error) {
  error.clear();
  if (!fs::exists(dbPath)) {
    error = "Database file not found: " + dbPath;
    return false;
  }
  if (!fs::exists(scriptPath)) {
    error = "SQL script file not found: " + scriptPath;
    return false;
  }
  std::ifstream in(scriptPath, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  if (script.starts_with("\xEF\xBB\xBF")) script.erase(0, 3);

  std::unique_ptr<TDbConnection> own;
  TDbConnection* connection = &GetConnection();
  if (!IsSameDatabaseFile(dbPath, TAppSession::DBPath)) {
    TDbConnectionParams params = GetConnection().Params();
    params.Database = dbPath;
    own = std::make_unique<TDbConnection>(params);
    own->Connect();
    connection = own.get();
  }
  for (const std::string& statement : SplitScript(script)) connection->ExecSQL(statement);
  return true;
}

namespace {

std::string BackupStamp() {
  const TDateTime now = LocalNow();
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(std::chrono::floor<std::chrono::seconds>(now - day));
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u_%02ld%02ld%02ld", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), long(time.hours().count()), long(time.minutes().count()),
                long(time.seconds().count()));
  return text;
}

}  // namespace

bool BackupDatabaseFile(const std::string& dbPath, const std::string& folder) {
  if (IsSameDatabaseFile(dbPath, TAppSession::DBPath)) return BackupDatabase(folder);
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec || !fs::is_directory(folder)) {
    PosMessageDlg("Failed to create backup folder: " + folder, mtError, mbOK);
    return false;
  }
  TDbConnectionParams params = GetConnection().Params();
  params.Database = dbPath;
  const std::string base = (fs::path(folder) / (fs::path(dbPath).stem().string() + "_BACKUP_" + BackupStamp())).string();
  std::string stem = base;
  for (int n = 2; fs::exists(stem + ".zip"); ++n) stem = base + "_" + std::to_string(n);
  // The embedded engine writes as this process: the work file stays in a private folder. A server
  // writes as its own account and can only write into the folder itself.
  std::unique_ptr<TPrivateTempFolder> work;
  if (params.ConnectionType == ctEmbedded) work = std::make_unique<TPrivateTempFolder>(folder);
  const fs::path workFolder = work ? work->Path() : fs::path(folder);
  const std::string backupFile = (workFolder / fs::path(stem).filename()).string() + ".fbk";
  bool written = false;
  try {
    TFbServices::Backup(params, backupFile);
    if (fs::exists(backupFile)) {
      WriteBackupArchive(backupFile, stem + ".zip");
      written = true;
    }
  } catch (...) {
    fs::remove(backupFile, ec);
    throw;
  }
  fs::remove(backupFile, ec);
  return written;
}
