/*
 * Checks the SQL builder twice: first the text and parameter count it renders, then what that SQL
 * does on a real database. The rendering tests need no database. The SqlOnDatabase tests fill
 * SY_USER with names holding SQL and LIKE characters, so a missing escape shows up as a wrong set
 * of user codes.
 */
#include "Framework.Connection.h"
#include "Framework.SQL.h"

#include <BackOfficeFixture.h>
#include <IsqlSupport.h>

#include <gtest/gtest.h>

#include <functional>

using namespace Framework;

namespace {

// The value goes in as a Value part, so it becomes a parameter or a literal depending on the
// render mode.
std::shared_ptr<TSQLComparisonPredicate> Equals(const std::string& column, TSqlValue value) {
  return std::make_shared<TSQLComparisonPredicate>(Column(column), TSQLComparison::Equal, Value(std::move(value)));
}

TSqlPart Table(const std::string& name, const std::string& alias = {}) {
  return std::make_shared<TSQLTableClause>(name, alias);
}

}  // namespace

TEST(SqlBuilder, RendersClausesWithBoundValues) {
  // Build is a function so that each clause tree is made only when its case runs, under its own
  // trace.
  struct TCase {
    const char* Name;
    std::function<TSqlPart()> Build;
    const char* Want;
    std::size_t Params;
  };
  const TCase Cases[] = {
      {"all columns", [] {
         auto s = std::make_shared<TSQLSelectClause>();
         s->AddFrom(Table("SY_USER"));
         return s;
       }, "SELECT * FROM SY_USER", 0},
      {"join, where, order, page", [] {
         auto s = std::make_shared<TSQLSelectClause>();
         s->AddColumn("A.GUID");
         s->AddColumn(Column("A.Description"), "DESCR");
         s->AddFrom(std::make_shared<TSQLInnerJoinClause>(
             Table("SY_DIY", "A"), Table("SY_DIY_OBJECT", "B"),
             std::make_shared<TSQLComparisonPredicate>(Column("A.GUID"), TSQLComparison::Equal, Column("B.GUID"))));
         // Parameters are numbered in the order they are rendered: the object id becomes :P1 and
         // the type :P2.
         s->SetWhere(std::make_shared<TSQLAndBooleanExpr>(std::vector<TSqlPart>{
             Equals("B.ObjectID", TValueString("ST_ITEM")), Equals("B.DIYType", TValueInteger(5))}));
         s->AddOrderBy(Column("A.Description"), true);
         // Skip 20 rows and return 10: the offset comes first, then the row count.
         s->SetPage(20, 10);
         return s;
       },
       "SELECT A.GUID, A.Description AS DESCR FROM SY_DIY A INNER JOIN SY_DIY_OBJECT B ON A.GUID = B.GUID "
       "WHERE (B.ObjectID = :P1 AND B.DIYType = :P2) ORDER BY A.Description DESC OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY",
       2},
      {"or, between, null, like, upper", [] {
         auto s = std::make_shared<TSQLSelectClause>();
         s->AddColumn("Code");
         s->AddFrom(Table("SY_USER"));
         // The `false` of the null predicate asks for IS NOT NULL. The LIKE text is bound as well,
         // which makes four parameters with the two BETWEEN limits and the last comparison.
         s->SetWhere(std::make_shared<TSQLOrBooleanExpr>(std::vector<TSqlPart>{
             std::make_shared<TSQLBetweenPredicate>(Column("SMTP_URI_Port"), Value(TValueInteger(1)), Value(TValueInteger(9))),
             std::make_shared<TSQLNullPredicate>(Column("Email"), false),
             TSQLLikePredicate::Contains(Upper("Name"), "A%"),
             std::make_shared<TSQLComparisonPredicate>(Upper("Code"), TSQLComparison::GreaterOrEqual,
                                                       Value(TValueString("B")))}));
         return s;
       },
       "SELECT Code FROM SY_USER WHERE (SMTP_URI_Port BETWEEN :P1 AND :P2 OR Email IS NOT NULL OR "
       "UPPER(Name) LIKE :P3 ESCAPE '\\' OR UPPER(Code) >= :P4)",
       4},
      {"empty conditions", [] {
         auto s = std::make_shared<TSQLSelectClause>();
         s->AddFrom(Table("SY_USER"));
         // An OR without terms becomes 1 = 0 and matches no row, so an empty list of choices does
         // not select the whole table.
         s->SetWhere(std::make_shared<TSQLOrBooleanExpr>());
         // Without a row count there is no FETCH part, but the OFFSET is written even when it is
         // 0.
         s->SetPage(0, std::nullopt);
         return s;
       }, "SELECT * FROM SY_USER WHERE (1 = 0) OFFSET 0 ROWS", 0},
      {"update", [] {
         auto u = std::make_shared<TSQLUpdateClause>("SY_VIEW");
         // SET is rendered before WHERE, so the new value is :P1 and the key :P2.
         u->Set("StateSet", Value(TValueInteger(1)));
         u->SetWhere(Equals("AutoKey", TValueInt64(7)));
         return u;
       }, "UPDATE SY_VIEW SET StateSet = :P1 WHERE AutoKey = :P2", 2},
      {"where clause", [] { return std::make_shared<TSQLWhereClause>(Equals("Code", TValueString("X"))); },
       "WHERE Code = :P1", 1},
      {"drop view", [] { return std::make_shared<TSQLDropViewClause>("V_ABC"); }, "DROP VIEW V_ABC", 0},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const TSqlText text = Render(*c.Build());
    EXPECT_EQ(text.Sql, c.Want);
    EXPECT_EQ(text.Params.size(), c.Params);
  }
}

