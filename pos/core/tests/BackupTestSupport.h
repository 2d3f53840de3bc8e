#pragma once
// Shared by the tests of backups, upgrades and users: a private temporary folder, shell tools,
// hand-made archives and fixtures with folders and a database of their own.

#include "AppConfig.h"
#include "dmFirebird.h"

#include <MessageRecorder.h>
#include <TestSupport.h>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

inline int Shell(const std::string& command) { return std::system(command.c_str()); }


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
  Shell("python3 " + ShellQuote(scriptPath));
  std::filesystem::remove(scriptPath);
}

// A test with its own data folder, settings folders and temporary folder. Message boxes are
// answered by `Answer` and recorded in `Messages`.
class TIsolatedTest : public ::testing::Test {
protected:
  std::vector<std::string> MessageTexts() const { return Recorder.Texts(); }

  TIsolatedFolders Folders{"kassora-users"};
  const TTempFolder& Temp = Folders.Temp();
  TMessageRecorder Recorder;
  std::vector<TPosMessage>& Messages = Recorder.Messages;
  int& Answer = Recorder.Answer;
};

// ... and the shared connection open on a new database "Kassora-0001.FDB" in the data folder.
class TDatabaseTest : public TIsolatedTest {
protected:
  void SetUp() override {
    TIsolatedTest::SetUp();
    ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);
  }
  void TearDown() override {
    DisconnectDatabase();
    TIsolatedTest::TearDown();
  }
};

// Rows of `table` in the database file `path`, counted by isql-fb in a process of its own.
inline long CountRowsWithIsql(const std::string& path, const std::string& table) {
  const std::string sql = path + ".count.sql";
  WriteFile(sql, "SET HEADING OFF;\nSELECT COUNT(*) FROM " + table + ";\n");
  const std::string out = ShellOutput("isql-fb -q -user SYSDBA -i " + ShellQuote(sql) + " " + ShellQuote(path));
  std::filesystem::remove(sql);
  return std::strtol(out.c_str(), nullptr, 10);
}
