/*
 * Writes bytes to a uniquely named temporary file and renames it over the target at the end. The
 * order is Open, any number of Write calls, then Commit or Discard; Discard can be repeated, since
 * it resets the descriptor and the name.
 */
#include "HttpClient.OutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string THttpOutputFile::Failure(int error) const {
  return "cannot write " + FTarget.string() + ": " + std::strerror(error);
}

std::string THttpOutputFile::Open() {
  // The temporary file shares the target's folder, so the rename stays within one file system.
  FTempName = FTarget.string() + ".XXXXXX";
  FFd = ::mkstemp(FTempName.data());  // mode 0600
  if (FFd < 0) {
    const int error = errno;
    FTempName.clear();
    return Failure(error);
  }
  return {};
}

std::string THttpOutputFile::Write(const char* data, std::size_t size) {
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = ::write(FFd, data + written, size - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failure(n < 0 ? errno : EIO);
    written += std::size_t(n);
  }
  return {};
}

std::string THttpOutputFile::Commit() {
  // The bytes must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  int error = ::fsync(FFd) == 0 ? 0 : errno;
  struct stat old {};
  if (error == 0 && ::stat(FTarget.c_str(), &old) == 0) ::fchmod(FFd, old.st_mode & 07777);
  if (::close(FFd) != 0 && error == 0) error = errno;
  FFd = -1;
  if (error == 0 && std::rename(FTempName.c_str(), FTarget.c_str()) != 0) error = errno;
  if (error != 0) {
    Discard();
    return Failure(error);
  }
  FTempName.clear();
  return {};
}

void THttpOutputFile::Discard() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (!FTempName.empty()) ::unlink(FTempName.c_str());
  FTempName.clear();
}
