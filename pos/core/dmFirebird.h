#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "DatabaseInstanceLock.h"
#include "DbConnection.h"
#include "DbError.h"

// The program's one shared connection to its local database, and the creation of a new database
// file. Used on the UI thread only; a worker thread copies GetConnection().Params() here and opens
// a TDbConnection of its own.

// The password of the database administrator account (SYSDBA), an installation setting used to
// create, open, back up and restore the local database. Defaults to "masterkey" until the settings
// store supplies the installed value at start-up.
const std::string& DatabaseAdminPassword();
void SetDatabaseAdminPassword(std::string password);

// The session time-zone text of a local offset: "+08:00", "+05:30", "-03:00", "+00:00" for UTC.
std::string SessionTimeZoneText(std::chrono::minutes offset);
// The text for the computer's zone at this moment, daylight saving included.
std::string CurrentSessionTimeZone();

// What the backup and restore services need to reach the engine the same way as the connection.
struct TFirebirdDriverLink {
  TConnectionType ConnectionType = ctEmbedded;
};

class TFirebirdHelper {
public:
  explicit TFirebirdHelper(TConnectionType connectionType);
  ~TFirebirdHelper();

  // Opens ADatabase. A missing file is first created complete (tables, indexes, default rows)
  // under a temporary name in the same folder and renamed into place only when all of that
  // succeeded, so a failed creation never leaves a file that a later start would take as a valid
  // database. An embedded database is opened by one copy of the program at a time: another copy's
  // file throws EDatabaseInUse before the engine touches it. Engine and file errors propagate
  // (EDatabaseError).
  void Connect(const std::string& database);
  // Creates an empty UTF8 database at ADatabase (folders included); does nothing when it exists.
  void CreateDatabase(const std::string& database);
  // Never throws for a closed connection.
  void Disconnect();

  TDbConnection& Connection() { return FConn; }
  const TFirebirdDriverLink& DriverLink() const { return FBDriver; }

private:
  TDbConnectionParams ParamsFor(const std::string& database) const;
  void CreateNewDatabase(const std::string& database);

  TFirebirdDriverLink FBDriver;
  TDatabaseInstanceLock FLock;
  TDbConnection FConn;
};

// The message for a database that cannot be opened: the file and the cause in plain words, the
// engine's own text only where no plainer one fits.
std::string CannotOpenDatabaseText(const std::string& path, const EDatabaseError& error);

// Creates the process-wide helper on first use with AConnectionType (the type of later calls is
// ignored: it is fixed for the life of the process), then disconnects and connects to APath.
void ConnectDatabase(const std::string& path, TConnectionType connectionType);
// Closes the shared connection when the helper exists; the helper stays.
void DisconnectDatabase();
// The shared connection. Throws EDatabaseError "Database connection not initialized." before the
// first ConnectDatabase.
TDbConnection& GetConnection();
// Throws EDatabaseError "Database connection not initialized." before the first ConnectDatabase.
const TFirebirdDriverLink& GetDriverLink();
