#pragma once

#include <stdexcept>
#include <string>

class TDbConnection;

// Versions of the program and of its database.

// Raised when the open database is newer than this program understands.
class EDatabaseVersionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The program's own version, as shown by the main window and sent by the synchronisation.
std::string GetAppVersion();

// The database version this program works with: the first two bytes of the resource DB_MAJOR
// (type POS_DB) as an unsigned little-endian number; 0 when the resource is missing or short.
int GetProgramDBVersion();
std::string GetProgramDBVersionText();

// The version stored in the database (POS_REGISTRY "db.version"); 0 when the row is missing or
// does not hold a whole number. Database errors propagate.
int GetDatabaseVersion(TDbConnection& connection);
int GetDatabaseVersion();  // on the shared connection
std::string GetDatabaseVersionText();

// True when the stored version equals the program's, false when it is lower. Throws
// EDatabaseVersionError with the text the user sees when it is higher.
bool CheckDBVersionCompatible();
