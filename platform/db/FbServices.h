#pragma once

#include <string>

#include "DbConnection.h"

// Backup and restore through the engine's services manager on this machine, in the engine's own
// backup format (the .fbk files that gbak writes and reads). Both run to the end before returning;
// the engine's errors throw EDatabaseError with its message and code.
//
// The database must not be attached elsewhere in this process in a way that blocks the engine:
// with the embedded engine the backup reads the file while other attachments of this process may
// stay open, but callers close the shared one so the backup sees a settled file.
class TFbServices {
public:
  // Writes a backup of `params.Database` to `backupFile` (replaced when it exists), logging in as
  // `params.UserName` with `params.Password` through the engine `params.ConnectionType` names.
  static void Backup(const TDbConnectionParams& params, const std::string& backupFile);
  // Creates the database `params.Database` from `backupFile`. Fails when that file exists: the
  // engine never overwrites a database here. A file the engine left behind after a failure is
  // removed.
  static void Restore(const TDbConnectionParams& params, const std::string& backupFile);
};
