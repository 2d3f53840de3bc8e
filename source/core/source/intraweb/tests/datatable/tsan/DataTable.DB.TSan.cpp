/*
 * Drives TDBDataTable from the test thread while its loader works on the same cache, so that
 * ThreadSanitizer can observe both. The rows and count lambdas build a new select on each call,
 * and the table is destroyed at the end of each round, before the connection it uses.
 */
#include "DataTable.DB.h"

#include <BackOfficeFixture.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace DataTable;
using namespace Framework;

namespace {

// Requests answered while the loader still fills the cache, loads replaced one after another, and
// a table destroyed in the middle of a load.
TEST(DataTableLoaderTSan, RequestsRaceTheLoader) {
  TBackOfficeFixture fixture;
  auto conn = fixture.Connect();
  conn->Execute(TSqlText{"CREATE TABLE ROWS500 (ID INTEGER, NAME VARCHAR(20))", {}});
  // The recursion counts from 0 to 499, which gives the 500 rows expected as recordsTotal.
  conn->Execute(TSqlText{"INSERT INTO ROWS500 (ID, NAME) WITH RECURSIVE N AS (SELECT 0 AS I FROM RDB$DATABASE "
                         "UNION ALL SELECT I + 1 FROM N WHERE I < 499) SELECT I, 'Row ' || I FROM N",
                         {}});
  auto rows = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    s->AddColumn("ID");
    s->AddColumn("NAME");
    s->AddFrom(std::make_shared<TSQLTableClause>("ROWS500"));
    s->AddOrderBy(Column("ID"));
    return s;
  };
  auto count = [] {
    auto s = std::make_shared<TSQLSelectClause>();
    s->AddColumn(std::make_shared<TSQLCountAll>());
    s->AddFrom(std::make_shared<TSQLTableClause>("ROWS500"));
    return s;
  };
  for (int round = 0; round < 3; ++round) {
    DB::TDBDataTable table(*conn, rows, count);
    for (int i = 0; i < 6; ++i) {
      Params::TDataTableParams params;
      params.SetStart(i);
      params.SetLength(1);
      params.Columns().Add().Data = "name";
      // Switching the search on each request changes the wanted rows. "row 1" matches Row 1, 10 to
      // 19 and 100 to 199, 111 names, so even start 5 finds a row; the total stays 500 under the
      // filter.
      params.Search().SetValue(i % 2 ? "row 1" : "");
      const auto reply = nlohmann::json::parse(table.GetData(params));
      EXPECT_EQ(reply["recordsTotal"], 500);
      EXPECT_EQ(reply["data"].size(), 1u);
    }
  }
}

}  // namespace
