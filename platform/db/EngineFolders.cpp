#include "EngineFolders.h"

#include "DbError.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Makes `folder` (its parents as needed) and insists that it is a real folder of this user that
// nobody else may enter.
void MakePrivateFolder(const std::string& folder) {
  const std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    struct stat parent {};
    if (::stat(folder.substr(0, slash).c_str(), &parent) != 0) MakePrivateFolder(folder.substr(0, slash));
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EDatabaseError("Cannot create the database engine's folder \"" + folder + "\": " + std::strerror(errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
    throw EDatabaseError("The database engine's folder \"" + folder + "\" is not a folder of this user.");
  if ((info.st_mode & 0077) != 0) ::chmod(folder.c_str(), 0700);
}

}  // namespace

std::string PrivateEngineFolder() {
  if (const std::string runtime = Variable("XDG_RUNTIME_DIR"); !runtime.empty()) return runtime + "/kassora/firebird";
  std::string cache = Variable("XDG_CACHE_HOME");
  if (cache.empty()) cache = Variable("HOME") + "/.cache";
  return cache + "/kassora/firebird";
}

void UsePrivateEngineFolders() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string folder = PrivateEngineFolder();
    // Made even when the engine's folders are set already: the program keeps its own locks here.
    MakePrivateFolder(folder);
    for (const auto& [variable, name] : {std::pair{"FIREBIRD_LOCK", "/lock"}, std::pair{"FIREBIRD_TMP", "/tmp"}}) {
      if (!Variable(variable).empty()) continue;
      MakePrivateFolder(folder + name);
      ::setenv(variable, (folder + name).c_str(), 1);
    }
  });
}
