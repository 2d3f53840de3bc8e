#pragma once

#include <string>

#include <DbError.h>

// Thrown when another copy of the program already has the database open.
class EDatabaseInUse : public EDatabaseError {
public:
  using EDatabaseError::EDatabaseError;
};

// Keeps a second copy of the program off a database file that one copy has open: an exclusive
// lock on a file named after the database file's device and inode in the user's private engine
// folder (PrivateEngineFolder), so two paths to the same file meet on one lock. The lock goes
// with the process, also when it is killed. Held from Acquire until Release or destruction.
class TDatabaseInstanceLock {
public:
  TDatabaseInstanceLock() = default;
  ~TDatabaseInstanceLock();
  TDatabaseInstanceLock(const TDatabaseInstanceLock&) = delete;
  TDatabaseInstanceLock& operator=(const TDatabaseInstanceLock&) = delete;

  // Locks `database` (an existing file) in place of the one held before. Throws EDatabaseInUse
  // "Kassora is already running on this database:\n<path>" when another copy holds it, and
  // EDatabaseError when the lock file cannot be made.
  void Acquire(const std::string& database);
  void Release();

private:
  int FHandle = -1;
};
