/*
 * Exercises TDataGrid over an in-memory dataset, mostly through the real view: keys, clicks,
 * sorting and edits go in, and the dataset's cursor and values, the rows shown and the footer are
 * checked. Each test starts from the same five records with the cursor on the first. View rows and
 * model rows count from 0 and record numbers from 1, and once the grid is sorted or filtered a
 * view row no longer tells which record it shows. Pending events are processed where a check or
 * click depends on queued work.
 */
#include "DataGrid.h"
#include "GridBands.h"
#include "GridDelegate.h"
#include "GridFilter.h"
#include "GridModel.h"
#include "MessageRecorder.h"
#include "TestApp.h"

#include <MemDataSet.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Five items; the dataset keeps them in the order added.
class DataGridTest : public ::testing::Test {
protected:
  // The application has to exist before a test builds its grid. Values in AppendRecord follow the
  // order of the field definitions, and appending moves the cursor to the new record, hence the
  // final First.
  void SetUp() override {
    TestApp();
    Items.AddFieldDef("CODE", TFieldType::String, 20);
    Items.AddFieldDef("NAME", TFieldType::String, 50);
    Items.AddFieldDef("PRICE", TFieldType::Currency);
    Items.AddFieldDef("QTY", TFieldType::Integer);
    Items.AddFieldDef("ACTIVE", TFieldType::Boolean);
    Items.CreateDataSet();
    Items.AppendRecord({std::string("A01"), std::string("Apple"), Currency::Parse("1.50"), std::int64_t(4), true});
    Items.AppendRecord({std::string("B02"), std::string("Banana"), Currency::Parse("0.75"), std::int64_t(12), false});
    Items.AppendRecord({std::string("C03"), std::string("Cherry"), Currency::Parse("1200.00"), std::int64_t(1), true});
    Items.AppendRecord({std::string("D04"), std::string("Pineapple"), Currency::Parse("3.20"), std::int64_t(2), true});
    Items.AppendRecord({std::string("E05"), std::string("Date"), Currency::Parse("-0.45"), std::int64_t(0), false});
    Items.First();
  }
  // Tests address these columns by position, so inserting one shifts the indexes they use. In QTY,
  // button 0 is "-" and button 1 is "+".
  static std::vector<TGridColumn> Columns() {
    std::vector<TGridColumn> columns(5);
    columns[0] = {.Name = "CODE", .FieldName = "CODE", .Caption = "Code", .Width = 70, .Footer = TGridSummary::Count,
                  .FooterFormat = "# items"};
    columns[1] = {.Name = "NAME", .FieldName = "NAME", .Caption = "Name", .Width = 140};
    columns[2] = {.Name = "PRICE", .FieldName = "PRICE", .Caption = "Price", .Width = 90,
                  .DisplayFormat = "#,##0.00", .Footer = TGridSummary::Sum};
    columns[3] = {.Name = "QTY", .FieldName = "QTY", .Caption = "Qty", .Width = 60, .Kind = TGridColumnKind::ButtonEdit,
                  .Buttons = {{"-", true}, {"+", false}}, .Footer = TGridSummary::Sum};
    columns[4] = {.Name = "ACTIVE", .FieldName = "ACTIVE", .Caption = "Active", .Width = 60,
                  .Filterable = false, .Kind = TGridColumnKind::CheckBox, .Footer = TGridSummary::Sum};
    return columns;
  }

  // The grid is shown and events are processed before returning, so that cell rectangles are laid
  // out by the time a test clicks on them. The grid works on the fixture's own dataset, so edits
  // made through it can be checked in Items.
  void Make(TDataGrid& grid, TDataGridOptions options, std::vector<TGridColumn> columns = Columns()) {
    grid.Setup(std::move(columns), options);
    grid.SetDataSet(&Items);
    grid.resize(520, 320);
    grid.show();
    QCoreApplication::processEvents();
  }

  // The record numbers of the rows the grid shows, in its order.
  static std::vector<int> Shown(const TDataGrid& grid) {
    // Source rows count from 0; adding one turns them into record numbers comparable with RecNo.
    std::vector<int> rows = grid.Rows().SourceRows();
    for (int& row : rows) ++row;
    return rows;
  }

