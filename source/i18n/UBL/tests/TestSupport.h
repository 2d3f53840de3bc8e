/*
 * Gives the tests their fixture folder, a scratch folder, whole-file reading and writing, and a
 * way to run shell tools. The scratch folder is made on the first call and shared by later calls
 * in the process, so tests must choose file names that do not clash.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

namespace UBLTest {

inline std::filesystem::path SharedData() {
  const char* root = std::getenv("KASSORA_SOURCE_DIR");
  return std::filesystem::path(root ? root : KASSORA_SOURCE_DIR_DEFAULT) / ".." / "shared" / "data";
}

// A folder of this test process, removed when the process ends.
inline std::filesystem::path TempDir() {
  struct TFolder {
    std::filesystem::path Path =
        std::filesystem::temp_directory_path() / ("kassora-ubl-" + std::to_string(::getpid()));
    TFolder() { std::filesystem::create_directories(Path); }
    ~TFolder() {
      // The error_code overload reports failure without throwing, which matters inside a
      // destructor run at exit.
      std::error_code ignored;
      std::filesystem::remove_all(Path, ignored);
    }
  };
  static TFolder folder;
  return folder.Path;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the text is on file before a test
  // loads it.
  std::ofstream(path, std::ios::binary) << text;
}

// Runs a shell command and gives its standard output; `status` gets the exit status.
inline std::string Run(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  status = pclose(pipe);
  return out;
}

inline std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

}  // namespace UBLTest
