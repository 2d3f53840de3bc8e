/*
 * Holds an exclusive flock on a per-database lock file for as long as the descriptor in FHandle
 * stays open. Acquire drops the previous lock first, so after a failed call no lock is held.
 */
#include "DatabaseInstanceLock.h"

#include <EngineFolders.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

TDatabaseInstanceLock::~TDatabaseInstanceLock() { Release(); }

void TDatabaseInstanceLock::Acquire(const std::string& database) {
  Release();
  struct stat file {};
  if (::stat(database.c_str(), &file) != 0)
    throw EDatabaseError("Cannot open the database \"" + database + "\": " + std::strerror(errno));
  UsePrivateEngineFolders();
  const std::string lockFile = PrivateEngineFolder() + "/kassora-" + std::to_string(file.st_dev) + "-" +
                               std::to_string(file.st_ino) + ".lock";
  // O_CLOEXEC keeps a program started from this one from inheriting the descriptor and holding the
  // lock on. The file's mere existence means nothing; only the flock counts.
  const int handle = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (handle < 0)
    throw EDatabaseError("Cannot create the lock file \"" + lockFile + "\": " + std::strerror(errno));
  if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    // Saved at once because close may overwrite errno.
    const int error = errno;
    ::close(handle);
    if (error == EWOULDBLOCK) throw EDatabaseInUse("Kassora is already running on this database:\n" + database);
    throw EDatabaseError("Cannot lock the database \"" + database + "\": " + std::strerror(error));
  }
  FHandle = handle;
}

void TDatabaseInstanceLock::Release() {
  if (FHandle < 0) return;
  ::close(FHandle);
  FHandle = -1;
}
