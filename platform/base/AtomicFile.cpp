/*
 * Writes the bytes to a uniquely named sibling file and renames it over the target; the first
 * error is kept in one variable, skips the remaining steps and decides the cleanup.
 */
#include "AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  std::string tempName = file.string() + ".XXXXXX";
  const int fd = ::mkstemp(tempName.data());  // mode 0600
  if (fd < 0) return std::strerror(errno);
  std::size_t written = 0;
  int error = 0;
  while (error == 0 && written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    // A write may take only part of the bytes, so the loop continues from written; zero progress
    // counts as EIO.
    if (n <= 0) error = n < 0 ? errno : EIO;
    else written += std::size_t(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  struct stat old {};
  if (error == 0 && ::stat(file.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(tempName.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(tempName.c_str());
    return std::strerror(error);
  }
  return {};
}
