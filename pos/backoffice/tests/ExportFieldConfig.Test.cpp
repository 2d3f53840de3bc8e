/*
 * Tests the editor of the export field map at three levels: the controller alone, the form with
 * its grid and buttons, and the modal Execute call. Both fixtures load the default eight rows
 * first, so the positions and captions expected below are counted from that map. Append, delete
 * and move work on the current record, while the setters take a record number starting at 1; Row
 * and the grid model count from 0. The recorder collects the message of a refused save so that a
 * test can compare it.
 */
#include "ExportFieldConfig.Controller.h"
#include "ExportFieldConfig.fm.h"

#include "WeightScaleTestSupport.h"

#include <MessageRecorder.h>
#include <NameTables.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Begin and end come from two separate calls, so ScaleFields must hand out the same storage each
// time; a fresh container per call would give iterators that do not belong together. The same
// holds for ItemFields below.
std::vector<TExportFieldDef> Fields() { return {ScaleFields().begin(), ScaleFields().end()}; }
std::vector<TExportFieldDef> Mappings() { return {ItemFields().begin(), ItemFields().end()}; }

// Column of the working table for every record, in order.
std::vector<std::string> Column(const TMemDataSet& table, const char* field) {
  std::vector<std::string> values;
  for (int i = 0; i < table.RecordCount(); ++i) values.push_back(table.Row(i).AsString(field));
  return values;
}

class ExportFieldConfigTest : public ::testing::Test {
protected:
  void SetUp() override { Editor.LoadRows(DefaultExportFieldRows()); }
  TMemDataSet& Table() { return Editor.ExportFields(); }

  // Declared before Editor, so it exists before the controller is built and until after it is
  // destroyed.
  TMessageRecorder Recorder;
  TExportFieldConfigController Editor{Fields(), Mappings(), DefaultExportFieldRows()};
};

}  // namespace

