/*
 * Opens the local database, prints one line about it and closes it again. The steps run inside one
 * try block, so an exception from one of them becomes an error line and exit code 1.
 */
#include "ConsoleStart.h"

#include "AppConfig.h"
#include "DbQuery.h"
#include "HelperFunction.h"
#include "MachineSettings.h"
#include "dmFirebird.h"

#include <sys/stat.h>

#include <exception>
#include <ostream>

std::string DescribeDatabase(const std::string& path) {
  auto q = NewQuery();
  // The two conditions leave out system tables and views, which RDB$RELATIONS also lists.
  q->SetSQL("SELECT COUNT(*) AS N FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0 AND RDB$VIEW_BLR IS NULL");
  q->Open();
  const std::int64_t tables = q->FieldByName("N").AsInt64();
  q->SetSQL("SELECT RVALUE FROM POS_REGISTRY WHERE RNAME = 'db.version'");
  q->Open();
  const std::string version = q->Eof() ? "(none)" : q->FieldByName("RVALUE").AsString();
  return path + ": " + std::to_string(tables) + " tables, db.version " + version;
}

int RunConsoleStart(std::ostream& out, std::ostream& err) {
  try {
    // The password has to be in place before the connection is opened; without a stored one this
    // step is skipped.
    if (const auto password = ReadMachineSecret(MachineKeys::DatabaseAdminPassword)) SetDatabaseAdminPassword(*password);
    // The data folder holds the database files and their backups: nobody else may read it.
    ::chmod(GetDataFolder().c_str(), 0700);
    const std::string path = GetDefaultDatabasePath();
    ConnectDatabase(path, ctEmbedded);
    out << DescribeDatabase(path) << "\n";
    DisconnectDatabase();
    return 0;
  } catch (const std::exception& e) {
    err << "Kassora: " << e.what() << "\n";
    return 1;
  }
}
