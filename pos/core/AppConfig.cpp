/*
 * Reads and writes the per-user INI file and works out the program's folders. Reads load the file
 * directly, while writes go through ChangeConfig, which holds a lock from loading to saving. The
 * path functions create the folders they build on, so a path can be used at once.
 */
#include "AppConfig.h"

#include "GeneralHelpers.h"
#include "MachineSettings.h"

#include <IniFile.h>
#include <SettingsFolders.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

namespace fs = std::filesystem;

namespace {

// The function-local static is built on first use, so the lock also works when settings are
// written during static initialisation.
std::mutex& ConfigMutex() {
  static std::mutex lock;
  return lock;
}

// Serialises read-change-write cycles of the settings file in this process and, through an
// advisory lock on a file beside it, with other instances of the program for the same user.
class TConfigWriteLock {
public:
  explicit TConfigWriteLock(const fs::path& file) : FGuard(ConfigMutex()) {
    const fs::path lockFile = file.string() + ".lock";
    // The lock sits on a separate file because saving replaces the settings file. O_CLOEXEC keeps
    // a started child program from inheriting the descriptor and holding the lock.
    FFd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (FFd >= 0) ::flock(FFd, LOCK_EX);
  }
  ~TConfigWriteLock() {
    if (FFd >= 0) ::close(FFd);  // closing releases the lock
  }

private:
  std::lock_guard<std::mutex> FGuard;
  int FFd = -1;
};

// The file must be loaded after the lock is taken; otherwise a value saved by another writer in
// between would be overwritten with the older content.
template <class F>
void ChangeConfig(F&& change) {
  const fs::path file = GetConfigFilePath();
  const TConfigWriteLock lock(file);
  TIniFile ini = TIniFile::Load(file);
  change(ini);
  ini.Save(file);
}

fs::path AppDataFolder() {
  const fs::path folder = UserSettingsRoot() / "Kassora";
  fs::create_directories(folder);
  return folder;
}

}  // namespace

std::string ReadConfig(std::string_view section, std::string_view key, std::string_view defaultValue) {
  return TIniFile::Load(GetConfigFilePath()).ReadString(section, key, defaultValue);
}

void WriteConfig(std::string_view section, std::string_view key, std::string_view value) {
  ChangeConfig([&](TIniFile& ini) { ini.WriteString(section, key, value); });
}

void EraseConfigSection(std::string_view section) {
  ChangeConfig([&](TIniFile& ini) { ini.EraseSection(section); });
}

bool ConfigValueExists(std::string_view section, std::string_view key) {
  return TIniFile::Load(GetConfigFilePath()).ValueExists(section, key);
}

std::string GetAppDataFolder() { return AppDataFolder().string(); }

std::string GetConfigFilePath() { return (AppDataFolder() / "POS.Config.ini").string(); }

std::string GetGridLayoutIniPath() { return (AppDataFolder() / "grid_layout.ini").string(); }

std::string GetDataFolder() {
  const std::optional<std::string> stored = ReadMachineValue(MachineKeys::DataFolder);
  // A stored folder is returned untrimmed and is not created here. The default below is written
  // back, so later calls take this branch.
  if (stored && !TrimText(*stored).empty()) return *stored;
  const fs::path folder = SharedDataRoot() / "Quorvane" / "Kassora" / "DB";
  fs::create_directories(folder);
  // The database and its backups hold every sale: only the program's own user may enter.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  WriteMachineValue(MachineKeys::DataFolder, folder.string());
  return folder.string();
}

std::string GetDefaultDatabasePath() { return (fs::path(GetDataFolder()) / "Kassora-0001.FDB").string(); }

std::string GetBackupFolder() { return (fs::path(GetDataFolder()) / "Backup").string(); }
