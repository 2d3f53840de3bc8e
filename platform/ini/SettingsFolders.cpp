/*
 * Works out where per-user settings and shared machine data live, taking the first environment
 * variable that is set and falling back to a folder under the user's home. Nothing is cached, so a
 * changed environment shows in the next call.
 */
#include "SettingsFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// A variable set to nothing counts as not set; otherwise it would give an empty path.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

fs::path HomeFolder() {
  if (const char* home = NonEmptyEnv("HOME")) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  throw std::runtime_error("The home folder of the user is not known (HOME is not set)");
}

// The home folder is looked up last, so a missing one raises an error only when both variables are
// unset.
fs::path FromEnvOr(const char* variable, const char* xdgVariable, const char* homeRelative) {
  if (const char* value = NonEmptyEnv(variable)) return value;
  if (const char* value = NonEmptyEnv(xdgVariable)) return value;
  return HomeFolder() / homeRelative;
}

}  // namespace

fs::path UserSettingsRoot() { return FromEnvOr("LOCALAPPDATA", "XDG_CONFIG_HOME", ".config"); }

fs::path SharedDataRoot() { return FromEnvOr("ALLUSERSPROFILE", "XDG_DATA_HOME", ".local/share"); }

fs::path MachineFolder() {
  const fs::path folder = SharedDataRoot() / "Quorvane" / "Kassora";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error("Cannot create the folder " + folder.string() + ": " + ec.message());
  }
  return folder;
}

// Asking for this path also creates its folder and may throw, but the file itself is not created.
fs::path MachineSettingsFile() { return MachineFolder() / "Machine.ini"; }

fs::path MachineKeyFile() { return MachineFolder() / "Machine.key"; }