  static int CurrentRow(const TDataGrid& grid) { return grid.View()->currentIndex().row(); }

  // As a fixture member it outlives the grids, which are locals of the test bodies.
  TMemDataSet Items;
  // Its hook is in place from construction, so a refusal in any test is recorded instead of
  // opening a box that would block the run.
  TMessageRecorder Messages;
};

TEST_F(DataGridTest, CurrentRowAndCursorFollowEachOther) {
  TDataGrid grid;
  Make(grid, {});
  EXPECT_EQ(CurrentRow(grid), 0);

  Items.SetRecNo(3);  // the cursor moves the grid
  EXPECT_EQ(CurrentRow(grid), 2);
  QTest::keyClick(grid.View(), Qt::Key_Down);  // the grid moves the cursor
  EXPECT_EQ(Items.RecNo(), 4);
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "D04");

  // Sorted descending by code, grid rows and record numbers part ways; both still follow.
  grid.View()->sortByColumn(0, Qt::DescendingOrder);
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(grid), (std::vector<int>{5, 4, 3, 2, 1}));
  // Record 4 of five is second from the top in descending order, so it is view row 1; view row 4
  // below is record 1.
  EXPECT_EQ(CurrentRow(grid), 1);
  EXPECT_EQ(Items.RecNo(), 4);
  grid.View()->setCurrentIndex(grid.Rows().index(4, 1));
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "A01");
  Items.Last();
  EXPECT_EQ(CurrentRow(grid), 0);

  // Rows added and deleted through the dataset show at once, and the grid keeps to the cursor.
  Items.AppendRecord({std::string("F06"), std::string("Fig"), Currency(2), std::int64_t(1), true});
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.Rows().rowCount(), 6);
  EXPECT_EQ(grid.Rows().index(CurrentRow(grid), 0).data().toString(), "F06");
  Items.Delete();
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.Rows().rowCount(), 5);
  // The order is still descending, so the view row must be mapped back to its source row before it
  // can be compared with the cursor.
  EXPECT_EQ(grid.Rows().mapToSource(grid.View()->currentIndex()).row() + 1, Items.RecNo());
}

TEST_F(DataGridTest, MoveRefusedByTheDatasetIsShownAndTheGridStays) {
  // Declared before the grid, so it is destroyed after it. The last argument of the field
  // definition makes CODE required.
  TMemDataSet strict;
  strict.AddFieldDef("CODE", TFieldType::String, 20, true);
  strict.CreateDataSet();
  strict.AppendRecord({std::string("A")});
  strict.AppendRecord({std::string("B")});
  TDataGrid grid;
  grid.Setup({{.Name = "CODE", .FieldName = "CODE"}});
  grid.SetDataSet(&strict);
  grid.show();
  strict.First();
  strict.Edit();
  strict.FieldByName("CODE").Clear();  // cannot be posted: the field is required

  // Leaving the row makes the dataset post the pending edit, which fails. The error has to reach
  // the user as one message, and the view has to go back to the row the cursor never left.
  grid.View()->setCurrentIndex(grid.Rows().index(1, 0));
  ASSERT_EQ(Messages.Messages.size(), 1u);
  EXPECT_EQ(strict.RecNo(), 1);
  EXPECT_EQ(CurrentRow(grid), 0);
  // Drops the edit that still cannot be posted.
  strict.Cancel();
}

