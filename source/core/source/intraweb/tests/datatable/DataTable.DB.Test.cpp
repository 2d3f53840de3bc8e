/*
 * Checks how TDBDataTable answers paging, searching and ordering requests over a real database.
 * Each test builds a table from two select factories, one for rows and one for the count, sends it
 * requests shaped like those of the browser grid and parses the JSON reply. LoadCount tells
 * whether a reply came from rows already loaded or from a new load, which is the main point of
 * several tests. Rejected requests and failed loads are expected as EContent with status 400 or
 * 500.
 */
#include "DataTable.DB.h"

#include "Content.Error.IW.h"

#include <BackOfficeFixture.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace DataTable;
using namespace Framework;

namespace {

// ITEMS holds 15 rows: ID 0..14, CODE C00..C14, NAME "Item n" except two that tell a literal "%"
// from a wildcard; ID 14 has a NULL ID twin in NULLFIRST.
class DataTableDB : public ::testing::Test {
protected:
  // Every test starts with its own ITEMS table, so tests may add tables or rows without affecting
  // one another.
  void SetUp() override {
    Conn = Fixture.Connect();
    Conn->Execute(TSqlText{"CREATE TABLE ITEMS (ID INTEGER, CODE VARCHAR(10), NAME VARCHAR(40))", {}});
    for (int i = 0; i < 15; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "C%02d", i);
      // Rows 13 and 14 break the "Item n" pattern. With "%" taken as a wildcard, "50%" would match
      // both names; taken literally it matches only "50% off".
      const std::string name = i == 13 ? "500 pieces" : i == 14 ? "50% off" : "Item " + std::to_string(i);
      Conn->Execute(TSqlText{"INSERT INTO ITEMS (ID, CODE, NAME) VALUES (:ID, :CODE, :NAME)",
                             {{"ID", TDbValue(std::int64_t(i))}, {"CODE", TDbValue(std::string(code))},
                              {"NAME", TDbValue(name)}}});
    }
  }

  // The lambdas copy the table names because the table may call them after this function has
  // returned. Giving the count another table lets a test break the count alone. The result refers
  // to *Conn, which must outlive it.
  std::unique_ptr<DB::TDBDataTable> NewTable(std::string table = "ITEMS", std::string countTable = "ITEMS") {
    auto rows = [table] {
      auto select = std::make_shared<TSQLSelectClause>();
      select->AddColumn("A.ID");
      select->AddColumn("A.CODE");
      select->AddColumn("NAME");
      select->AddFrom(std::make_shared<TSQLTableClause>(table, "A"));
      // True for all 15 rows. It is there so that a search has to be combined with an existing
      // WHERE, as the ORDER BY below has to give way to a requested order.
      select->SetWhere(std::make_shared<TSQLComparisonPredicate>(Column("A.ID"), TSQLComparison::GreaterOrEqual,
                                                                 Value(TValueInteger(0))));
      select->AddOrderBy(Column("A.ID"));
      return select;
    };
    // Counts the whole table without a condition, which is where recordsTotal comes from.
    auto count = [countTable] {
      auto select = std::make_shared<TSQLSelectClause>();
      select->AddColumn(std::make_shared<TSQLCountAll>());
      select->AddFrom(std::make_shared<TSQLTableClause>(countTable, "A"));
      return select;
    };
    return std::make_unique<DB::TDBDataTable>(*Conn, rows, count);
  }

  // Builds a request as the grid would send it. Orders are pairs of a zero-based column index and
  // a direction, and a length of -1 asks for all rows from start on.
  static Params::TDataTableParams Request(int start, int length, std::string search = {},
                                          std::vector<std::pair<int, const char*>> orders = {}) {
    Params::TDataTableParams params;
    params.SetDraw(7);
    params.SetStart(start);
    params.SetLength(length);
    // The last column has no data name, like a button column. Valid order indexes are therefore 0
    // to 3.
    for (const char* data : {"id", "code", "name", ""}) params.Columns().Add().Data = data;
    params.Search().SetValue(std::move(search));
    for (const auto& [column, dir] : orders) {
      auto& order = params.Orders().Add();
      order.Column = column;
      // Anything other than "desc" counts as ascending.
      order.Direction = std::string(dir) == "desc" ? TOrderDirection::od_Descending : TOrderDirection::od_Ascending;
    }
    return params;
  }

