#pragma once
// Shared by the backup, restore and upgrade tests: a private temporary folder, shell tools and
// hand-made archives.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

class TBackupTempFolder {
public:
  TBackupTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-users-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TBackupTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

inline int Shell(const std::string& command) { return std::system(command.c_str()); }

inline std::string Quote(const std::string& text) { return "'" + text + "'"; }

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Names of everything below `folder`, relative to it.
inline std::set<std::string> ListTree(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.insert(std::filesystem::relative(entry.path(), folder).string());
  return names;
}

inline unsigned ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

// An archive whose entries are written with exactly these names and contents (Python's zipfile
// keeps names such as "../x" or "/tmp/x" as they are). An entry name ending in "/" is a folder.
inline void MakeZipWithNames(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string script = "import zipfile\nwith zipfile.ZipFile('" + zipPath + "', 'w') as z:\n    pass\n";
  for (const auto& [name, data] : entries)
    script += "    z.writestr(zipfile.ZipInfo('" + name + "'), b'" + data + "')\n";
  const std::string scriptPath = zipPath + ".py";
  WriteFile(scriptPath, script);
  Shell("python3 " + Quote(scriptPath));
  std::filesystem::remove(scriptPath);
}
