/*
 * Runs the console start in a throwaway folder tree and checks what it returns, prints and leaves
 * on disk: two good starts on one database, then one whose data folder is a plain file.
 */
#include "ConsoleStart.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace {

TEST(ConsoleStart, CreatesThePrivateDataFolderAndTheDatabaseThenOpensItAgain) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kassora-app-XXXXXX").string();
  const std::filesystem::path root = ::mkdtemp(pattern.data());
  ::setenv("ALLUSERSPROFILE", (root / "shared").c_str(), 1);
  ::setenv("LOCALAPPDATA", (root / "local").c_str(), 1);
  const std::filesystem::path folder = root / "shared" / "Quorvane" / "Kassora" / "DB";
  const std::string path = (folder / "Kassora-0001.FDB").string();

  // The second pass finds the first one's file, so the same expected line shows that reopening
  // adds no tables and keeps the version.
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    std::ostringstream out, err;
    EXPECT_EQ(RunConsoleStart(out, err), 0) << err.str();
    EXPECT_EQ(out.str(), path + ": 18 tables, db.version 2\n");
  }
  struct stat st{};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An unusable data folder (a plain file in its place) is reported, not a crash.
  std::filesystem::remove_all(root / "shared");
  // Only the parent is made again, which leaves the name DB free for the plain file.
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder.string()) << "not a folder";
  std::ostringstream out, err;
  EXPECT_EQ(RunConsoleStart(out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_TRUE(err.str().starts_with("Kassora: ")) << err.str();
  std::filesystem::remove_all(root);
}

}  // namespace
