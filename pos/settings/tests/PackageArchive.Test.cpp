/*
 * Checks what ExtractEntries lets out of an archive: size limits count the bytes that are
 * unpacked, and a call that throws leaves the target folder empty. A Python script builds each
 * archive, and a callback maps an entry's name to the name it is written under.
 */
#include <BackupArchive.h>

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string Zip(const TTempFolder& temp, const std::string& name, const std::string& arguments) {
  const std::string out = temp.File(name);
  ShellOutput("/usr/bin/python3 " + ShellQuote(std::string(KASSORA_SOURCE_DIR) + "/pos/settings/tests/package_zip.py") +
              " " + ShellQuote(out) + " " + arguments);
  return out;
}

// Keeps what follows the last slash or backslash. Without either, npos + 1 wraps to 0 and the
// whole name stays.
std::string Everything(const std::string& name) { return name.substr(name.find_last_of("/\\") + 1); }

TEST(PackageArchive, CapsWhatComesOutNotWhatTheArchiveClaims) {
  TTempFolder temp;
  const std::string bomb = Zip(temp, "bomb.zip", "bomb 64");
  // The archive is below 1 MiB but unpacks to 64 MiB, so its own size could not trip the limits
  // below.
  ASSERT_LT(fs::file_size(bomb), 1u << 20);
  fs::create_directory(temp.Path() / "out");
  const std::string folder = (temp.Path() / "out").string();

  TArchiveLimits limits;
  limits.MaxEntryBytes = 16u << 20;
  EXPECT_THROW(ExtractEntries(bomb, folder, Everything, limits), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(folder));
  // Back to the defaults, so that only the total limit can stop this call.
  limits = {};
  limits.MaxTotalBytes = 16u << 20;
  EXPECT_THROW(ExtractEntries(bomb, folder, Everything, limits), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(folder));
  // The default limits let the same archive through, which shows that the two limits caused the
  // throws above.
  EXPECT_EQ(ExtractEntries(bomb, folder, Everything).size(), 1u);
  EXPECT_EQ(fs::file_size(temp.Path() / "out" / "CREATE_TABLE.sql"), 64u << 20);
}

TEST(PackageArchive, LeavesOutLinksAndNamesOutsideTheFolder) {
  TTempFolder temp;
  const std::string archive = Zip(temp, "hostile.zip", "hostile escape");
  const fs::path out = temp.Path() / "out";
  fs::create_directory(out);
  // Taken as they stand, the names lead elsewhere and the plain ones are links: nothing is written.
  EXPECT_TRUE(ExtractEntries(archive, out.string(), [](const std::string& name) { return name; }).empty());
  // By base name, several entries claim the same file: refused, and what was written goes again.
  EXPECT_THROW(ExtractEntries(archive, out.string(), Everything), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(out));
  // Walks the whole temporary folder, since a stray file could land beside out as well as in it.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(temp.Path()))
    EXPECT_TRUE(entry.path().filename() == "out" || entry.path().filename() == "hostile.zip") << entry.path();
}

}  // namespace
