#pragma once
// Shared by the database tests: a private temporary folder and a TZ switch.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <unistd.h>

class TTempFolder {
public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kassora-db-XXXXXX").string();
    FPath = ::mkdtemp(pattern.data());
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  const std::filesystem::path& Path() const { return FPath; }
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
