/*
 * Tests the page that previews the scale's items and writes them to a CSV, text or Excel file,
 * first through the controller and then through the form. Settings are put in the registry before
 * a page is made, because Create reads them; RebuildPreview then fills the item list and Export
 * writes it to the path from the save dialog. Format, file name and separator are stored after a
 * successful export, not after a cancelled or failed one. Both dialogs are replaced by functions
 * that answer from fixture fields and note what they were given.
 */
#include "PrintWeightScale.Controller.h"
#include "PrintWeightScale.fm.h"

#include "WeightScaleTestSupport.h"

#include <AppConfig.h>
#include <DataGrid.h>
#include <GridFilter.h>
#include <MessageRecorder.h>
#include <PosRegistry.h>
#include <Screenshot.h>
#include <TestApp.h>
#include <TestSupport.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// The page over the test items with prefix 20 (two units), the save dialog answering with
// `Chosen` (empty: cancelled) and the field-map editor with `Edited`.
class WeightScalePageTest : public ::testing::Test {
protected:
  void SetUp() override {
    AddScaleItems();
    TCheckoutFixture::SetRegistry("weight.exportFolder", Out.Path().string());
    TCheckoutFixture::SetRegistry("weight.prefix", "20");
  }

  // The functions hold a pointer to the fixture and look at Chosen and Edited when called, so a
  // test may set its answers after the page exists. A page must not outlive the fixture.
  TWeightScaleServices Services() {
    TWeightScaleServices services;
    services.SaveDialog = [this](const std::string& filter, const std::string& ext, const std::string& folder,
                                 const std::string& fileName, std::string& path) {
      Dialogs.push_back(filter + "|" + ext + "|" + folder + "|" + fileName);
      path = Chosen;
      return !Chosen.empty();
    };
    // Keeps the rows the page passed in, so a test can check them. The second list is ignored, and
    // an empty Edited counts as a cancelled editor.
    services.ConfigureFields = [this](const std::vector<TExportFieldRow>& current, const std::vector<TExportFieldRow>&,
                                      std::vector<TExportFieldRow>& result) {
      EditorGot = current;
      result = Edited;
      return !Edited.empty();
    };
    return services;
  }

  // Create has to come first, as the preview depends on the settings it loads.
  std::unique_ptr<TWeightScaleController> NewPage() {
    auto page = std::make_unique<TWeightScaleController>(Services());
    page->Create();
    page->RebuildPreview();
    return page;
  }

  TCheckoutFixture Db;
  TTempFolder Out{"kassora-scalepage"};
  TMessageRecorder Recorder;
  std::string Chosen;
  std::vector<std::string> Dialogs;
  std::vector<TExportFieldRow> Edited;
  std::vector<TExportFieldRow> EditorGot;
};

}  // namespace

