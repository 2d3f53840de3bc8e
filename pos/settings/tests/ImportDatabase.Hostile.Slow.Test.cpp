/*
 * Feeds the import eight packages it must refuse and compares the database and the file system
 * before and after. Two are special archives; the other six pair a permitted CREATE TABLE with one
 * forbidden statement. Each must end in exactly one error box, no status and an empty import
 * folder.
 */
#include "ImportTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Packages from outside: nothing is written outside the private folder, and a script may touch
// nothing but its own tables.
TEST_F(ImportDatabaseTest, HostilePackagesChangeNothing) {
  // System flag 0 limits the count to relations that are not Firebird's own.
  const int tablesBefore = Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0");
  const int salesColumns = Count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SALES'");
  const int salesIndexes = Count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'SALES'");
  // The token marks the file names of the archive, so that a file written to the wrong place can
  // be found by name.
  const std::string token = "kassora_escape";
  std::vector<std::string> packages = {Zip("hostile.zip", "hostile " + token), Zip("many.zip", "many 100000")};
  for (const char* statement :
       {"CREATE TABLE SALES (X INTEGER);", "DROP TABLE SALES;", "ALTER TABLE SALES ADD Y INTEGER;",
        "CREATE INDEX IX_SALES_X ON SALES (DOCNO);", "DELETE FROM SALES;",
        "CREATE TABLE ST_ITEM_20260101000000 EXTERNAL FILE '/tmp/x' (X CHAR(10));"}) {
    // The first statement is acceptable alone. As the table count must not change, one bad
    // statement has to keep the good one from taking effect too.
    const std::string script =
        WriteFile("s.sql", std::string("CREATE TABLE ST_ITEM_20260101000000 (CODE VARCHAR(30));\n") + statement + "\n");
    // The list already holds two packages, so these are named refused2.zip to refused7.zip.
    packages.push_back(Zip("refused" + std::to_string(packages.size()) + ".zip", "files CREATE_TABLE.sql=" + script));
  }
  for (const std::string& package : packages) {
    SCOPED_TRACE(package);
    Messages.clear();
    ImportDataPackage(package);
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_TRUE(Texts()[0].starts_with("Error in Import:\r\n")) << Texts()[0];
    EXPECT_TRUE(Statuses.empty());
    EXPECT_TRUE(ImportFolderEmpty());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0"), tablesBefore);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'SALES'"), salesColumns);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$RELATION_NAME = 'SALES'"), salesIndexes);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Temp.Path()))
    EXPECT_EQ(entry.path().filename().string().find(token), std::string::npos) << entry.path();
  // symlink_status looks at the link itself, so even a link with a missing target counts as
  // existing.
  for (const char* name : {"_INSERT.fds", ".fr3", "_x.fr3", "_target"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::temp_directory_path().parent_path() / (token + name))));
  EXPECT_FALSE(fs::exists(fs::symlink_status("/tmp/" + token + "_INSERT.fds")));
}

}  // namespace