TEST_F(DataGridTest, FooterCountsAndSumsTheRowsShown) {
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  columns[1].Footer = TGridSummary::None;
  columns[1].FooterText = "TOTAL";
  Make(grid, {.FilterRow = true, .Footer = true}, columns);

  auto texts = [&] {
    std::vector<std::string> out;
    for (const TGridFooterCell& cell : grid.Footer()) out.push_back(cell.Text);
    return out;
  };
  // The price total is 1.50 + 0.75 + 1200.00 + 3.20 - 0.45 = 1205.00. Summing the check box column
  // counts its true values, three here.
  EXPECT_EQ(texts(), (std::vector<std::string>{"5 items", "TOTAL", "1,205.00", "19", "3"}));
  EXPECT_EQ(grid.Footer()[2].Value, Currency::Parse("1205.00"));

  grid.SetFilterText("NAME", "apple");  // Apple, Pineapple
  EXPECT_EQ(texts(), (std::vector<std::string>{"2 items", "TOTAL", "4.70", "6", "2"}));

  Items.SetRecNo(1);
  Items.Edit();
  Items.FieldByName("PRICE").SetAsCurrency(Currency::Parse("10.30"));
  Items.Post();
  // Posting alone refreshes the footer: 10.30 + 3.20 = 13.50, with the filter still on and no
  // events processed in between.
  EXPECT_EQ(grid.Footer()[2].Text, "13.50");

  // Hooks mask a footer and colour another; the values behind stay.
  grid.FooterText = [](const TGridFooter&, int column, const std::string& text) {
    return column == 2 ? std::string("*****") : text;
  };
  // The style is chosen from the numeric value of the cell, so it still works when the text hook
  // has replaced the digits.
  grid.FooterStyle = [](const TGridFooter& footer, int column) {
    TGridCellStyle style;
    if (column == 2 && footer[2].Value < Currency(0)) style.TextColor = 0xFF0000;
    return style;
  };
  grid.SetFilterText("NAME", "date");
  EXPECT_EQ(grid.Footer()[2].Value, Currency::Parse("-0.45"));
  // FooterTexts returns what the text hook made of each cell. The filter leaves only Date, whose
  // quantity is 0 and which is not active.
  EXPECT_EQ(grid.FooterTexts(), (std::vector<std::string>{"1 items", "TOTAL", "*****", "0", "0"}));
}

TEST_F(DataGridTest, FilterRowAndFindBoxLeaveTheDatasetWhole) {
  TDataGrid grid;
  Make(grid, {.FindBox = true, .FilterRow = true});
  ASSERT_NE(grid.FilterRow()->Editor(1), nullptr);
  EXPECT_EQ(grid.FilterRow()->Editor(4), nullptr);  // not filterable
  EXPECT_FALSE(grid.SetFilterText("ACTIVE", "x"));

  Items.SetRecNo(2);  // Banana, about to be filtered out
  // Case is ignored and the text may stand anywhere in the value, so "APPLE" keeps both Apple and
  // Pineapple.
  QTest::keyClicks(grid.FilterRow()->Editor(1), "APPLE");
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(grid), (std::vector<int>{1, 4}));
  EXPECT_EQ(Items.RecordCount(), 5);
  EXPECT_EQ(Items.RecNo(), 1);  // the grid's first row became current
  grid.SetFilterText("NAME", "");
  QCoreApplication::processEvents();
  EXPECT_EQ(Shown(grid).size(), 5u);

  // The find box searches the visible columns' texts from the current row on; Enter goes on.
  QTest::keyClicks(grid.FindBox(), "1,200");
  // The search looks at the formatted text: the price shows as 1,200.00, and the typed comma
  // matches its thousands separator.
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "C03");
  grid.FindBox()->clear();
  QTest::keyClicks(grid.FindBox(), "an");  // "a" stops at Pineapple, "an" goes on round to Banana
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "B02");
  // Passing true starts after the current row. Without it a repeated search would stay on Cherry,
  // which matches "e" itself, and never reach Pineapple.
  EXPECT_TRUE(grid.Find("e", true));
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "C03");
  EXPECT_TRUE(grid.Find("e", true));
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "D04");
  // A search that finds nothing must leave the cursor where it was.
  EXPECT_FALSE(grid.Find("kiwi"));
  EXPECT_EQ(Items.FieldByName("CODE").AsString(), "D04");
  grid.View()->setColumnHidden(1, true);
  EXPECT_FALSE(grid.Find("Cherry"));  // hidden columns are not searched
}

