/*
 * Checks that a change log built on an open dataset reduces a run of inserts, edits and deletes to
 * one net change per row, and can undo them or pass them to a callback. The fixture posts three
 * rows first and each test then builds its log, so those rows are the starting point rather than
 * changes. Changes are turned into short texts, so kind, new value and original value are compared
 * together.
 */
#include "DataSetChangeLog.h"

#include "MemDataSet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using TKind = TDataSetChangeLog::TKind;

class ChangeLogTest : public testing::Test {
protected:
  void SetUp() override {
    Data.AddFieldDef("CODE", TFieldType::String);
    Data.AddFieldDef("AMOUNT", TFieldType::Currency);
    Data.CreateDataSet();
    Data.AppendRecord({std::string("A"), Currency(1)});
    Data.AppendRecord({std::string("B"), Currency(2)});
    Data.AppendRecord({std::string("C"), Currency(3)});
    Data.First();
  }
  void Locate(const char* code) { ASSERT_TRUE(Data.Locate("CODE", {std::string(code)})); }
  void SetAmount(const char* code, int amount) {
    Locate(code);
    Data.Edit();
    Data.FieldByName("AMOUNT").SetAsCurrency(Currency(amount));
    Data.Post();
  }
  // "CODE=AMOUNT" of every row in storage order.
  std::string Rows() {
    // Row(i) follows the visible order, which equals storage order here because the fixture sets
    // no sort, filter or master link.
    std::string text;
    for (int i = 0; i < Data.RecordCount(); ++i)
      text += Data.Row(i).AsString("CODE") + "=" + Data.Row(i).AsCurrency("AMOUNT").ToString() + " ";
    return text;
  }
  // Values and Original are in field definition order: 0 is CODE, 1 is AMOUNT. An edit of B from 2
  // to 21 reads "edit B=21 was 2"; an empty Original, as for an insert, leaves out the "was" part.
  static std::string Describe(const TDataSetChangeLog::TChange& c) {
    const char* kind = c.Kind == TKind::Insert ? "insert" : c.Kind == TKind::Edit ? "edit" : "delete";
    std::string text = std::string(kind) + " " + ValueAsString(c.Values.at(0)) + "=" + ValueAsString(c.Values.at(1));
    if (!c.Original.empty()) text += " was " + ValueAsString(c.Original.at(1));
    return text;
  }

  TMemDataSet Data;
};

TEST_F(ChangeLogTest, RecordsInsertsEditsAndDeletesWithOriginalValues) {
  TDataSetChangeLog log(Data);
  EXPECT_FALSE(log.HasChanges());
  SetAmount("B", 20);
  SetAmount("B", 21);  // still one edit, with the value before the first
  Data.AppendRecord({std::string("D"), Currency(4)});
  SetAmount("D", 40);  // part of the insert
  Data.AppendRecord({std::string("E"), Currency(5)});
  Locate("E");
  Data.Delete();  // an inserted row deleted again leaves no trace
  SetAmount("C", 30);
  Locate("C");
  Data.Delete();  // an edited row deleted: the delete keeps the value before the edit
  Locate("A");
  Data.Edit();
  Data.Cancel();  // a cancelled edit is no change
  std::vector<std::string> seen;
  for (const auto& c : log.Changes()) seen.push_back(Describe(c));
  // C went from 3 to 30 before its delete, yet both numbers read 3, the value before the log
  // began. D shows only its final 40.
  EXPECT_EQ(seen, (std::vector<std::string>{"edit B=21 was 2", "insert D=40", "delete C=3 was 3"}));
  EXPECT_EQ(Data.FieldByName("CODE").AsString(), "A");  // the cursor stayed

  // Undoing has to cover all three kinds: B returns to 2, D goes away, and C comes back in its old
  // place after B.
  log.CancelUpdates();
  EXPECT_FALSE(log.HasChanges());
  EXPECT_EQ(Rows(), "A=1 B=2 C=3 ");
}

TEST_F(ChangeLogTest, ApplyKeepsTheLogWhenTheCallbackFails) {
  TDataSetChangeLog log(Data);
  SetAmount("A", 10);
  Data.AppendRecord({std::string("D"), Currency(4)});
  int calls = 0;
  // The callback accepts the edit of A and throws on the insert of D, hence two calls. The whole
  // log stays, so the second ApplyUpdates delivers the edit of A again.
  EXPECT_THROW(log.ApplyUpdates([&calls](const TDataSetChangeLog::TChange& c) {
    ++calls;
    if (c.Kind == TKind::Insert) throw std::runtime_error("constraint");
  }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(log.HasChanges());
  std::vector<std::string> applied;
  log.ApplyUpdates([&](const TDataSetChangeLog::TChange& c) { applied.push_back(Describe(c)); });
  EXPECT_EQ(applied, (std::vector<std::string>{"edit A=10 was 1", "insert D=4"}));
  EXPECT_FALSE(log.HasChanges());
  // After applying, the rows are the new starting point.
  SetAmount("D", 44);
  // Before the apply this would have been folded into the insert of D. Now D is an existing row
  // whose original amount is 4.
  EXPECT_EQ(Describe(log.Changes().at(0)), "edit D=44 was 4");
}

}  // namespace
