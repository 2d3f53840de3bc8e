/*
 * Checks how named parameters in SQL text become question marks, with the names returned beside
 * the rewritten text. One table of cases covers the places where a colon starts no parameter, such
 * as literals, quoted identifiers and comments. The second test repeats the parsing under a
 * Turkish locale and then follows the names through TDbQuery.
 */
#include "DbSqlParams.h"

#include "DbConnection.h"
#include "DbError.h"
#include "DbQuery.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

struct TCase {
  const char* Name;
  const char* In;
  const char* WantSql;
  // One entry for each question mark, in order and in upper case. A name used twice is listed
  // twice, so :V and :v give V, V.
  std::vector<std::string> WantNames;
};

TEST(ParseNamedParams, ReplacesOnlyRealParameters) {
  const TCase cases[] = {
      {"plain", "SELECT * FROM T WHERE A = :A AND B = :b_2", "SELECT * FROM T WHERE A = ? AND B = ?", {"A", "B_2"}},
      {"repeated name", "UPDATE T SET X = :V WHERE Y = :v", "UPDATE T SET X = ? WHERE Y = ?", {"V", "V"}},
      {"string literal", "SELECT ':X' || :Y FROM T", "SELECT ':X' || ? FROM T", {"Y"}},
      {"doubled quote inside literal", "SELECT 'it''s :X' FROM T WHERE A=:A", "SELECT 'it''s :X' FROM T WHERE A=?", {"A"}},
      {"quoted identifier", "SELECT \"A:B\" FROM T WHERE \"TYPE\" = :T", "SELECT \"A:B\" FROM T WHERE \"TYPE\" = ?", {"T"}},
      {"line comment", "SELECT 1 -- :X\nFROM T WHERE A = :A", "SELECT 1 -- :X\nFROM T WHERE A = ?", {"A"}},
      {"block comment", "SELECT /* :X\n:Y */ :Z FROM T", "SELECT /* :X\n:Y */ ? FROM T", {"Z"}},
      {"unterminated literal", "SELECT ':X", "SELECT ':X", {}},
      {"colon without name", "SELECT a[1:2], : X FROM T", "SELECT a[1:2], : X FROM T", {}},
      {"name at end", "DELETE FROM T WHERE ID=:ID", "DELETE FROM T WHERE ID=?", {"ID"}},
      {"dollar in name", "SELECT :A$B FROM T", "SELECT ? FROM T", {"A$B"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TParsedSql parsed = ParseNamedParams(c.In);
    EXPECT_EQ(parsed.Sql, c.WantSql);
    EXPECT_EQ(parsed.Names, c.WantNames);
  }
}

// Names fold letter case the same on every computer: in a Turkish locale the C library would turn
// "id" into something other than "ID", and no parameter would be found by its name.
TEST(ParseNamedParams, NamesAreTheSameInATurkishLocale) {
  TScopedTurkishLocale turkish;
  if (!turkish.Available()) GTEST_SKIP() << "no Turkish locale can be made here";
  // The hex escape ends before the x, which is no hex digit, so the text holds the single byte DD
  // and then an x.
  const TParsedSql parsed = ParseNamedParams("SELECT * FROM T WHERE ID = :id AND X = :\xDDx");
  EXPECT_EQ(parsed.Names, std::vector<std::string>{"ID"});
  EXPECT_EQ(parsed.Sql, "SELECT * FROM T WHERE ID = ? AND X = :\xDDx") << "a non-ASCII byte starts no name";

  // This connection is never opened: setting the SQL and finding parameters need only the text.
  // The lookups use another letter case than the SQL for one name and the same for the other.
  TDbConnection connection;
  TDbQuery query(connection);
  query.SetSQL("UPDATE T SET NAME = :name WHERE ID = :Id");
  EXPECT_NO_THROW(query.ParamByName("ID"));
  EXPECT_NO_THROW(query.ParamByName("name"));
  EXPECT_EQ(query.ParamCount(), 2u);
}

}  // namespace
