/*
 * Owns the process's single database connection behind a helper created on first use.
 * ConnectDatabase closes whatever is open, then the helper creates a missing file, takes the
 * instance lock for embedded use and connects; GetConnection hands the result to the rest of the
 * program. Each connect reads the administrator password afresh, so SetDatabaseAdminPassword has
 * to run before ConnectDatabase and leaves an open connection as it is.
 */
#include "dmFirebird.h"

#include "DateTime.h"
#include "DbError.h"
#include "dmDatabaseInit.h"

#include <ibase.h>

#include <filesystem>
#include <system_error>

namespace {

std::string& AdminPassword() {
  static std::string password = "masterkey";
  return password;
}

std::unique_ptr<TFirebirdHelper>& Helper() {
  static std::unique_ptr<TFirebirdHelper> helper;
  return helper;
}

// Keeps the last two digits and pads with a zero: 8 gives "08".
std::string TwoDigits(long v) { return std::string{char('0' + v / 10 % 10), char('0' + v % 10)}; }

}  // namespace

const std::string& DatabaseAdminPassword() { return AdminPassword(); }

void SetDatabaseAdminPassword(std::string password) { AdminPassword() = std::move(password); }

// The zone abbreviation "GMT", "GMT+08" or "GMT+05:30" with "GMT" removed; an empty result is
// "+00:00" and a bare "+08" gets ":00", so every result is a signed hours-and-minutes offset.
std::string SessionTimeZoneText(std::chrono::minutes offset) {
  std::string text;
  if (offset.count() != 0) {
    // Sign and size are split first, because / and % on a negative count would give negative
    // digits: -210 becomes 210, then "-03" and ":30".
    const long total = offset.count() < 0 ? -offset.count() : offset.count();
    text = std::string(offset.count() < 0 ? "-" : "+") + TwoDigits(total / 60);
    if (total % 60 != 0) text += ":" + TwoDigits(total % 60);
  }
  if (text.empty()) return "+00:00";
  if (text.size() == 3) text += ":00";
  return text;
}

std::string CurrentSessionTimeZone() { return SessionTimeZoneText(LocalOffsetAt(UtcNow())); }

TFirebirdHelper::TFirebirdHelper(TConnectionType connectionType) { FBDriver.ConnectionType = connectionType; }

TFirebirdHelper::~TFirebirdHelper() = default;

TDbConnectionParams TFirebirdHelper::ParamsFor(const std::string& database) const {
  TDbConnectionParams params;
  params.Database = database;
  params.UserName = "SYSDBA";
  params.Password = DatabaseAdminPassword();
  params.CharacterSet = "UTF8";
  params.ConnectionType = FBDriver.ConnectionType;
  return params;
}

void TFirebirdHelper::CreateDatabase(const std::string& database) {
  if (std::filesystem::exists(database)) return;
  TDbConnection::CreateDatabase(ParamsFor(database));
}

void TFirebirdHelper::CreateNewDatabase(const std::string& database) {
  const std::string building = database + ".creating";
  std::error_code ec;
  std::filesystem::remove(building, ec);  // left over from a creation that was cut short
  try {
    TDbConnection::CreateDatabase(ParamsFor(building));
    FConn.SetParams(ParamsFor(building));
    FConn.Connect();
    InitializeDatabase(FConn);
    // Closed before the rename, so the engine no longer holds the file under its temporary name.
    FConn.Disconnect();
    std::filesystem::rename(building, database);
  } catch (...) {
    try {
      FConn.Disconnect();
    } catch (const EDatabaseError&) {
      // The creation error is the one to report.
    }
    // The error_code overload keeps a failed clean-up from replacing the exception that is
    // rethrown below.
    std::filesystem::remove(building, ec);
    throw;
  }
}

void TFirebirdHelper::Connect(const std::string& database) {
  if (!std::filesystem::exists(database)) CreateNewDatabase(database);
  TDbConnectionParams params = ParamsFor(database);
  // Firebird 3.0 has no session time zone; the offset travels with the parameters for callers
  // that show it, and moments are stored as UTC by the database layer.
  params.SessionTimeZone = CurrentSessionTimeZone();
  FConn.SetParams(std::move(params));
  if (FBDriver.ConnectionType == ctEmbedded) FLock.Acquire(database);
  try {
    FConn.Connect();
  } catch (...) {
    // A failed connect gives the lock back, so that a retry or another copy can take it.
    FLock.Release();
    throw;
  }
}

void TFirebirdHelper::Disconnect() {
  // The connection closes first; releasing the lock earlier would let another copy open a file
  // this engine still uses.
  FConn.Disconnect();
  FLock.Release();
}

std::string CannotOpenDatabaseText(const std::string& path, const EDatabaseError& error) {
  const std::string& engine = error.what();
  std::string cause;
  // isc_io_error covers several causes, so the engine's wording, matched with letter case, picks
  // between them; an I/O error with none of these phrases falls through to the last branch and
  // shows the engine's text.
  if (error.EngineCode() == isc_io_error && engine.find("less than expected") != std::string::npos)
    cause = "the file is shorter than a database, cut off or empty";
  else if (error.EngineCode() == isc_io_error && engine.find("Permission denied") != std::string::npos)
    cause = "this user may not open the file";
  else if (error.EngineCode() == isc_io_error && engine.find("No such file") != std::string::npos)
    cause = "the file does not exist";
  else if (error.EngineCode() == isc_bad_db_format)
    cause = "the file is not a database, or its beginning is damaged";
  else if (error.EngineCode() == isc_wrong_ods || error.EngineCode() == isc_badodsver)
    cause = "the file is damaged, or was made by another version of the database engine";
  else
    cause = "the database engine reports: " + engine;
  return "The database \"" + path + "\" cannot be opened: " + cause + ".";
}

void ConnectDatabase(const std::string& path, TConnectionType connectionType) {
  if (!Helper()) Helper() = std::make_unique<TFirebirdHelper>(connectionType);
  // Needed on a repeated call: it closes the old file and frees its lock before the next path is
  // opened. If Connect then throws, the helper remains, and GetConnection returns a connection
  // that is not open instead of throwing.
  Helper()->Disconnect();
  Helper()->Connect(path);
}

void DisconnectDatabase() {
  if (Helper()) Helper()->Disconnect();
}

TDbConnection& GetConnection() {
  if (!Helper()) throw EDatabaseError("Database connection not initialized.");
  return Helper()->Connection();
}

const TFirebirdDriverLink& GetDriverLink() {
  if (!Helper()) throw EDatabaseError("Database connection not initialized.");
  return Helper()->DriverLink();
}
