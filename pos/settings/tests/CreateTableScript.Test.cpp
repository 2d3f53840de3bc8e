/*
 * Checks the two stages a package's table script goes through. ParseCreateTableScript splits the
 * text into statements, finds the stamp and collects what belongs to no statement.
 * CheckTableStatement and CheckIndexStatement then rewrite one statement for the database or
 * throw. The index check needs the names of the tables already accepted, so tables come first.
 */
#include <CreateTableScript.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One script with the result expected from the parser. Suffix is the bare 14-digit stamp without
// its underscore, empty when the script has none.
struct TParseCase {
  const char* Name;
  const char* Script;
  const char* Suffix;
  std::vector<std::pair<std::string, bool>> Statements;  // text, index
  std::vector<std::string> Stray;
};

TEST(CreateTableScript, ParsesStatementsAndStamp) {
  // Lines come out trimmed and joined by a single "\n", without comment and blank lines. Only a
  // closing ")" followed by ";" ends a statement, with or without a blank between. In the index
  // case the stamp 20260202000000 stays although a later index name carries 20260303000000. An
  // unclosed statement still yields its stamp, but its text goes to the stray lines.
  const TParseCase cases[] = {
      {"one line", "CREATE TABLE ST_ITEM_20260101000000 (CODE VARCHAR(20));\n", "20260101000000",
       {{"CREATE TABLE ST_ITEM_20260101000000 (CODE VARCHAR(20));\n", false}}, {}},
      {"split over lines, comments and blanks inside",
       "  create table TAX_20260101000000 (\r\n-- the code\r\n\r\n   CODE VARCHAR(10),\r\n  RATE NUMERIC(18,4)\r\n) ;\r\n",
       "20260101000000",
       {{"create table TAX_20260101000000 (\nCODE VARCHAR(10),\nRATE NUMERIC(18,4)\n) ;\n", false}}, {}},
      {"a line ending in ')' alone does not close",
       "CREATE TABLE A_20260101000000 (X INTEGER,\nY NUMERIC(10,2))\n, Z INTEGER);\n", "20260101000000",
       {{"CREATE TABLE A_20260101000000 (X INTEGER,\nY NUMERIC(10,2))\n, Z INTEGER);\n", false}}, {}},
      {"index statements, the stamp only from the first line of a statement",
       "CREATE INDEX IX_A ON A (X);\nCREATE TABLE A_20260202000000 (X INTEGER);\n"
       "create unique index IX_B_20260303000000 ON A_20260202000000 (X);\n",
       "20260202000000",
       {{"CREATE INDEX IX_A ON A (X);\n", true},
        {"CREATE TABLE A_20260202000000 (X INTEGER);\n", false},
        {"create unique index IX_B_20260303000000 ON A_20260202000000 (X);\n", true}},
       {}},
      {"no stamp", "CREATE TABLE ST_ITEM (CODE VARCHAR(20));\n", "", {{"CREATE TABLE ST_ITEM (CODE VARCHAR(20));\n", false}}, {}},
      {"text outside statements and an unclosed statement are kept as stray",
       "DROP TABLE SALES;\nCREATE TABLE A_20260101000000 (X INTEGER\n", "20260101000000", {},
       {"DROP TABLE SALES;", "CREATE TABLE A_20260101000000 (X INTEGER"}},
  };
  for (const TParseCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCreateTableScript script = ParseCreateTableScript(c.Script);
    EXPECT_EQ(script.Suffix, c.Suffix);
    // The sizes must match before the loop indexes both lists.
    ASSERT_EQ(script.Statements.size(), c.Statements.size());
    for (std::size_t i = 0; i < c.Statements.size(); ++i) {
      EXPECT_EQ(script.Statements[i].Text, c.Statements[i].first);
      EXPECT_EQ(script.Statements[i].IsIndex, c.Statements[i].second);
    }
    EXPECT_EQ(script.StrayLines, c.Stray);
  }
}

TEST(CreateTableScript, MapsLongNamesAndZonedTimestamps) {
  const TCheckedStatement table = CheckTableStatement(
      "CREATE TABLE pos_promo_itembased_20260101000000 (CODE VARCHAR(20),\nVALIDFROM TIMESTAMP WITH TIME ZONE,\n"
      "STAMP timestamp  with time zone);\n",
      "20260101000000");
  // The name is put in capitals and its base cut: POS_PROMO_ITEMBASED has 19 characters,
  // POS_PROMO_ITEMB 15, which with "_" and the 14 digits makes 30.
  EXPECT_EQ(table.Table, "POS_PROMO_ITEMB_20260101000000");
  EXPECT_EQ(table.Sql, "CREATE TABLE POS_PROMO_ITEMB_20260101000000 (CODE VARCHAR(20),\nVALIDFROM TIMESTAMP,\nSTAMP TIMESTAMP)");
  // The zone is dropped from the column type, so the columns that had one are listed separately.
  EXPECT_EQ(table.TimeZoneColumns, (std::vector<std::string>{"VALIDFROM", "STAMP"}));
  EXPECT_TRUE(table.MayReplace);

  // The set holds the shortened table name while the statement uses the long one, so the check
  // must shorten before it looks the table up. The index name is shortened in the same way.
  const TCheckedStatement index = CheckIndexStatement(
      "CREATE INDEX IPOS_PROMO_ITEMBASED_20260101000000 ON POS_PROMO_ITEMBASED_20260101000000 (CODE);\n",
      {table.Table});
  EXPECT_EQ(index.Sql, "CREATE INDEX IPOS_PROMO_ITEMB_20260101000000 ON POS_PROMO_ITEMB_20260101000000 (CODE)");
  EXPECT_TRUE(index.IsIndex);
}

TEST(CreateTableScript, RefusesStatementsOutsideThePackagesTables) {
  // The index cases are measured against this set, the table cases against their Suffix.
  const std::set<std::string> created = {"ST_ITEM_20260101000000"};
  // Each case breaks one rule. "_20260101000000" has the right stamp but no base name, the
  // external file has a valid name but a forbidden clause, and the last index name runs to 39
  // characters.
  const struct {
    const char* Name;
    const char* Text;
    bool Index;
    const char* Suffix;
  } cases[] = {
      {"a local table", "CREATE TABLE SALES_20260101000000 (X INTEGER);", false, "20260101000000"},
      {"a local table without stamp", "CREATE TABLE SALES (X INTEGER);", false, ""},
      {"another stamp", "CREATE TABLE ST_ITEM_20250101000000 (X INTEGER);", false, "20260101000000"},
      {"a quoted name", "CREATE TABLE \"ST_ITEM_20260101000000\" (X INTEGER);", false, "20260101000000"},
      {"an external file", "CREATE TABLE ST_ITEM_20260101000000 EXTERNAL FILE '/etc/passwd' (X CHAR(80));", false,
       "20260101000000"},
      {"only the stamp", "CREATE TABLE _20260101000000 (X INTEGER);", false, "20260101000000"},
      {"an index on a local table", "CREATE INDEX IX_SALES ON SALES (X);", true, ""},
      {"an index on another set", "CREATE INDEX IX_I ON ST_ITEM_20250101000000 (X);", true, ""},
      {"an index name too long", "CREATE INDEX IX_ST_ITEM_20260101000000_CODE_AND_MORE ON ST_ITEM_20260101000000 (X);",
       true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Index) EXPECT_THROW(CheckIndexStatement(c.Text, created), std::runtime_error);
    else EXPECT_THROW(CheckTableStatement(c.Text, c.Suffix), std::runtime_error);
  }
}

}  // namespace
