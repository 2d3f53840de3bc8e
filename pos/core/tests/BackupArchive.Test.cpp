/*
 * Checks the zip layer in both directions against outside tools, so a mistake shared by writer and
 * reader can't hide. What WriteBackupArchive makes is opened with unzip, while ExtractFirstEntry
 * is fed archives made by zip or by Python's zipfile. The tests work in temporary folders and
 * compare directory listings, which also catches stray files that the returned path would not
 * show. Extraction declines in two ways: an empty string when there is no acceptable first entry,
 * and std::runtime_error when the archive can't be read.
 */
#include "BackupArchive.h"

#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(BackupArchive, WritesOneDeflatedEntryOwnerOnlyAndNeverReplaces) {
  TTempFolder folder;
  WriteFile(folder.File("db_BACKUP.fbk"), std::string(100000, 'a'));
  WriteBackupArchive(folder.File("db_BACKUP.fbk"), folder.File("db_BACKUP.zip"));

  EXPECT_EQ(ModeOf(folder.File("db_BACKUP.zip")), 0600u);
  EXPECT_EQ(ListTree(folder.Path()), (std::set<std::string>{"db_BACKUP.fbk", "db_BACKUP.zip"}));
  // A hundred thousand equal bytes deflate to far less than this, whereas a stored entry would
  // keep its full size.
  EXPECT_LT(fs::file_size(folder.File("db_BACKUP.zip")), 10000u);
  // The standard tool reads it back: one entry under its bare name.
  ASSERT_EQ(Shell("cd " + ShellQuote(folder.Path().string()) + " && mkdir out && unzip -q db_BACKUP.zip -d out"), 0);
  EXPECT_EQ(ListTree(folder.Path() / "out"), std::set<std::string>{"db_BACKUP.fbk"});
  EXPECT_EQ(fs::file_size(folder.File("out/db_BACKUP.fbk")), 100000u);

  WriteFile(folder.File("other.fbk"), "x");
  EXPECT_THROW(WriteBackupArchive(folder.File("other.fbk"), folder.File("db_BACKUP.zip")), std::runtime_error);
  EXPECT_EQ(ListTree(folder.Path() / "out").size(), 1u);
  EXPECT_FALSE(ListTree(folder.Path()).contains("other.zip"));
  // Covers the successful and the refused write together: neither may leave a temporary file
  // behind.
  for (const std::string& name : ListTree(folder.Path()))
    EXPECT_EQ(name.find(".kassora-tmp"), std::string::npos) << name;
}

TEST(BackupArchive, ExtractsTheFirstEntryOfAZipMadeByTheZipTool) {
  TTempFolder folder;
  fs::create_directories(folder.File("src/sub"));
  fs::create_directories(folder.File("work"));
  WriteFile(folder.File("src/sub/a.fbk"), "first");
  WriteFile(folder.File("src/b.fbk"), "second");
  // zip keeps the order of its arguments, so sub/a.fbk is the first entry. Its folder part is
  // dropped on extraction and b.fbk is not written.
  ASSERT_EQ(Shell("cd " + ShellQuote(folder.File("src")) + " && zip -q ../a.zip sub/a.fbk b.fbk"), 0);

  EXPECT_EQ(ExtractFirstEntry(folder.File("a.zip"), folder.File("work")), folder.File("work/a.fbk"));
  EXPECT_EQ(ListTree(folder.File("work")), std::set<std::string>{"a.fbk"});
  EXPECT_EQ(ModeOf(folder.File("work/a.fbk")), 0600u);
}

TEST(BackupArchive, HostileArchivesWriteNothingOutsideTheFolder) {
  TTempFolder folder;
  const std::string outside = folder.File("outside");
  struct TCase { const char* Name; std::vector<std::pair<std::string, std::string>> Entries; const char* Want; };
  // Want is the bare name expected inside the work folder, empty if nothing may come out. In the
  // Windows case four backslashes here are two in the Python script and one in the entry name.
  const TCase cases[] = {
      {"parent folder", {{"../x", "data"}}, "x"},
      {"absolute name", {{outside, "data"}}, "outside"},
      {"Windows folder", {{"..\\\\..\\\\y.fbk", "data"}}, "y.fbk"},
      {"folder first", {{"dir/", ""}, {"x.fbk", "data"}}, ""},
      {"dot dot only", {{"..", "data"}}, ""},
      {"empty", {}, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path work = folder.Path() / "a" / "work";  // "../x" would land in "a"
    fs::create_directories(work);
    MakeZipWithNames(folder.File("h.zip"), c.Entries);
    const std::string got = ExtractFirstEntry(folder.File("h.zip"), work.string());
    EXPECT_EQ(got, *c.Want ? (work / c.Want).string() : "");
    std::set<std::string> want{"a", "a/work", "h.zip"};
    if (*c.Want)
      want.insert("a/work/" + std::string(c.Want));
    EXPECT_EQ(ListTree(folder.Path()), want);
    EXPECT_FALSE(fs::exists(outside));
    // The next case compares the full tree again, so nothing from this one may remain.
    fs::remove_all(folder.Path() / "a");
    fs::remove(folder.File("h.zip"));
  }
}

TEST(BackupArchive, LinksAndOversizedEntriesAreRefused) {
  TTempFolder folder;
  fs::create_directories(folder.File("src"));
  fs::create_directories(folder.File("work"));
  fs::create_symlink("/etc/passwd", folder.File("src/link.fbk"));
  // With -y zip stores the link itself; without it the content of the target would be packed as a
  // plain file.
  ASSERT_EQ(Shell("cd " + ShellQuote(folder.File("src")) + " && zip -q -y ../link.zip link.fbk"), 0);
  EXPECT_EQ(ExtractFirstEntry(folder.File("link.zip"), folder.File("work")), "");

  WriteFile(folder.File("src/big.fbk"), std::string(5000, 'b'));
  ASSERT_EQ(Shell("cd " + ShellQuote(folder.File("src")) + " && zip -q ../big.zip big.fbk"), 0);
  // The size limit is inclusive: 5000 bytes fail against 4999, leaving no partial file, and pass
  // against 5000.
  EXPECT_EQ(ExtractFirstEntry(folder.File("big.zip"), folder.File("work"), 4999), "");
  EXPECT_TRUE(ListTree(folder.File("work")).empty());
  EXPECT_EQ(ExtractFirstEntry(folder.File("big.zip"), folder.File("work"), 5000), folder.File("work/big.fbk"));

  EXPECT_THROW(ExtractFirstEntry(folder.File("missing.zip"), folder.File("work")), std::runtime_error);
  WriteFile(folder.File("junk.zip"), "not a zip");
  EXPECT_THROW(ExtractFirstEntry(folder.File("junk.zip"), folder.File("work")), std::runtime_error);
}

}  // namespace