// Index 0 to 3 stand for comma, tab, semicolon and space, 4 for no separator and 5 for a custom
// one. Text that matches none of the four, such as "ab", selects 5 and fills the custom box. Index
// 4 cannot come back from stored text, because empty reads as a comma.
TEST_F(WeightScalePageTest, SeparatorChoiceFromStoredText) {
  struct TCase { const char* Stored; int Index; const char* Custom; };
  const TCase cases[] = {{",", 0, ""}, {"\t", 1, ""}, {";", 2, ""}, {" ", 3, ""},
                         {"", 0, ""},  // an empty stored separator reads as ","
                         {"|", 5, "|"}, {"ab", 5, "ab"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    TCheckoutFixture::SetRegistry("weight.exportSeparator", c.Stored);
    TWeightScaleController page(Services());
    page.Create();
    EXPECT_EQ(page.SeparatorIndex(), c.Index);
    EXPECT_EQ(page.CustomSeparator(), c.Custom);
  }
  TWeightScaleController page(Services());
  // With no choice at all, index -1, the separator is a space, unlike index 4, which gives an
  // empty one.
  const std::pair<int, const char*> separators[] = {{0, ","}, {1, "\t"}, {2, ";"}, {3, " "}, {4, ""}, {-1, " "}};
  for (const auto& [index, separator] : separators) {
    page.SetSeparatorIndex(index);
    EXPECT_EQ(page.Separator(), separator) << index;
  }
  page.SetSeparatorIndex(5);
  page.SetCustomSeparator("||");
  EXPECT_EQ(page.Separator(), "||");
}

TEST_F(WeightScalePageTest, PreviewShowsFullBarcodesAndTheFileShortCodes) {
  auto page = NewPage();
  ASSERT_EQ(page->Columns().size(), 8u);
  EXPECT_EQ(page->Columns()[1].Caption, "LF Code");
  EXPECT_FALSE(page->Columns()[1].Editable);
  ASSERT_EQ(page->ItemList().RecordCount(), 2);
  EXPECT_EQ(page->ItemList().Row(0).AsString("EXPORT_1"), "2012345678");

  Chosen = (Out.Path() / "picked.csv").string();
  // Format 4 is CSV. The dialog is offered the filter, the extension, the stored folder and the
  // default file name, in that order.
  page->Export(4);
  EXPECT_EQ(Dialogs, std::vector<std::string>{"CSV Files (*.csv)|*.csv|csv|" + Out.Path().string() +
                                              "|WeightScale_Export.csv"});
  // In the file 2012345678 loses its prefix 20 and is cut to five characters, 12345, and 20999
  // becomes 999. The lines end in CR LF, the last one included, and an item without remarks still
  // gets its two empty columns.
  EXPECT_EQ(ReadFileBytes(Chosen), "Hotkey,LF Code,PLU Name,Unit Price,Unit Weight,Department,Message 1,Message 2\r\n"
                                   "1,12345,Ayam & Co,12.35,KG,20,fresh,r2\r\n"
                                   "2,999,Beef,30.00,KG,20,,\r\n");
  EXPECT_EQ(Recorder.Texts(), std::vector<std::string>{"Export weight scale successfully!"});
  EXPECT_EQ(page->Option().FileName, "picked.csv");
}

// The choice holds for this one export. It is stored as empty text, which both the options of this
// page and a new page then read as a comma.
TEST_F(WeightScalePageTest, NoDelimiterIsStoredEmptyAndReadsBackAsComma) {
  auto page = NewPage();
  page->SetSeparatorIndex(TWeightScaleController::scNone);
  Chosen = (Out.Path() / "joined.txt").string();
  page->Export(3);
  // The headers run together: 6, 7, 8 and 10 characters make 31, and nine more of "Unit Weight"
  // fill the 40.
  EXPECT_EQ(ReadFileBytes(Chosen).substr(0, 40), "HotkeyLF CodePLU NameUnit PriceUnit Weig");
  EXPECT_EQ(GetRegistryValue("weight.exportSeparator"), "");
  EXPECT_EQ(GetRegistryValue("weight.exportFormat"), "3");
  EXPECT_EQ(page->Option().Separator, ",");
  EXPECT_EQ(NewPage()->SeparatorIndex(), TWeightScaleController::scComma);
}

TEST_F(WeightScalePageTest, XlsIgnoresTheSeparatorChoice) {
  auto page = NewPage();
  page->SetSeparatorIndex(TWeightScaleController::scSemicolon);
  Chosen = (Out.Path() / "scale.xls").string();
  page->Export(1);
  // Format 1 is text with tabs between the columns, whatever separator is chosen.
  EXPECT_TRUE(ReadFileBytes(Chosen).starts_with("Hotkey\tLF Code\t"));
  // The first 29 characters end with the extension, just before the folder, which differs from run
  // to run.
  EXPECT_EQ(Dialogs.back().substr(0, 29), "Excel Files (*.xls)|*.xls|xls");
}

TEST_F(WeightScalePageTest, EditedCustomValueIsExportedForItsItem) {
  // Two active rows give the columns EXPORT_0 and EXPORT_1; the inactive LABEL gets none, though
  // it stays in the stored map.
  Edited = {TExportFieldRow::Create("LFCODE", "ITEMCODE", true, "0"),
            TExportFieldRow::Create("TARE", "", true, "5"),
            TExportFieldRow::Create("LABEL", "", false, "9")};
  auto page = NewPage();
  ASSERT_TRUE(page->ConfigureFields());
  page->RebuildPreview();
  EXPECT_EQ(EditorGot.size(), 8u);
  // The stored map gives back "0" for TARE while the preview below shows 5: custom values live in
  // the page's own rows and are not saved with the map.
  EXPECT_EQ(RowTexts(LoadExportFieldRows()), (std::vector<std::string>{"LFCODE|ITEMCODE|1|0", "TARE||1|0", "LABEL||0|0"}));
  ASSERT_EQ(page->Columns().size(), 2u);
  EXPECT_TRUE(page->Columns()[1].Editable);
  EXPECT_EQ(page->ItemList().Row(0).AsString("EXPORT_1"), "5");

  // The edit belongs to the second record alone, so only its line in the file changes, from 5 to
  // 0.25. Post puts the value in the table before the export reads it.
  page->ItemList().SetRecNo(2);
  page->ItemList().Edit();
  page->ItemList().FieldByName("EXPORT_1").SetAsString("0.25");
  page->ItemList().Post();
  Chosen = (Out.Path() / "tare.csv").string();
  page->Export(4);
  EXPECT_EQ(ReadFileBytes(Chosen), "LF Code,Tare\r\n12345,5\r\n999,0.25\r\n");
}

TEST_F(WeightScalePageTest, NothingToExport) {
  TCheckoutFixture::SetRegistry("weight.prefix", "");  // no prefix: the query stays closed
  auto page = NewPage();
  // The columns come from the field map and not from the query, so the grid has its headers even
  // without items.
  EXPECT_EQ(page->Columns().size(), 8u);
  EXPECT_FALSE(page->CanExport());
  EXPECT_EQ(Recorder.Texts(), std::vector<std::string>{"No data to export."});

  // A cancelled dialog writes and stores nothing.
  TCheckoutFixture::SetRegistry("weight.prefix", "20");
  auto full = NewPage();
  EXPECT_TRUE(full->CanExport());
  // Chosen is still empty here, so the save dialog counts as cancelled.
  full->Export(2);
  EXPECT_EQ(GetRegistryValue("weight.exportFormat"), "");
  EXPECT_TRUE(std::filesystem::is_empty(Out.Path()));
}

TEST_F(WeightScalePageTest, FailedExportShowsTheErrorAndKeepsOptionsAndFile) {
  auto page = NewPage();
  // The name has 254 characters. That fits the usual limit of 255, so the old file can be created,
  // but a longer temporary name beside it cannot. The export therefore fails before it touches the
  // target.
  Chosen = (Out.Path() / (std::string(250, 'w') + ".csv")).string();  // no room for the temporary name
  std::ofstream(Chosen) << "old";
  page->Export(4);
  ASSERT_EQ(Recorder.Texts().size(), 1u);
  EXPECT_TRUE(Recorder.Texts()[0].starts_with("Cannot write ")) << Recorder.Texts()[0];
  EXPECT_EQ(Recorder.Messages[0].Type, mtError);
  EXPECT_EQ(ReadFileBytes(Chosen), "old");
  EXPECT_EQ(GetRegistryValue("weight.exportFileName"), "");
}

TEST_F(WeightScalePageTest, PageShowsTheStoredSeparatorAndTheGridFilterDoesNotLimitTheExport) {
  TestApp();
  TCheckoutFixture::SetRegistry("weight.exportSeparator", "ab");
  // Removes a layout kept from an earlier run, so the form opens with its own columns and the
  // check at the end can only find what this form saved.
  std::filesystem::remove(GetGridLayoutIniPath());
  auto owned = std::make_unique<TfrmWeightScale>(nullptr, Services());
  TfrmWeightScale& form = *owned;
  form.resize(1000, 500);
  form.show();
  EXPECT_EQ(form.cbxSeparator->currentIndex(), 5);
  // A Qt widget counts as visible only once its window is shown, so this check has to follow
  // show().
  EXPECT_TRUE(form.edtCustomSeparator->isVisible());
  EXPECT_EQ(form.edtCustomSeparator->text(), "ab");
  form.cbxSeparator->setCurrentIndex(2);
  EXPECT_FALSE(form.edtCustomSeparator->isVisible());
  EXPECT_EQ(form.Controller().Separator(), ";");

  ASSERT_EQ(form.grItemWSList->View()->model()->rowCount(), 2);
  Shoot(form, "PrintWeightScale");
  QAbstractItemModel& grid = *form.grItemWSList->View()->model();
  EXPECT_EQ(grid.headerData(2, Qt::Horizontal).toString(), "PLU Name");
  EXPECT_FALSE(grid.flags(grid.index(0, 2)) & Qt::ItemIsEditable);  // only custom-value columns are
  // The filter hides one of the two items from the view only; the export below still writes both,
  // with the semicolon chosen above.
  ASSERT_TRUE(form.grItemWSList->SetFilterText("EXPORT_2", "beef"));
  EXPECT_EQ(form.grItemWSList->View()->model()->rowCount(), 1);
  Chosen = (Out.Path() / "all.txt").string();
  form.miExportTxt->trigger();
  EXPECT_EQ(ReadFileBytes(Chosen), "Hotkey;LF Code;PLU Name;Unit Price;Unit Weight;Department;Message 1;Message 2\r\n"
                                   "1;12345;Ayam & Co;12.35;KG;20;fresh;r2\r\n"
                                   "2;999;Beef;30.00;KG;20;;\r\n");

  // Freeing the page keeps the grid's layout.
  owned.reset();
  EXPECT_TRUE(LoadGridLayout(GetGridLayoutIniPath(), "gvItemWSList").has_value());
}

// The model reference is taken before the click and used after it, so the form has to keep its
// model object and change the columns inside it, from eight to two.
TEST_F(WeightScalePageTest, ConfigureRebuildsTheGridColumns) {
  TestApp();
  TfrmWeightScale form(nullptr, Services());
  form.show();
  QAbstractItemModel& grid = *form.grItemWSList->View()->model();
  ASSERT_EQ(grid.columnCount(), 8);
  // The order of the rows is the order of the columns: Tare comes first here, in the grid and in
  // the file.
  Edited = {TExportFieldRow::Create("TARE", "", true, "5"), TExportFieldRow::Create("LFCODE", "ITEMCODE", true, "0")};
  form.btnConfigureFields->click();
  ASSERT_EQ(grid.columnCount(), 2);
  EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), "Tare");
  EXPECT_TRUE(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable);
  ASSERT_TRUE(grid.setData(grid.index(1, 0), "0.5", Qt::EditRole));
  Chosen = (Out.Path() / "tare.csv").string();
  form.miExportCsv->trigger();
  EXPECT_EQ(ReadFileBytes(Chosen), "Tare,LF Code\r\n5,12345\r\n0.5,999\r\n");
}
