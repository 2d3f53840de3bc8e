/*
 * Loads the request of a table into TDataTableParams, once as a list of form fields and once as
 * JSON, and reads back the page, columns, orders and search. Form fields are applied one after
 * another, so columns and orders grow while loading and a bad field leaves the earlier ones
 * stored. JSON text is parsed as a whole first, so broken text changes nothing.
 */
#include "DataTable.Params.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace DataTable;
using namespace DataTable::Params;

TEST(DataTableParams, FormFieldsFillPageColumnsOrdersAndSearch) {
  TDataTableParams params;
  // An index past the end appends one entry, whatever its number: columns[1] creates column 0
  // while the list is empty, and the later columns[1] creates column 1. Field names are
  // case-sensitive, so "Draw" with 9 leaves draw at 3. The brackets may arrive percent-encoded in
  // the name, while the value "50%" is kept as it is.
  params.Load({{"draw", "3"},
               {"start", "20"},
               {"length", "-1"},
               {"columns[1][data]", "code"},  // no column yet: appends column 0
               {"columns[0][name]", "Code"},
               {"columns[0][searchable]", "TRUE"},
               {"columns[0][orderable]", "0"},
               {"columns[0][search][value]", "x"},
               {"columns[1][data]", "name"},
               {"columns[2][foo]", "ignored"},  // appends a column, sets nothing
               {"order[0][column]", "1"},
               {"order[0][dir]", "DESC"},
               {"order[1][dir]", "desc"},
               {"search%5Bvalue%5D", "50%"},
               {"search[regex]", "false"},
               {"Draw", "9"}});
  EXPECT_EQ(params.Draw(), 3);
  EXPECT_EQ(params.Start(), 20);
  EXPECT_EQ(params.Length(), -1);
  ASSERT_EQ(params.Columns().Count(), 3);
  EXPECT_EQ(params.Columns().Items(0).Data, "code");
  EXPECT_EQ(params.Columns().Items(0).Name, "Code");
  EXPECT_TRUE(params.Columns().Items(0).Searchable);
  EXPECT_FALSE(params.Columns().Items(0).Orderable);
  EXPECT_EQ(params.Columns().Items(0).Search.Value, "x");
  EXPECT_EQ(params.Columns().Items(1).Data, "name");
  EXPECT_EQ(params.Columns().Items(2).Data, "");
  ASSERT_EQ(params.Orders().Count(), 2);
  EXPECT_EQ(params.Orders().Items(0).Column, 1);
  // Only the lower-case "desc" sorts descending; "DESC" falls back to ascending, although the
  // Boolean "TRUE" above is accepted in capitals.
  EXPECT_EQ(params.Orders().Items(0).Direction, TOrderDirection::od_Ascending);
  EXPECT_EQ(params.Orders().Items(1).Direction, TOrderDirection::od_Descending);
  EXPECT_EQ(params.Search().Value, "50%");
  EXPECT_FALSE(params.Search().Regex);
}

TEST(DataTableParams, FormFieldErrorsKeepWhatWasRead) {
  struct TCase { const char* Name; const char* Field; const char* Value; };
  const TCase Cases[] = {
      {"integer", "start", "x"},
      {"integer overflow", "draw", "99999999999"},
      {"Boolean", "columns[0][orderable]", "maybe"},
      {"negative index", "columns[-1][data]", "a"},
      {"negative order index", "order[-1][dir]", "asc"},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TDataTableParams params;
    EXPECT_THROW(params.Load({{"length", "10"}, {c.Field, c.Value}}), std::invalid_argument);
    // The length came before the bad field and must survive the exception, as Load does not roll
    // back.
    EXPECT_EQ(params.Length(), 10);
  }
  TDataTableParams params;
  EXPECT_THROW(params.Load({{"columns[-1][data]", "a"}}), std::invalid_argument);
  // A negative index has to be refused before a column is appended, unlike an index past the end,
  // which adds one.
  EXPECT_EQ(params.Columns().Count(), 0);
}

TEST(DataTableParams, JsonFormAsTheTableSendsIt) {
  TDataTableParams params;
  params.Load(R"({"draw":1,"columns":[{"data":null,"name":"","searchable":true,"orderable":true,
      "search":{"value":"","regex":false}},{"data":"code","searchable":"1"}],
      "order":[{"column":0,"dir":"asc"},{"column":"1","dir":"desc"}],"start":0,"length":10,
      "search":{"value":"ab","regex":false}})");
  EXPECT_EQ(params.Draw(), 1);
  EXPECT_EQ(params.Length(), 10);
  ASSERT_EQ(params.Columns().Count(), 2);
  // A null data member reads as an empty string, and the strings "1" below count as true and as
  // the number 1.
  EXPECT_EQ(params.Columns().Items(0).Data, "");
  EXPECT_TRUE(params.Columns().Items(0).Searchable);
  EXPECT_TRUE(params.Columns().Items(0).Orderable);
  EXPECT_EQ(params.Columns().Items(1).Data, "code");
  EXPECT_TRUE(params.Columns().Items(1).Searchable);
  ASSERT_EQ(params.Orders().Count(), 2);
  EXPECT_EQ(params.Orders().Items(0).Column, 0);
  EXPECT_EQ(params.Orders().Items(0).Direction, TOrderDirection::od_Ascending);
  EXPECT_EQ(params.Orders().Items(1).Column, 1);
  EXPECT_EQ(params.Orders().Items(1).Direction, TOrderDirection::od_Descending);
  EXPECT_EQ(params.Search().Value, "ab");
}

TEST(DataTableParams, JsonThatIsNoObjectSetsNothing) {
  // Empty or blank text and valid JSON of another kind are accepted without an exception and leave
  // the defaults.
  for (const char* text : {"", "  ", "[]", "12"}) {
    SCOPED_TRACE(text);
    TDataTableParams params;
    params.Load(std::string_view(text));
    EXPECT_EQ(params.Draw(), 0);
    EXPECT_EQ(params.Length(), 0);
    EXPECT_EQ(params.Columns().Count(), 0);
    EXPECT_EQ(params.Search().Value, "");
  }
  TDataTableParams params;
  // The closing brace is missing, so the parser throws before draw could be stored.
  EXPECT_THROW(params.Load(std::string_view("{\"draw\":1")), nlohmann::json::parse_error);
  EXPECT_EQ(params.Draw(), 0);
}