TEST_F(ExportFieldConfigTest, DefaultMapShowsEightNumberedActiveRows) {
  EXPECT_EQ(Column(Table(), "SEQ"), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  EXPECT_EQ(Column(Table(), "FIELDCAPTION"),
            (std::vector<std::string>{"Hotkey", "LF Code", "PLU Name", "Unit Price", "Unit Weight", "Department",
                                      "Message 1", "Message 2"}));
  EXPECT_EQ(Column(Table(), "MAPPINGCAPTION"),
            (std::vector<std::string>{"Hot Key", "Item Code", "Item Name", "Unit Price", "UOM", "Prefix", "Remark 1",
                                      "Remark 2"}));
  EXPECT_EQ(Column(Table(), "ACTIVE"), std::vector<std::string>(8, "True"));
  EXPECT_EQ(Editor.MappingCaptions().front(), "Use Custom Value");
  // The 15 counts the captions on offer for a field, not the rows of the map, so it changes when
  // the list of fields grows.
  EXPECT_EQ(Editor.FieldCaptions().size(), 15u);
  // Loading leaves the first record current, which is why moving up is refused and moving down is
  // allowed.
  EXPECT_EQ(Table().RecNo(), 1);
  EXPECT_FALSE(Editor.CanMoveUp());
  EXPECT_TRUE(Editor.CanMoveDown());
}

// The new row becomes the current record, number 9, and is read back as Row(8). Its empty mapping
// key is what marks it as a custom value, and that in turn unlocks the value for editing.
TEST_F(ExportFieldConfigTest, AppendedRowIsNumberedActiveAndCustom) {
  Editor.Append();
  EXPECT_EQ(Table().RecNo(), 9);
  const TRecord row = Table().Row(8);
  EXPECT_EQ(row.AsString("SEQ"), "9");
  EXPECT_TRUE(row.AsBoolean("ACTIVE"));
  EXPECT_EQ(row.AsString("MAPPINGCAPTION"), "Use Custom Value");
  EXPECT_EQ(row.AsString("MAPPINGKEY"), "");
  EXPECT_EQ(row.AsString("CUSTOMVALUE"), "0");
  EXPECT_TRUE(Editor.CanEditCustomValue(9));

  // A listed caption gives its key; a typed name becomes its own key, cut to 20 characters.
  Editor.SetFieldCaption(9, "Tolerance (%)");
  EXPECT_EQ(Table().Row(8).AsString("FIELDKEY"), "TOLERANCE");
  Editor.SetFieldCaption(9, "A name longer than twenty");
  // The first 20 of the 25 characters, ending with the t of "twenty"; the caption keeps all 25.
  EXPECT_EQ(Table().Row(8).AsString("FIELDKEY"), "A name longer than t");
  EXPECT_EQ(Table().Row(8).AsString("FIELDCAPTION"), "A name longer than twenty");
}

// A custom value can be set only while the mapping key is empty. Record 2 starts mapped to the
// item code, so SetCustomValue returns false until the mapping is switched, and the lock returns
// with the next real mapping.
TEST_F(ExportFieldConfigTest, MappingSwitchUnlocksAndLocksTheCustomValue) {
  EXPECT_FALSE(Editor.CanEditCustomValue(2));
  EXPECT_FALSE(Editor.SetCustomValue(2, "x"));
  Editor.SetMappingCaption(2, "Use Custom Value");
  EXPECT_EQ(Table().Row(1).AsString("MAPPINGKEY"), "");
  EXPECT_TRUE(Editor.SetCustomValue(2, "PLU-9"));
  EXPECT_EQ(Table().Row(1).AsString("CUSTOMVALUE"), "PLU-9");
  Editor.SetMappingCaption(2, "Item Code");
  EXPECT_EQ(Table().Row(1).AsString("MAPPINGKEY"), "ITEMCODE");
  EXPECT_FALSE(Editor.CanEditCustomValue(2));
}

TEST_F(ExportFieldConfigTest, DeleteRenumbers) {
  std::vector<TExportFieldRow> rows = DefaultExportFieldRows();
  rows.resize(5);
  Editor.LoadRows(rows);
  // Delete takes the current record, so the position is set first. Record 2 is LFCODE; the three
  // rows after it move up and SEQ closes the gap, 1 to 4.
  Table().SetRecNo(2);
  Editor.Delete();
  EXPECT_EQ(Column(Table(), "SEQ"), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(Column(Table(), "FIELDKEY"), (std::vector<std::string>{"HOTKEY", "PLUNAME", "UNITPRICE", "UNITWEIGHT"}));
}

// A move swaps the contents of two neighbouring rows and the current record follows the moved one.
// SEQ belongs to the position: HOTKEY moved down from record 1 reads 2 afterwards.
TEST_F(ExportFieldConfigTest, MovesSwapRowsAndStopAtTheEnds) {
  Editor.MoveUp();  // first row: nothing
  EXPECT_EQ(Column(Table(), "FIELDKEY").front(), "HOTKEY");
  Editor.MoveDown();
  EXPECT_EQ(Table().RecNo(), 2);
  EXPECT_EQ(Column(Table(), "FIELDKEY")[0], "LFCODE");
  EXPECT_EQ(Column(Table(), "FIELDKEY")[1], "HOTKEY");
  EXPECT_EQ(Column(Table(), "SEQ")[1], "2");
  Table().Last();
  EXPECT_FALSE(Editor.CanMoveDown());
  Editor.MoveDown();  // last row: nothing
  EXPECT_EQ(Column(Table(), "FIELDKEY").back(), "MESSAGE2");
  Editor.MoveUp();
  // MESSAGE2 went from record 8 to 7, which is index 6 below, and took its mapping along.
  EXPECT_EQ(Table().RecNo(), 7);
  EXPECT_EQ(Column(Table(), "FIELDKEY")[6], "MESSAGE2");
  EXPECT_EQ(Table().Row(6).AsString("MAPPINGCAPTION"), "Remark 2");
}

// Both kinds of change must go: the ninth row and the flag switched off in the first.
TEST_F(ExportFieldConfigTest, ResetReplacesEveryRow) {
  Editor.Append();
  Editor.SetActive(1, false);
  Editor.ResetToDefault();
  EXPECT_EQ(Column(Table(), "FIELDKEY").size(), 8u);
  EXPECT_EQ(Column(Table(), "ACTIVE"), std::vector<std::string>(8, "True"));
}

TEST_F(ExportFieldConfigTest, SaveNeedsAnActiveRow) {
  for (int recNo = 1; recNo <= 8; ++recNo) Editor.SetActive(recNo, false);
  // A position in the middle shows whether the check, which has to look at the rows, leaves the
  // current record where the user had it.
  Table().SetRecNo(4);
  EXPECT_FALSE(Editor.CheckBeforeSave());
  EXPECT_EQ(Recorder.Texts(), std::vector<std::string>{"At least one export field must be active."});
  EXPECT_EQ(Table().RecNo(), 4);
  Editor.SetActive(8, true);
  EXPECT_TRUE(Editor.CheckBeforeSave());
  // An empty map has no active row either, so it is refused like one with every row switched off.
  Editor.LoadRows({});
  EXPECT_FALSE(Editor.CheckBeforeSave());
}

// RowTexts joins key, mapping, active flag and custom value with bars. An inactive row stays in
// the result with flag 0, since the map has to remember it; an empty second part means a custom
// value.
TEST_F(ExportFieldConfigTest, ResultRowsFollowTheTable) {
  Editor.SetMappingCaption(3, "Use Custom Value");
  Editor.SetCustomValue(3, "Fixed");
  Editor.SetActive(4, false);
  const std::vector<std::string> rows = RowTexts(Editor.ResultRows());
  EXPECT_EQ(rows[2], "PLUNAME||1|Fixed");
  EXPECT_EQ(rows[3], "UNITPRICE|UNITPRICE|0|0");
}

class ExportFieldConfigViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form.LoadRows(DefaultExportFieldRows());
    Form.show();
  }
  QAbstractItemModel& Model() { return *Form.lvExportFields->model(); }

  // Members are built in declaration order, and Qt needs the application object before the first
  // widget, so this must stay above Form.
  QApplication& App = TestApp();
  TMessageRecorder Recorder;
  TfrmExportFieldConfig Form{nullptr, Fields(), Mappings(), DefaultExportFieldRows()};
};