TEST_F(DataGridTest, LayoutIsStoredAndRestoredByViewName) {
  TTempFolder folder;
  const std::filesystem::path file = folder.Path() / "grid_layout.ini";
  {
    // This grid is gone before the second one is built, so the layout can come only from the file.
    TDataGrid grid;
    Make(grid, {});
    QHeaderView* header = grid.View()->horizontalHeader();
    // moveSection takes visual positions, so the logical column 2 is translated first. The
    // resizing, hiding and sorting calls below take logical indexes.
    header->moveSection(header->visualIndex(2), 0);  // PRICE first
    header->resizeSection(1, 222);
    grid.View()->setColumnHidden(3, true);
    grid.View()->sortByColumn(1, Qt::DescendingOrder);
    grid.StoreLayout(file, "gvItems");
  }
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  columns.push_back({.Name = "NOTE", .Caption = "Note", .Width = 50});  // new since the layout was stored
  Make(grid, {}, columns);
  grid.RestoreLayout(file, "gvOther");  // nothing stored: defaults stay
  EXPECT_EQ(grid.Layout().Columns.front().Name, "CODE");
  grid.RestoreLayout(file, "gvItems");

  // Position, width, visibility and sorting come from the file. NOTE is not in it and keeps its
  // own width at the end.
  const TGridLayout want{
      {{"PRICE", 90, true}, {"CODE", 70, true}, {"NAME", 222, true}, {"QTY", 60, false}, {"ACTIVE", 60, true}, {"NOTE", 50, true}},
      "NAME",
      true};
  EXPECT_EQ(grid.Layout(), want);
  // Restoring sorts the rows too, not just the header: Pineapple, Date, Cherry, Banana, Apple.
  EXPECT_EQ(Shown(grid), (std::vector<int>{4, 5, 3, 2, 1}));  // by name, descending
}

