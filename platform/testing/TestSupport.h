#pragma once
// Test helpers: a private temporary folder, scoped environment, time-zone and locale switches, the
// output of a shell command, a file's text and waiting for a condition.

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

// A new folder only this process can see into, removed with everything in it at the end.
class TTempFolder {
public:
  explicit TTempFolder(const std::string& prefix = "kassora") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("Cannot create a temporary folder");
    FPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  std::filesystem::path FPath;
};

// Sets (or, with nullopt, removes) one environment variable and puts it back at the end.
class TScopedEnvironment {
public:
  TScopedEnvironment(const char* name, std::optional<std::string> value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    Apply(value);
  }
  ~TScopedEnvironment() { Restore(); }
  TScopedEnvironment(const TScopedEnvironment&) = delete;
  TScopedEnvironment& operator=(const TScopedEnvironment&) = delete;

  // Puts the old value back now (again at the end, harmlessly).
  void Restore() { Apply(FOld); }

private:
  void Apply(const std::optional<std::string>& value) {
    if (value) ::setenv(FName.c_str(), value->c_str(), 1);
    else ::unsetenv(FName.c_str());
  }

  std::string FName;
  std::optional<std::string> FOld;
};

// The process's time zone switched to `zone` (a TZ name such as "Asia/Kuala_Lumpur") for a scope.
class TScopedTimeZone {
public:
  explicit TScopedTimeZone(const char* zone) : FTZ("TZ", zone) { ::tzset(); }
  ~TScopedTimeZone() {
    FTZ.Restore();
    ::tzset();
  }

private:
  TScopedEnvironment FTZ;
};

// Data, settings and temporary folders of a test's own: ALLUSERSPROFILE, LOCALAPPDATA and TMPDIR
// point into a new temporary folder ("shared", "local", "tmp") while the object lives.
class TIsolatedFolders {
public:
  explicit TIsolatedFolders(const std::string& prefix = "kassora")
      : FTemp(prefix),
        FShared("ALLUSERSPROFILE", FTemp.File("shared")),
        FLocal("LOCALAPPDATA", FTemp.File("local")),
        FTmp("TMPDIR", Created(FTemp.File("tmp"))) {}

  const TTempFolder& Temp() const { return FTemp; }

private:
  static std::string Created(const std::string& folder) {
    std::filesystem::create_directories(folder);
    return folder;
  }

  TTempFolder FTemp;
  TScopedEnvironment FShared;
  TScopedEnvironment FLocal;
  TScopedEnvironment FTmp;
};

// `text` quoted for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a shell command writes to its standard output.
inline std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

// A file's whole content; empty when it cannot be read.
inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until `done` holds or `limit` passes, looking every `every`; the result of the last look.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
                      std::chrono::milliseconds every = std::chrono::milliseconds(100)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(every);
  }
  return true;
}

// The C library's character classes and case mapping switched to Turkish in ISO-8859-9 for a
// scope, the locale where toupper('i') is not 'I'. Qt sets the user's locale at start-up, so code
// that folds letter case with the C library behaves like this on such a computer. The locale is
// compiled into a private folder when the system has not installed it; Available() is false when
// that is impossible (the test should then skip).
class TScopedTurkishLocale {
public:
  TScopedTurkishLocale() {
    FOld = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, Name)) {
      FAvailable = true;
      return;
    }
    const std::string target = FFolder.File(Name);
    if (ShellOutput("localedef -i tr_TR -f ISO-8859-9 " + ShellQuote(target) + " >/dev/null 2>&1 && echo ok")
            .starts_with("ok")) {
      FLocPath.emplace("LOCPATH", FFolder.Path().string());
      FAvailable = std::setlocale(LC_ALL, Name) != nullptr;
    }
  }
  ~TScopedTurkishLocale() { std::setlocale(LC_ALL, FOld.c_str()); }
  TScopedTurkishLocale(const TScopedTurkishLocale&) = delete;
  TScopedTurkishLocale& operator=(const TScopedTurkishLocale&) = delete;

  bool Available() const { return FAvailable; }

private:
  static constexpr const char* Name = "tr_TR.ISO-8859-9";
  std::string FOld;
  TTempFolder FFolder{"kassora-locale"};
  std::optional<TScopedEnvironment> FLocPath;
  bool FAvailable = false;
};
