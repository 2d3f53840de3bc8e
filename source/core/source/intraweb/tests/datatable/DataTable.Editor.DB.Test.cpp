/*
 * Feeds Editor JSON payloads to TDataTableEditor_JSONToDataSet and checks both the answer text and
 * what happened to the data set. A fresh in-memory set of two records is made for each test, and
 * the key field name given to the editor decides how the "data" members are matched to records.
 * Create and edit leave the record unposted, so a test that goes on must post it.
 */
#include "DataTable.Editor.DB.h"

#include <Framework.DS.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using DataTable::Editor::DB::TDataTableEditor_JSONToDataSet;

namespace {

class DataTableEditor : public ::testing::Test {
protected:
  void SetUp() override {
    TMemDataSet& ds = DS->DataSet();
    ds.AddFieldDef("OBJECTID", TFieldType::Integer);
    ds.AddFieldDef("CODE", TFieldType::String, 10);
    ds.AddFieldDef("NAME", TFieldType::String, 40);
    ds.AddFieldDef("AUTOKEY", TFieldType::Integer);
    ds.CreateDataSet();
    ds.AppendRecord({std::int64_t(1), std::string("A1"), std::string("First"), std::int64_t(100)});
    ds.AppendRecord({std::int64_t(2), std::string("B2"), std::string("Second"), std::int64_t(200)});
  }

  // The response starts out as "stale", so a call that leaves it untouched is told apart from one
  // that answers with an empty string.
  std::string Process(const std::string& payload) {
    std::string response = "stale";
    Editor.Process(payload, response);
    return response;
  }

  std::unique_ptr<Framework::IDS> DS = Framework::TMemDS::New();
  // Declared after DS because it is bound to *DS.
  TDataTableEditor_JSONToDataSet Editor{*DS, "objectid"};
};

TEST_F(DataTableEditor, CreateClearsEmptyInputsAndAnswersTheRow) {
  Editor.ExcludeFields({"AutoKey"});
  // Three rules at once: the empty code becomes null, the excluded autokey drops its 9, and "Name"
  // is ignored because of its capital, so name stays "A".
  const std::string answer = Process(R"({"action":"create","data":{"0":{"objectid":3,"code":"","name":"A","autokey":9,"Name":"x"}}})");
  EXPECT_EQ(answer, R"({"data":[{"objectid":3,"code":null,"name":"A","autokey":null}]})");
  EXPECT_EQ(DS->State(), TDataSetState::Insert);
}

TEST_F(DataTableEditor, EditWritesOnlyLowerCaseMembersAndReportsFieldErrors) {
  EXPECT_EQ(Process(R"({"action":"edit","data":{"2":{"Code":"X","name":"Renamed"}}})"),
            R"({"data":[{"objectid":2,"code":"B2","name":"Renamed","autokey":200}]})");
  // Ends the first edit before the next payload moves to another record.
  DS->Post();
  // "lots" does not fit an integer field. That is reported for the field alone, and the valid name
  // in the same payload is still written.
  const std::string answer = Process(R"({"action":"edit","data":{"1":{"autokey":"lots","name":"Kept"}}})");
  const auto json = nlohmann::json::parse(answer);
  ASSERT_EQ(json["fieldErrors"].size(), 1u) << answer;
  EXPECT_EQ(json["fieldErrors"][0]["name"], "autokey");
  EXPECT_EQ(DS->FieldByName("NAME").AsString(), "Kept");
}

TEST_F(DataTableEditor, RemoveMissingKeysAndOtherActions) {
  EXPECT_EQ(Process(R"({"action":"remove","data":{"1":{}}})"), "{}");
  EXPECT_EQ(DS->RecordCount(), 1);
  EXPECT_EQ(Process(R"({"action":"edit","data":{"7":{"name":"x"}}})"), R"({"error":"Record (objectid: 7) not found."})");
  // An unknown action gives an empty answer and deletes nothing.
  EXPECT_EQ(Process(R"({"action":"upload","data":{"2":{}}})"), "");
  EXPECT_EQ(DS->RecordCount(), 1);
  // A message holding a quote stays valid JSON.
  TDataTableEditor_JSONToDataSet byCode(*DS, "CODE");
  std::string response;
  // The message repeats the field name as it was given, here in upper case.
  byCode.Process(R"({"action":"remove","data":{"a\"b":{}}})", response);
  EXPECT_EQ(nlohmann::json::parse(response)["error"], "Record (CODE: a\"b) not found.");

  // Text that is no JSON object, or has no record in "data", throws instead of answering.
  for (const char* bad : {"", "  ", "[1]", "{oops", R"({"action":"edit","data":{}})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(Process(bad), std::invalid_argument);
  }
  EXPECT_EQ(DS->RecordCount(), 1);
}

}  // namespace