TEST(SqlBuilder, LiteralModeDoublesQuotesAndViewsAlwaysUseIt) {
  auto select = std::make_shared<TSQLSelectClause>();
  select->AddColumn("Code");
  select->AddFrom(Table("SY_USER"));
  // The first name tries to end its literal early. Doubling the quote keeps the semicolon and the
  // dashes inside the text.
  select->SetWhere(std::make_shared<TSQLAndBooleanExpr>(std::vector<TSqlPart>{
      Equals("Name", TValueString("O'Brien'; DROP TABLE SY_USER; --")), Equals("IsActive", TValueBoolean(true)),
      Equals("SMTP_URI_Port", TValueInt64(-25))}));
  // A view definition cannot hold parameters, so the values must be written as literals even
  // though Bound is asked for.
  const TSqlText view = Render(TSQLCreateViewClause("V_USERS", select), TSqlMode::Bound);
  EXPECT_EQ(view.Sql, "CREATE VIEW V_USERS AS SELECT Code FROM SY_USER WHERE (Name = 'O''Brien''; DROP TABLE SY_USER; --' "
                      "AND IsActive = TRUE AND SMTP_URI_Port = -25)");
  EXPECT_TRUE(view.Params.empty());
  // A blob has no literal form here, so rendering must throw instead of writing something else.
  EXPECT_THROW(Render(*std::make_shared<TSQLValue>(TSqlValue{TDbValue(TDbBlob{"x"})}), TSqlMode::Literal), ESQLError);
}

