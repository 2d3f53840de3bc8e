/*
 * Exercises the in-memory data set and its conversion to and from JSON. The tests start from the
 * two records made by Users: ANN with every field filled and BOB with only a code, so values and
 * nulls are both covered. The editing tests record events through handlers; the JSON tests compare
 * exact text or stored values.
 */
#include "Framework.DS.h"
#include "Framework.JSON.h"

#include <gtest/gtest.h>

using namespace Framework;

namespace {

std::unique_ptr<IDS> Users() {
  auto ds = TMemDS::New();
  TMemDataSet& data = ds->DataSet();
  data.AddFieldDef("Code", TFieldType::String, 5, true);
  data.AddFieldDef("Age", TFieldType::Integer);
  data.AddFieldDef("Balance", TFieldType::Currency);
  data.AddFieldDef("IsActive", TFieldType::Boolean);
  data.AddFieldDef("Since", TFieldType::DateTime);
  data.AddFieldDef("Photo", TFieldType::Blob);
  data.CreateDataSet();
  // The raw amount counts ten-thousandths, so 12345 is 1.2345.
  data.AppendRecord({std::string("ANN"), std::int64_t(30), Currency::FromRaw(12345), true, MakeDateTime(2026, 12, 17, 9, 5),
                     TBytes{'h', 'i'}});
  data.AppendRecord({std::string("BOB")});
  // Goes back to ANN, the record that the tests edit without moving first.
  data.First();
  return ds;
}

}  // namespace

TEST(DataSet, StatesAndEventsFollowEditing) {
  const auto ds = Users();
  std::vector<std::string> log;
  ds->SetOnStateChange([&](TDataSetState s) { log.push_back("state " + std::to_string(int(s))); });
  ds->SetOnDataChange([&](const TField* f) { log.push_back(f ? "field " + f->FieldName() : "row"); });
  // Runs inside Post, before the record is stored, so a value set here is still saved with it.
  ds->SetOnUpdateData([&] {
    log.push_back("update");
    ds->FieldByName("Age").SetAsInteger(41);  // a control writes its pending input
  });

  ds->Edit();
  EXPECT_EQ(ds->State(), TDataSetState::Edit);
  ds->FieldByName("Code").SetAsString("ANNA");
  ds->Post();
  EXPECT_EQ(ds->State(), TDataSetState::Browse);
  EXPECT_EQ(ds->FieldByName("Age").AsInteger(), 41);
  // States 1, 2 and 3 are Browse, Edit and Insert, and "row" marks a change reported without a
  // field. "field Age" after "update" shows that the handler's own write is reported as well.
  EXPECT_EQ(log, (std::vector<std::string>{"state 2", "row", "field Code", "update", "field Age", "row", "state 1", "row"}));

  log.clear();
  ds->Insert();
  ds->Cancel();
  EXPECT_EQ(log, (std::vector<std::string>{"state 3", "row", "state 1", "row"}));

  ASSERT_TRUE(ds->Locate("Code", {std::string("BOB")}));
  ds->Delete();
  EXPECT_EQ(ds->RecordCount(), 1);
}

TEST(DataSet, HandlersChainByKeepingThePreviousOne) {
  const auto ds = Users();
  int first = 0, second = 0;
  ds->SetOnStateChange([&](TDataSetState) { ++first; });
  // `previous` is captured before the new handler is installed, so it holds the first one and not
  // this lambda itself.
  ds->SetOnStateChange([&, previous = ds->OnStateChange()](TDataSetState s) {
    ++second;
    if (previous) previous(s);
  });
  ds->Edit();
  ds->Cancel();
  // Edit and Cancel each change the state once, and both handlers see both changes.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 2);
}

TEST(DataSetToJSON, RowsAsObjectsWithLowerCaseNamesInFieldOrder) {
  const auto ds = Users();
  TDataSetToJSON writer;
  // Upper case on purpose: exclusion must match the field "Photo" whatever its case.
  writer.ExcludeFields({"PHOTO"});
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  writer.Execute(rows, *ds);
  EXPECT_EQ(rows.dump(),
            R"([{"code":"ANN","age":30,"balance":1.2345,"isactive":true,"since":"2026-12-17 09:05:00"},)"
            R"({"code":"BOB","age":null,"balance":null,"isactive":null,"since":null}])");
  TDataSetToJSON all;
  // "aGk=" is Base64 for "hi", ANN's photo, so writing all the rows must not leave the cursor on
  // BOB.
  EXPECT_EQ(all.Execute(ds->DataSet())["photo"], "aGk=");
}

TEST(JSONToField, AssignsWhatFitsAndRefusesTheRest) {
  using json = nlohmann::ordered_json;
  struct TCase { const char* Name; const char* Field; json In; bool Fits; const char* Stored; };
  // The limits come from the field definitions: Code holds 5 characters, so "ABCDEF" is refused,
  // and 3000000000 is above the 32-bit maximum of 2147483647. A float passes for an integer only
  // without a fraction.
  const TCase Cases[] = {
      {"text", "Code", "ZED", true, "ZED"},
      {"text too long", "Code", "ABCDEF", false, ""},
      {"integer", "Age", 42, true, "42"},
      {"integer from text", "Age", "7", true, "7"},
      {"integer with fraction", "Age", 4.5, false, ""},
      {"integral float", "Age", 4.0, true, "4"},
      {"integer out of range", "Age", 3000000000LL, false, ""},
      {"integer text out of range", "Age", "3000000000", false, ""},
      {"integer from bad text", "Age", "seven", false, ""},
      {"integer from boolean", "Age", true, false, ""},
      {"money", "Balance", 12.5, true, "12.5"},
      {"money from text", "Balance", "0.0001", true, "0.0001"},
      {"boolean", "IsActive", false, true, "False"},
      {"date-time text", "Since", "2026-01-02 03:04:05", true, "2026-01-02 03:04:05"},
      {"date-time garbage", "Since", "tomorrow", false, ""},
      {"bytes", "Photo", "aGk=", true, "hi"},
      {"bytes not Base64", "Photo", "a*k=", false, ""},
      {"object", "Code", json::object({{"a", 1}}), false, ""},
      {"array", "Age", json::array({1}), false, ""},
      {"null clears", "Age", nullptr, true, ""},
  };
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    // A fresh data set for each case keeps one assignment from affecting the next. ANN's Age of 30
    // also gives the null case something to clear.
    const auto ds = Users();
    ds->Edit();
    TField& field = ds->FieldByName(c.Field);
    const auto converter = TJSON_To_Field_Factory::New(field);
    if (c.Fits) {
      converter->Process(&c.In);
      if (field.DataType() == TFieldType::Blob) {
        const TBytes bytes = field.AsBytes();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Stored);
      } else if (field.DataType() == TFieldType::Boolean) {
        // The boolean branch expects false and does not read Stored.
        EXPECT_FALSE(field.AsBoolean());
      } else {
        EXPECT_EQ(field.AsString(), c.Stored);
      }
    } else {
      try {
        converter->Process(&c.In);
        ADD_FAILURE() << "accepted";
      } catch (const EJSONFieldError& e) {
        // The message must name the field, so that a caller can tell which value was refused.
        EXPECT_NE(std::string(e.what()).find(c.Field), std::string::npos);
      }
    }
  }
  const auto ds = Users();
  ds->Edit();
  // A null pointer, meaning no JSON value at all, clears the field just as a JSON null does.
  TJSON_To_Field(ds->FieldByName("Code")).Process(nullptr);
  EXPECT_TRUE(ds->FieldByName("Code").IsNull());
}
