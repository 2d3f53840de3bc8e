/*
 * Compares built-in resources with their source files and checks that lookup ignores letter case
 * and reports a missing resource clearly.
 */
#include "Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

std::string ReadSourceFile(const std::string& relative) {
  // Binary mode keeps line endings as they are on disk; a translated newline would break the byte
  // comparison.
  std::ifstream in(std::filesystem::path(RESOURCES_SOURCE_DIR) / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Resources, HoldTheListedFilesByteForByte) {
  EXPECT_EQ(LoadResourceData("INIT_SCHEMA", "VENDRA_SCRIPT"), ReadSourceFile("scripts/INIT_SCHEMA.sql"));
  EXPECT_EQ(LoadResourceData("INIT_INDEX", "VENDRA_SCRIPT"), ReadSourceFile("scripts/INIT_INDEX.sql"));
}

TEST(Resources, LookupIgnoresLetterCaseAndMissingOnesAreClearErrors) {
  EXPECT_NE(FindResource("init_schema", "vendra_script"), nullptr);
  {
    // Creating a database looks its scripts up in lower case; that must work in every locale.
    TScopedTurkishLocale turkish;
    // Where the locale is not installed this check is skipped. In Turkish the capital of i is a
    // dotted İ, so a comparison by locale would not match "init_index" with INIT_INDEX.
    if (turkish.Available()) {
      EXPECT_NE(FindResource("init_index", "vendra_script"), nullptr) << "Turkish locale";
    }
  }
  EXPECT_EQ(FindResource("INIT_SCHEMA", "OTHER_TYPE"), nullptr);
  try {
    LoadResourceData("NO_SUCH", "vendra_script");
    FAIL();
  } catch (const EResNotFound& e) {
    // The message repeats the name and type as the caller wrote them.
    EXPECT_STREQ(e.what(), "Resource NO_SUCH of type vendra_script not found.");
  }
}

}  // namespace