TEST(SqlBuilder, NamesThatAreNotPlainIdentifiersAreRefused) {
  // One dot is allowed, as in "A.GUID" above, but "A.B.C" has one too many. Names are written into
  // the SQL as they stand, so they are checked when the part is constructed.
  for (const char* name : {"", "1A", "A B", "Code; DROP TABLE X", "A--", "A'", "\"Code\"", "A.B.C", "A(B)"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(TSQLColumn{name}, ESQLError);
    EXPECT_THROW(TSQLTableClause{name}, ESQLError);
  }
  EXPECT_THROW(TSQLTableClause("SY_USER", "A B"), ESQLError);
  EXPECT_THROW(TSQLSelectClause().SetPage(-1, 5), ESQLError);
  // A select without a table is refused only when it is rendered, since its parts are added one by
  // one.
  EXPECT_THROW(Render(TSQLSelectClause()), ESQLError);
  // The backslash is doubled too, because it is the escape character in the ESCAPE clause.
  EXPECT_EQ(EscapeLikeText("50%_a\\b"), "50\\%\\_a\\\\b");
}

class SqlOnDatabase : public testing::Test {
protected:
  void SetUp() override {
    // The order fixes the codes U1 to U9 that the tests expect. "axb" and "1000" are decoys: an
    // unescaped "a_b" would also match U7, and an unescaped "100%" would also match U8. A tenth
    // name would sort as U10, before U2.
    const char* const Names[] = {"O'Brien", "100%", "a_b", "back\\slash", "x -- y", "semi;colon", "axb", "1000",
                                 "plain"};
    int n = 0;
    for (const char* name : Names) Fixture.AddUser("U" + std::to_string(++n), name);
    Connection = Fixture.Connect();
  }

  std::vector<std::string> Codes(const TSqlPart& condition, std::optional<std::pair<int, int>> page = {}) {
    TSQLSelectClause select;
    select.AddColumn("Code");
    select.AddFrom(Table("SY_USER"));
    // A null condition leaves out WHERE and selects every user.
    if (condition) select.SetWhere(condition);
    // Sorting makes the expected lists exact and gives the pages a fixed order.
    select.AddOrderBy(Column("Code"));
    if (page) select.SetPage(page->first, page->second);
    std::vector<std::string> codes;
    for (auto q = Connection->OpenQuery(select); !q->Eof(); q->Next()) codes.push_back(q->Fields(0).AsString());
    return codes;
  }

  TBackOfficeFixture Fixture;
  std::unique_ptr<TDBConnection> Connection;
};

TEST_F(SqlOnDatabase, ValuesWithSqlCharactersMatchLiterally) {
  struct TCase { const char* Value; const char* Equal; const char* Contains; };
  // An empty Equal means that no name is exactly that text. As a search text, "%" must find only
  // the name with a percent sign, U2, and not all nine.
  const TCase Cases[] = {
      {"O'Brien", "U1", "U1"}, {"100%", "U2", "U2"},        {"a_b", "U3", "U3"},    {"back\\slash", "U4", "U4"},
      {"x -- y", "U5", "U5"},  {"semi;colon", "U6", "U6"},  {"%", "", "U2"},        {"_", "", "U3"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Value);
    const auto equal = Codes(Equals("Name", TValueString(c.Value)));
    EXPECT_EQ(equal, c.Equal[0] ? std::vector<std::string>{c.Equal} : std::vector<std::string>{});
    EXPECT_EQ(Codes(TSQLLikePredicate::Contains(Column("Name"), c.Value)), std::vector<std::string>{c.Contains});
  }
  // StartsWith adds its own wildcard at the end, so "100" finds both "100%" (U2) and "1000" (U8).
  EXPECT_EQ(Codes(TSQLLikePredicate::StartsWith(Column("Name"), "100")), (std::vector<std::string>{"U2", "U8"}));
  EXPECT_EQ(Codes(std::make_shared<TSQLComparisonPredicate>(Upper("Name"), TSQLComparison::Equal,
                                                            Value(TValueString("O'BRIEN")))),
            std::vector<std::string>{"U1"});
}

TEST_F(SqlOnDatabase, PagesWithOffsetAndFetch) {
  // Offset 2 skips U1 and U2. The next check skips 8 of the nine rows, so only U9 is left although
  // five were asked for.
  EXPECT_EQ(Codes(nullptr, std::make_pair(2, 3)), (std::vector<std::string>{"U3", "U4", "U5"}));
  EXPECT_EQ(Codes(nullptr, std::make_pair(8, 5)), (std::vector<std::string>{"U9"}));
  auto update = std::make_shared<TSQLUpdateClause>("SY_USER");
  update->Set("IsActive", Value(TValueBoolean(false)));
  // BETWEEN includes both ends, so exactly two rows change.
  update->SetWhere(std::make_shared<TSQLBetweenPredicate>(Column("Code"), Value(TValueString("U2")),
                                                          Value(TValueString("U3"))));
  EXPECT_EQ(Connection->Execute(*update), 2u);
  EXPECT_EQ(Codes(Equals("IsActive", TValueBoolean(false))), (std::vector<std::string>{"U2", "U3"}));
}

TEST_F(SqlOnDatabase, LiteralViewReadsBackWithIsql) {
  auto select = std::make_shared<TSQLSelectClause>();
  select->AddColumn("Code");
  select->AddColumn("Name");
  select->AddFrom(Table("SY_USER"));
  select->SetWhere(std::make_shared<TSQLOrBooleanExpr>(std::vector<TSqlPart>{
      Equals("Name", TValueString("O'Brien")), Equals("Name", TValueString("semi;colon"))}));
  Connection->Execute(TSQLCreateViewClause("V_QUOTED", select));
  // Isql opens the same file as a separate program, so this connection is closed first.
  Connection->Close();
  const std::string out = RunIsql(Fixture.Path(), "SET LIST ON;\nSELECT Code, Name FROM V_QUOTED ORDER BY Code;\n");
  EXPECT_NE(out.find("O'Brien"), std::string::npos) << out;
  EXPECT_NE(out.find("semi;colon"), std::string::npos) << out;
  // The name "100%" is in the table but outside the view's condition, so its absence shows that
  // the filter works.
  EXPECT_EQ(out.find("100%"), std::string::npos) << out;
  // Isql reports SQL errors in its output, so the text has to be searched for them.
  EXPECT_EQ(out.find("Statement failed"), std::string::npos) << out;
}