  static std::vector<std::string> Codes(const nlohmann::ordered_json& reply) {
    std::vector<std::string> codes;
    for (const auto& row : reply["data"]) codes.push_back(row["code"].get<std::string>());
    return codes;
  }

  TBackOfficeFixture Fixture;
  // Declared after Fixture so that it is destroyed first, while the database it came from still
  // exists.
  std::unique_ptr<TDBConnection> Conn;
};

// Four requests that differ only in start and length must share a single load.
TEST_F(DataTableDB, PagesComeFromOneLoad) {
  auto table = NewTable();
  const auto page = nlohmann::ordered_json::parse(table->GetData(Request(10, 10)));
  std::vector<std::string> members;
  for (const auto& item : page.items()) members.push_back(item.key());
  // Compares the member names in order, which is why the reply is parsed as ordered_json; plain
  // json would sort them.
  EXPECT_EQ(members, (std::vector<std::string>{"draw", "recordsTotal", "recordsFiltered", "data"}));
  EXPECT_EQ(page["draw"], 7);
  EXPECT_EQ(page["recordsTotal"], 15);
  EXPECT_EQ(page["recordsFiltered"], 15);
  EXPECT_EQ(Codes(page), (std::vector<std::string>{"C10", "C11", "C12", "C13", "C14"}));
  // The row id is the text of the first selected column, while the "id" member itself stays a
  // number.
  EXPECT_EQ(page["data"][0]["DT_RowId"], "10");
  EXPECT_EQ(page["data"][0]["id"], 10);

  // A start past the 15 rows and a length of 0 are both valid and give an empty page, not an
  // error.
  EXPECT_TRUE(nlohmann::ordered_json::parse(table->GetData(Request(20, 10)))["data"].empty());
  EXPECT_TRUE(nlohmann::ordered_json::parse(table->GetData(Request(0, 0)))["data"].empty());
  // From row 3 to the end leaves 15 - 3 = 12 rows.
  EXPECT_EQ(nlohmann::ordered_json::parse(table->GetData(Request(3, -1)))["data"].size(), 12u);
  EXPECT_EQ(table->LoadCount(), 1);
}

TEST_F(DataTableDB, SearchAndOrderMakeANewLoad) {
  auto table = NewTable();
  table->GetData(Request(0, 10));
  // "%" in the text is literal: "50%" does not find "500 pieces".
  auto reply = nlohmann::ordered_json::parse(table->GetData(Request(0, 10, "50%")));
  EXPECT_EQ(reply["recordsTotal"], 15);
  EXPECT_EQ(reply["recordsFiltered"], 1);
  EXPECT_EQ(Codes(reply), (std::vector<std::string>{"C14"}));

  // The search ignores case and finds Item 1, 10, 11 and 12; rows 13 and 14 carry other names.
  // Column 1 is the code, so descending order starts at C12.
  reply = nlohmann::ordered_json::parse(table->GetData(Request(0, 10, "item 1", {{1, "desc"}})));
  EXPECT_EQ(reply["recordsFiltered"], 4);
  EXPECT_EQ(Codes(reply), (std::vector<std::string>{"C12", "C11", "C10", "C01"}));
  // One load each for the plain request, the "50%" search and the ordered search.
  EXPECT_EQ(table->LoadCount(), 3);

  // A quote in the search is a value, not SQL.
  reply = nlohmann::ordered_json::parse(table->GetData(Request(0, 10, "x' OR 1=1 --")));
  EXPECT_EQ(reply["recordsFiltered"], 0);
  EXPECT_TRUE(reply["data"].empty());
}

// The bad requests come between two good ones, so any effect on the cached rows or the load count
// would show at the end.
TEST_F(DataTableDB, RejectedRequestsLeaveCacheAndLoaderAlone) {
  auto table = NewTable();
  table->GetData(Request(0, 5));
  auto unknown = Request(0, 5, "a");
  unknown.Columns().Add().Data = "price";
  // In turn: a negative start, an order on column 5 when only 0 to 3 exist, and a search over a
  // "price" column that the select does not have.
  const Params::TDataTableParams Rejected[] = {Request(-1, 5), Request(0, 5, {}, {{5, "asc"}}), std::move(unknown)};
  for (const auto& request : Rejected) {
    try {
      table->GetData(request);
      // Reached only if no exception came. ADD_FAILURE records the failure and lets the loop go on
      // to the other requests.
      ADD_FAILURE() << "accepted";
    } catch (const EContent& e) {
      EXPECT_EQ(e.HttpStatus(), 400);
    }
  }
  EXPECT_EQ(Codes(nlohmann::ordered_json::parse(table->GetData(Request(5, 2)))), (std::vector<std::string>{"C05", "C06"}));
  EXPECT_EQ(table->LoadCount(), 1);
}

