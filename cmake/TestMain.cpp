// Entry point of every test executable: points the per-user and shared data folders at a private
// folder of the build tree before any test runs, so no test touches a developer's own settings or
// data, whether it is started by CTest or by hand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  const std::filesystem::path home = KASSORA_TEST_HOME;
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("LOCALAPPDATA", (home / "local").c_str(), 1);
  setenv("ALLUSERSPROFILE", (home / "shared").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  setenv("KASSORA_SOURCE_DIR", KASSORA_SOURCE_DIR, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
