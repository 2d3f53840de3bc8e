/*
 * Routes a script run or a backup by whether the path is the database the program has open.
 * IsSameDatabaseFile decides for both: the open file uses the shared connection or its backup
 * routine, any other file is handled apart.
 */
#include "DatabaseScript.h"

#include <AppSession.h>
#include <DatabaseBackup.h>
#include <DbConnection.h>
#include <dmDatabaseInit.h>
#include <dmFirebird.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

bool IsSameDatabaseFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Compares the files themselves, so a link or a relative path still matches. This needs both to
  // exist; otherwise the normalised paths are compared.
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
  // A leading UTF-8 byte-order mark would otherwise become part of the first statement.
  if (script.starts_with("\xEF\xBB\xBF")) script.erase(0, 3);

  // Owns the extra connection until the function returns or a statement throws.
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

bool BackupDatabaseFile(const std::string& dbPath, const std::string& folder) {
  if (IsSameDatabaseFile(dbPath, TAppSession::DBPath)) return BackupDatabase(folder);
  return BackupOtherDatabase(dbPath, folder);
}