// Requests for pages of a select whose load is still reading wait on that load; none starts
// another.
TEST_F(DataTableDB, PagesAskedWhileTheLoadReadsShareIt) {
  Conn->Execute(TSqlText{"CREATE TABLE MANY (ID INTEGER, CODE VARCHAR(10), NAME VARCHAR(40))", {}});
  // The recursion yields 0 to 999, which stays below Firebird's limit of 1024 levels. Joining it
  // with 0 to 19 gives A.I * 20 + B.I, each number from 0 to 19999 exactly once.
  Conn->Execute(TSqlText{"INSERT INTO MANY (ID, CODE, NAME) WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE "
                         "UNION ALL SELECT I + 1 FROM N WHERE I < 999) "
                         "SELECT A.I * 20 + B.I, 'M' || (A.I * 20 + B.I), 'Row' FROM N A JOIN N B ON B.I < 20",
                         {}});
  auto table = NewTable("MANY", "MANY");
  EXPECT_EQ(Codes(nlohmann::ordered_json::parse(table->GetData(Request(0, 2)))), (std::vector<std::string>{"M0", "M1"}));
  // Row 15000 may not have been read yet when this is asked, so the request has to wait for the
  // running load to get there.
  EXPECT_EQ(Codes(nlohmann::ordered_json::parse(table->GetData(Request(15000, 2)))),
            (std::vector<std::string>{"M15000", "M15001"}));
  const auto all = nlohmann::ordered_json::parse(table->GetData(Request(0, -1)));
  EXPECT_EQ(all["recordsTotal"], 20000);
  EXPECT_EQ(all["data"].size(), 20000u);
  EXPECT_EQ(table->LoadCount(), 1);
}

// The rows could be read, but the count select names a missing table, so the load as a whole
// fails.
TEST_F(DataTableDB, FailedLoadAnswersWithAnErrorAndTheNextRequestLoadsAgain) {
  auto table = NewTable("ITEMS", "NO_SUCH_TABLE");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      table->GetData(Request(0, 10));
      ADD_FAILURE() << "answered";
    } catch (const EContent& e) {
      EXPECT_EQ(e.HttpStatus(), 500);
    }
  }
  // A failed load is not kept: the second attempt loads again instead of repeating the stored
  // error.
  EXPECT_EQ(table->LoadCount(), 2);
}

TEST_F(DataTableDB, NullFirstMemberGivesAnEmptyRowId) {
  Conn->Execute(TSqlText{"CREATE TABLE NULLFIRST (ID INTEGER, CODE VARCHAR(10), NAME VARCHAR(40))", {}});
  Conn->Execute(TSqlText{"INSERT INTO NULLFIRST (ID, CODE, NAME) VALUES (NULL, 'N', 'n')", {}});
  // NewTable is no use here, because its condition A.ID >= 0 is not true for NULL and would drop
  // the only row.
  auto select = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    s->AddColumn("ID");
    s->AddColumn("CODE");
    s->AddFrom(std::make_shared<TSQLTableClause>("NULLFIRST"));
    return s;
  };
  auto count = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    s->AddColumn(std::make_shared<TSQLCountAll>());
    s->AddFrom(std::make_shared<TSQLTableClause>("NULLFIRST"));
    return s;
  };
  DB::TDBDataTable table(*Conn, select, count);
  // The request still names a "name" column that this select lacks. With no search or order on it,
  // the reply is expected all the same.
  const auto reply = nlohmann::ordered_json::parse(table.GetData(Request(0, -1)));
  ASSERT_EQ(reply["data"].size(), 1u);
  EXPECT_EQ(reply["data"][0]["DT_RowId"], "");
}

}  // namespace
