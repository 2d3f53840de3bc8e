#pragma once
// Shared by the data-store tests: a private temporary folder, a TZ switch and isql-fb.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-core-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

class TScopedTimeZone {
public:
  explicit TScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) FOld = old, FHad = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TScopedTimeZone() {
    if (FHad) ::setenv("TZ", FOld.c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

private:
  std::string FOld;
  bool FHad = false;
};

// Runs an SQL script with isql-fb on the database file (embedded) and returns what it printed.
inline std::string RunIsql(const std::string& database, const std::string& script) {
  const std::string input = database + ".isql.sql";
  std::ofstream(input) << script;
  const std::string command = "isql-fb -q -ch UTF8 -user SYSDBA -i '" + input + "' '" + database + "' 2>&1";
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  std::filesystem::remove(input);
  return output;
}
