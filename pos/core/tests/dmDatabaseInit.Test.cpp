/*
 * Tests how a schema script is cut into single statements, and pins the database version the
 * program expects.
 */
#include "dmDatabaseInit.h"

#include <gtest/gtest.h>

namespace {

// Text is cut at semicolons only, so a comment line and the statement after it form one piece, and
// a piece that starts with a comment is dropped whole. A script must therefore put its comments
// behind a statement.
TEST(SplitScript, SplitsAtEverySemicolonAndSkipsEmptyAndCommentedPieces) {
  struct TCase { const char* Name; const char* Script; std::vector<std::string> Want; };
  const TCase cases[] = {
      {"two statements", "CREATE TABLE A (X INT);\r\n CREATE TABLE B (Y INT);\r\n", {"CREATE TABLE A (X INT)", "CREATE TABLE B (Y INT)"}},
      {"leading comment hides the piece", "-- note\r\nCREATE TABLE X (A INT);CREATE TABLE Y (B INT)", {"CREATE TABLE Y (B INT)"}},
      {"comment after the statement stays", "CREATE TABLE X (A INT) -- note\n;", {"CREATE TABLE X (A INT) -- note"}},
      {"empty pieces", " ; ;\n\t;", {}},
      {"last piece without semicolon", "DROP TABLE A", {"DROP TABLE A"}},
      {"empty text", "", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SplitScript(c.Script), c.Want);
  }
}

TEST(DBVersion, IsTheProgramsDatabaseVersion) { EXPECT_EQ(DBVersion(), "4"); }

}  // namespace