TEST_F(DataGridTest, ValidateHookRefusesOrChangesAnEditedValue) {
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  // The hook has two ways to act: returning false with an error refuses the edit, and changing
  // value before returning true stores something other than what was typed.
  columns[3].Validate = [](const TGridCell& cell, std::string& value, std::string& error) {
    if (value.find_first_not_of("0123456789") != std::string::npos) {
      error = "Quantity can contain only digits.";
      return false;
    }
    if (cell.Record.AsString("CODE") == "C03") value = "1";  // this line's quantity cannot change
    return true;
  };
  columns[0].ReadOnly = true;
  Make(grid, {.Editing = true}, columns);
  TGridModel& model = grid.Model();

  // The model is addressed by source row, so row 0 is record 1 whatever the view's order. After
  // the refusal the old quantity stands and the dataset is not left in edit state.
  EXPECT_FALSE(model.setData(model.index(0, 3), "1x"));
  EXPECT_EQ(Messages.Texts(), std::vector<std::string>{"Quantity can contain only digits."});
  EXPECT_EQ(Items.Row(0).AsLargeInt("QTY"), 4);
  EXPECT_EQ(Items.State(), TDataSetState::Browse);

  EXPECT_TRUE(model.setData(model.index(0, 3), "7"));
  EXPECT_EQ(Items.Row(0).AsLargeInt("QTY"), 7);
  // The edit is accepted although the hook turned the 9 into 1, so the result of setData does not
  // tell which value was stored.
  EXPECT_TRUE(model.setData(model.index(2, 3), "9"));
  EXPECT_EQ(Items.Row(2).AsLargeInt("QTY"), 1);

  EXPECT_FALSE(model.setData(model.index(0, 0), "ZZZ"));  // read-only column
  EXPECT_EQ(Items.Row(0).AsString("CODE"), "A01");
  // Check boxes are written through the check state role rather than the edit role.
  EXPECT_TRUE(model.setData(model.index(1, 4), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(Items.Row(1).AsBoolean("ACTIVE"));
}

// Counting coins: "+" pressed again and again on the row being edited steps each time, and a
// quantity typed into the open editor is where the next press steps from.
TEST_F(DataGridTest, CellButtonsStepTheRowBeingEditedFromWhatWasTyped) {
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  columns[3].Width = 160;
  // The handler steps from the quantity held by the dataset. Text in an open editor must therefore
  // be committed before this runs, or the step would start from the old number.
  columns[3].ButtonClick = [&](const TGridCell& cell, int button) {
    Items.SetRecNo(cell.RecNo);
    Items.Edit();
    Items.FieldByName("QTY").SetAsLargeInt(Items.FieldByName("QTY").AsLargeInt() + (button == 0 ? -1 : 1));
    Items.Post();
  };
  Make(grid, {.Editing = true}, columns);
  const QModelIndex cell = grid.Rows().index(1, 3);  // B02, 12
  auto press = [&](int button) {
    // The cell rectangle is taken afresh on each press, and ButtonRects gives the place of each
    // button in it.
    const QRect rect = grid.View()->visualRect(cell);
    QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, {},
                      TGridDelegate::ButtonRects(rect, grid.Model().Columns()[3].Buttons)[std::size_t(button)].center());
    QCoreApplication::processEvents();
  };
  for (int i = 0; i < 3; ++i) press(1);
  EXPECT_EQ(Items.Row(1).AsLargeInt("QTY"), 15);

  // The presses may have left an editor open on this cell, so one is opened only when there is
  // none.
  if (!grid.View()->indexWidget(cell)) grid.View()->edit(cell);
  QCoreApplication::processEvents();
  auto* editor = qobject_cast<QLineEdit*>(grid.View()->indexWidget(cell));
  ASSERT_NE(editor, nullptr);
  // The open editor must not cover the "+" button, or the next click would land in the text.
  EXPECT_FALSE(editor->geometry().intersects(TGridDelegate::ButtonRects(grid.View()->visualRect(cell),
                                                                         grid.Model().Columns()[3].Buttons)[1]));
  // From the typed 7 the presses give 8, 7 and 8. If the text were not taken over first, they
  // would step from 15 and end at 16.
  editor->setText("7");
  press(1);
  press(0);
  press(1);
  EXPECT_EQ(Items.Row(1).AsLargeInt("QTY"), 8);
  // An editor still open must not write an outdated number over the stepped one when it is
  // committed.
  grid.CommitOpenEditors();
  EXPECT_EQ(Items.Row(1).AsLargeInt("QTY"), 8);
}

TEST_F(DataGridTest, SeveralRowsSelectedAsRecordNumbers) {
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  columns[1].Footer = TGridSummary::SelectedCount;
  columns[1].FooterFormat = "# Selected";
  Make(grid, {.Footer = true, .MultiSelect = true}, columns);
  grid.View()->sortByColumn(0, Qt::DescendingOrder);  // E05 first

  QWidget* viewport = grid.View()->viewport();
  // View rows 0, 2 and 4 are records 5, 3 and 1 here. Plain clicks add to the selection without a
  // modifier key, and the record numbers come back ascending rather than in click order.
  for (int row : {0, 2, 4})
    QTest::mouseClick(viewport, Qt::LeftButton, {}, grid.View()->visualRect(grid.Rows().index(row, 1)).center());
  EXPECT_EQ(grid.SelectedRecNos(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(Items.RecNo(), 1);  // the last row clicked
  EXPECT_EQ(grid.Footer()[1].Text, "3 Selected");

  Items.SetRecNo(2);  // moving the cursor keeps the selection
  EXPECT_EQ(grid.SelectedRecNos(), (std::vector<int>{1, 3, 5}));
  // A second click on a selected row takes it out again: view row 2 is record 3.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, grid.View()->visualRect(grid.Rows().index(2, 1)).center());
  EXPECT_EQ(grid.SelectedRecNos(), (std::vector<int>{1, 5}));
  grid.SelectAll();
  EXPECT_EQ(grid.SelectedRecNos().size(), 5u);
  grid.ClearSelection();
  EXPECT_EQ(grid.Footer()[1].Text, "0 Selected");
}

TEST_F(DataGridTest, DisplayTextRowStyleComputedColumnAndButtons) {
  TDataGrid grid;
  std::vector<TGridColumn> columns = Columns();
  // Inserting in front moves the other columns up by one, so QTY is index 4 and TOTAL becomes 6.
  // The number comes from the view row, so it follows the sort order instead of the record.
  columns.insert(columns.begin(), {.Name = "NUMBER", .Caption = "#", .Width = 30,
                                   .DisplayText = [](const TGridCell& cell, const std::string&) {
                                     return std::to_string(cell.ViewRow + 1);
                                   }});
  // The column has no field behind it; Value computes each cell. Its footer adds the products:
  // 6.00 + 9.00 + 1200.00 + 6.40 + 0.00 = 1221.40.
  columns.push_back({.Name = "TOTAL", .Caption = "Total", .DisplayFormat = "0.00", .Footer = TGridSummary::Sum,
                     .Value = [](const TGridCell& cell) -> TFieldValue {
                       return cell.Record.AsCurrency("PRICE") * Currency::FromInt64(cell.Record.AsLargeInt("QTY"));
                     }});
  std::vector<std::pair<int, int>> pressed;
  columns[4].ButtonClick = [&](const TGridCell& cell, int button) { pressed.push_back({cell.RecNo, button}); };
  Make(grid, {.Footer = true}, columns);
  // An active row gets a style with nothing set, and the model then reports no foreground colour,
  // leaving the default.
  grid.Model().RowStyle = [](const TGridCell& cell, const TGridColumn&) {
    TGridCellStyle style;
    if (!cell.Record.AsBoolean("ACTIVE")) style.TextColor = 0xAAAAAA;
    return style;
  };
  grid.View()->sortByColumn(1, Qt::DescendingOrder);

  const TGridFilterModel& rows = grid.Rows();
  EXPECT_EQ(rows.index(0, 0).data().toString(), "1");  // numbered in the grid's order
  EXPECT_EQ(rows.index(0, 1).data().toString(), "E05");
  EXPECT_EQ(rows.index(2, 6).data().toString(), "1200.00");
  EXPECT_EQ(grid.Footer()[6].Text, "1221.40");
  EXPECT_EQ(rows.index(0, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0xAA, 0xAA, 0xAA));
  EXPECT_FALSE(rows.index(2, 1).data(Qt::ForegroundRole).isValid());
  EXPECT_EQ(rows.index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);

  const QRect cell = grid.View()->visualRect(rows.index(1, 4));  // D04
  const std::vector<QRect> buttons = TGridDelegate::ButtonRects(cell, grid.Model().Columns()[4].Buttons);
  QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, {}, buttons[0].center());
  QTest::mouseClick(grid.View()->viewport(), Qt::LeftButton, {}, buttons[1].center());
  // The handler receives record number 4 although the cell clicked is in view row 1.
  EXPECT_EQ(pressed, (std::vector<std::pair<int, int>>{{4, 0}, {4, 1}}));

  std::vector<std::string> headers;
  grid.OnHeaderClick = [&](const std::string& name) { headers.push_back(name); };
  QHeaderView* header = grid.View()->horizontalHeader();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(2) + 5, 5));
  // The handler gets the column's Name, not its caption "Name".
  EXPECT_EQ(headers, std::vector<std::string>{"NAME"});
  EXPECT_EQ(rows.index(0, 2).data().toString(), "Apple");  // and the click sorted by name
}

TEST_F(DataGridTest, DatasetDestroyedFirstLeavesAnEmptyGrid) {
  TDataGrid grid;
  {
    // The dataset lives only in this block and dies while the grid still refers to it. It also
    // lacks most of the fields that the columns name, which must not stop its one row from
    // showing.
    TMemDataSet temporary;
    temporary.AddFieldDef("CODE", TFieldType::String);
    temporary.CreateDataSet();
    temporary.AppendRecord({std::string("X")});
    grid.Setup(Columns(), {.Footer = true});
    grid.SetDataSet(&temporary);
    EXPECT_EQ(grid.Rows().rowCount(), 1);
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(grid.Rows().rowCount(), 0);
  // The footer has to be recomputed for no rows instead of keeping its last count.
  EXPECT_EQ(grid.Footer()[0].Text, "0 items");
}

}  // namespace