// Model columns run from 0: number, export field, mapping, custom value, active. Row 5 is thus the
// sixth default row, Department mapped to Prefix.
TEST_F(ExportFieldConfigViewTest, GridShowsTheRowsAndEditsThroughTheController) {
  ASSERT_EQ(Model().rowCount(), 8);
  EXPECT_EQ(Model().headerData(1, Qt::Horizontal).toString(), "Export Field");
  EXPECT_EQ(Model().index(5, 1).data().toString(), "Department");
  EXPECT_EQ(Model().index(5, 2).data().toString(), "Prefix");
  EXPECT_FALSE(Model().flags(Model().index(0, 3)) & Qt::ItemIsEditable);
  // The edit goes through the controller, so the custom value cell of the same row becomes
  // editable at once, with no reload of the grid.
  ASSERT_TRUE(Model().setData(Model().index(0, 2), "Use Custom Value", Qt::EditRole));
  EXPECT_TRUE(Model().flags(Model().index(0, 3)) & Qt::ItemIsEditable);
  EXPECT_FALSE(Model().flags(Model().index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(ExportFieldConfigViewTest, ButtonsAppendDeleteAndMove) {
  EXPECT_FALSE(Form.btnMoveUp->isEnabled());
  EXPECT_TRUE(Form.btnMoveDown->isEnabled());
  QTest::mouseClick(Form.btnAppend, Qt::LeftButton);
  EXPECT_EQ(Model().rowCount(), 9);
  EXPECT_EQ(Form.lvExportFields->currentIndex().row(), 8);
  EXPECT_NE(Form.lvExportFields->viewport()->findChild<QComboBox*>(), nullptr);  // the Export Field editor is open
  EXPECT_TRUE(Form.btnMoveUp->isEnabled());
  EXPECT_FALSE(Form.btnMoveDown->isEnabled());

  // Append left row 8 current with an editor open, so the row to delete is chosen anew. Row 1 is
  // LF Code; PLU Name takes its place and its number.
  Form.lvExportFields->setCurrentIndex(Model().index(1, 1));
  QTest::mouseClick(Form.btnDelete, Qt::LeftButton);
  EXPECT_EQ(Model().rowCount(), 8);
  EXPECT_EQ(Model().index(1, 0).data().toString(), "2");
  EXPECT_EQ(Model().index(1, 1).data().toString(), "PLU Name");

  Form.lvExportFields->setCurrentIndex(Model().index(0, 1));
  QTest::mouseClick(Form.btnMoveDown, Qt::LeftButton);
  EXPECT_EQ(Model().index(1, 1).data().toString(), "Hotkey");
  // The selection moves with the row, so a further click would carry the same row on.
  EXPECT_EQ(Form.lvExportFields->currentIndex().row(), 1);

  QTest::mouseClick(Form.btnReset, Qt::LeftButton);
  EXPECT_EQ(Model().rowCount(), 8);
  EXPECT_EQ(Model().index(0, 1).data().toString(), "Hotkey");
}

TEST_F(ExportFieldConfigViewTest, SaveWithoutActiveRowStaysOpen) {
  // The active flag is a check box in column 4, so it is set through the check state role and not
  // the edit role.
  for (int row = 0; row < 8; ++row) Model().setData(Model().index(row, 4), Qt::Unchecked, Qt::CheckStateRole);
  QTest::mouseClick(Form.btnSave, Qt::LeftButton);
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Recorder.Texts(), std::vector<std::string>{"At least one export field must be active."});
}

TEST_F(ExportFieldConfigViewTest, Screenshot) { Shoot(Form, "ExportFieldConfig"); }

// Execute: "Cancel" after edits gives false and no rows; "Save" gives the edited rows.
TEST(ExportFieldConfigExecute, CancelAndSave) {
  TestApp();
  TMessageRecorder recorder;
  const auto pressLater = [](const char* button, bool edit) {
    // Execute blocks in its own event loop, so the click is queued before the call and runs once
    // the dialog is up. The lambda copies its captures because pressLater has returned by then.
    QTimer::singleShot(0, [=] {
      auto* dialog = dynamic_cast<TfrmExportFieldConfig*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      if (edit) dialog->Controller().SetActive(1, false);
      (std::string(button) == "Save" ? dialog->btnSave : dialog->btnCancel)->click();
    });
  };
  // Starts with a row in it, so that the empty result after Cancel shows the list was cleared and
  // not just left alone.
  std::vector<TExportFieldRow> result{TExportFieldRow::Create("X", "", true, "0")};
  pressLater("Cancel", true);
  EXPECT_FALSE(TfrmExportFieldConfig::Execute(Fields(), Mappings(), DefaultExportFieldRows(), DefaultExportFieldRows(),
                                              result));
  EXPECT_TRUE(result.empty());

  pressLater("Save", true);
  ASSERT_TRUE(TfrmExportFieldConfig::Execute(Fields(), Mappings(), DefaultExportFieldRows(), DefaultExportFieldRows(),
                                             result));
  // Stops the test before result[0] is read from a list that is too short. The row switched off in
  // the dialog is still among the eight.
  ASSERT_EQ(result.size(), 8u);
  EXPECT_FALSE(result[0].Active);
}
