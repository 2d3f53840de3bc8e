/*
 * Tests the windows that manage report templates, mostly through their controllers and once as
 * real widgets. Prompts, printers and the type picker are replaced by functions that hand out
 * prepared answers, so no dialog waits for a user. The tests save templates in a database, act on
 * the controller and then check the list, the focused row, the messages and the configuration key
 * that names the sales template.
 */
#include "PostingTestSupport.h"

#include <AppConfig.h>
#include <DataGrid.h>
#include <ReportDesignerSetting.Controller.h>
#include <ReportDesignerSetting.fm.h>
#include <ReportPreview.h>
#include <ReportTypes.h>
#include <Screenshot.h>
#include <SelectReportType.Controller.h>
#include <SelectReportType.fm.h>
#include <SettingsPageHelpers.h>
#include <TemplatePreview.fm.h>
#include <TestApp.h>
#include <dmReport.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

// Taken from the shared type table by position: entry 0 is the sales receipt and entry 1 the hold
// bill.
const std::string Sales = ReportTypes[0].DataMap;
const std::string HoldBill = ReportTypes[1].DataMap;

class ReportTemplateWindowsTest : public TPostingDbTest {
protected:
  void SetUp() override {
    TPostingDbTest::SetUp();
    TestApp();
  }
  // The lambdas capture the fixture, so the services must not outlive the test. Type selection is
  // left unset here, and a test that creates templates supplies its own.
  TReportDesignerSettingServices Services() {
    TReportDesignerSettingServices services;
    services.InstalledPrinters = [] { return std::vector<std::string>{"Receipt", "Office Laser"}; };
    services.InputBox = [this](const std::string& title, const std::string&, std::string& value) {
      // The proposed text is recorded before the answer overwrites it. Answers are used up from
      // the front, and an empty queue acts as a cancelled prompt.
      Proposed.push_back(title + ": " + value);
      if (Inputs.empty()) return false;
      value = Inputs.front();
      Inputs.erase(Inputs.begin());
      return true;
    };
    return services;
  }
  std::vector<std::string> Names(TReportDesignerSettingController& c) {
    std::vector<std::string> names;
    // Reads rows by index and leaves the dataset's cursor alone, so the focused template is the
    // same after the call.
    for (int i = 0; i < c.Templates().RecordCount(); ++i) names.push_back(c.Templates().Row(i).AsString("REPORTNAME"));
    return names;
  }

  std::vector<std::string> Inputs;
  std::vector<std::string> Proposed;
};

TEST_F(ReportTemplateWindowsTest, CountTextAndListedTypes) {
  TReportDesignerSettingController c(Services());
  c.Load();
  EXPECT_EQ(c.CountText(), "0 Report");
  TdmReport::SaveTemplate("Receipt A", Sales, "", "x");
  // Foreign has a type that is not in the table of report types. It is stored but not listed, so
  // the count goes from 0 to 1 and not to 2. The word stays singular for 0 and 1.
  TdmReport::SaveTemplate("Foreign", "{00000000-0000-0000-0000-000000000000}", "", "x");
  c.Load();
  EXPECT_EQ(c.CountText(), "1 Report");
  TdmReport::SaveTemplate("Hold A", HoldBill, "", "x");
  c.Load();
  EXPECT_EQ(c.CountText(), "2 Reports");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Receipt A", "Hold A"}));  // by type GUID, then name
  EXPECT_EQ(TReportDesignerSettingController::ReportTypeText(Sales), "POS Sales");
  // An unknown type is shown as its raw text.
  EXPECT_EQ(TReportDesignerSettingController::ReportTypeText("other"), "other");
  EXPECT_EQ(c.PrinterItems(), (std::vector<std::string>{"Default Device", "Receipt", "Office Laser"}));

  c.ChangePrinter("Receipt A", "Default Device");
  // An empty printer and an empty template name are both ignored, so the first change stands.
  // Focus then finds the row in spite of the letter case.
  c.ChangePrinter("Receipt A", "");
  c.ChangePrinter("", "Receipt");
  c.Load();
  c.Focus("receipt a");
  EXPECT_EQ(c.Templates().FieldByName("PRINTER").AsString(), "Default Device");
}

TEST_F(ReportTemplateWindowsTest, RenameCloneAndDeleteKeepTheIniKeysValid) {
  TdmReport::SaveTemplate("Receipt A", Sales, "", "x");
  TdmReport::SaveTemplate("Receipt B", Sales, "", "x");
  TdmReport::SaveTemplate("Hold A", HoldBill, "", "x");
  // The key differs from the template's name in letter case on purpose: renaming must still
  // recognise it as the same template and carry the new name over.
  WriteConfig(TemplateSection, "SalesTemplate", "RECEIPT A");
  TReportDesignerSettingController c(Services());
  c.Load();
  c.Focus("Receipt A");

  // One answer for each Rename call. The first is trimmed and equals the current name apart from
  // case; the second collides with Receipt B, again regardless of case; the third is free and goes
  // through.
  Inputs = {"  receipt a ", "Receipt b", "Receipt C"};
  c.Rename();  // the same name in other letter case: nothing
  c.Rename();  // taken by another template
  EXPECT_EQ(Recorder.Texts(), (std::vector<std::string>{"Report name \"Receipt b\" already exists!"}));
  c.Rename();
  EXPECT_EQ(c.FocusedName(), "Receipt C");
  EXPECT_EQ(ReadConfig(TemplateSection, "SalesTemplate", ""), "Receipt C");

  Inputs = {"Receipt D"};
  c.Clone();
  // The prompt proposes the old name with a suffix, but the typed name is the one used.
  EXPECT_EQ(Proposed.back(), "Clone Report: Receipt C (Copy)");
  EXPECT_EQ(Names(c), (std::vector<std::string>{"Receipt B", "Receipt C", "Receipt D", "Hold A"}));

  c.Focus("Receipt C");
  // The first answer declines and the template stays, the second confirms. After the deletion the
  // key falls back to the type's default template, so it does not name a deleted one, and the
  // focus moves to the next row.
  Answers = {mrNo, mrYes};
  c.Delete();
  EXPECT_TRUE(TdmReport::TemplateExists("Receipt C"));
  c.Delete();
  EXPECT_FALSE(TdmReport::TemplateExists("Receipt C"));
  EXPECT_EQ(Recorder.Texts().back(), "Are you sure you want to delete this record?\n[Receipt C]");
  EXPECT_EQ(ReadConfig(TemplateSection, "SalesTemplate", ""), ReportTypes[0].DefaultTemplate);
  EXPECT_EQ(c.FocusedName(), "Receipt D");
}

TEST_F(ReportTemplateWindowsTest, NewAndEditRunTheTypesDesignHandler) {
  TdmReport::SaveTemplate("Hold A", HoldBill, "", "x");
  TReportDesignerSettingServices services = Services();
  // Stands in for the picker window and returns the type in lower case. The handler is registered
  // under the table's own spelling, and New has to find it all the same.
  services.SelectReportType = [](std::string& dataMap) {
    dataMap = "{d8284bb4-b40a-46c8-91cd-74dbdf1558ae}";
    return true;
  };
  TReportDesignerSettingController c(services);
  int designs = 0;
  c.Handlers().push_back(TDataMapHandler::Create(HoldBill, [&] { ++designs; }));
  c.Load();
  c.New();
  c.Focus("Hold A");
  c.Edit();
  // One call comes from New, through the picked type, and one from Edit, through the type of the
  // focused template.
  EXPECT_EQ(designs, 2);
}

TEST(SelectReportTypeTest, SearchAndApply) {
  TestApp();
  TMessageRecorder recorder;
  TSelectReportTypeController c;
  auto visible = [&] {
    int count = 0;
    for (const auto& card : c.Cards()) count += card.Visible;
    return count;
  };
  EXPECT_EQ(visible(), 7);
  // The search text is trimmed and compared without regard to case, so two closing reports match.
  // An empty search brings all seven cards back and clears the not-found state.
  c.Search(" CLOSE ");
  EXPECT_EQ(visible(), 2);
  EXPECT_FALSE(c.NotFound());
  c.Search("nothing like it");
  EXPECT_EQ(visible(), 0);
  EXPECT_TRUE(c.NotFound());
  c.Search("");
  EXPECT_EQ(visible(), 7);
  EXPECT_FALSE(c.NotFound());
  // Nothing is selected yet, so Apply must fail with a message and the window would stay open.
  EXPECT_FALSE(c.Apply());
  EXPECT_EQ(recorder.Texts(), (std::vector<std::string>{"Please select a report type."}));
  c.Select(5);
  EXPECT_TRUE(c.Apply());
  EXPECT_EQ(c.SelectedDataMap(), ReportTypes[5].DataMap);
}

TEST_F(ReportTemplateWindowsTest, ViewsOffscreen) {
  // Saved before the page is built, because the page loads its list on construction and the checks
  // below make no explicit load.
  TdmReport::SaveTemplate("POS Receipt - 80mm", Sales, "Receipt", "x");
  TdmReport::SaveTemplate("POS Hold Bill - 80mm", HoldBill, "Default Device", "x");
  RegisterReportDesignerSetting();
  ASSERT_TRUE(FindRegisteredClass("TfrmReportDesignerSetting"));

  TfrmReportDesignerSetting page(nullptr, Services());
  page.resize(900, 500);
  EXPECT_EQ(page.CountLabel()->text(), "2 Reports");
  EXPECT_EQ(page.Grid()->DataSet()->RecordCount(), 2);
  // The page itself has not been shown, so isVisible would be false for any child. isVisibleTo
  // asks whether the child would appear if the page did; the card count below uses it for the same
  // reason.
  EXPECT_FALSE(page.ButtonStrip()->isVisibleTo(&page));
  Shoot(page, "ReportDesignerSetting");

  TfrmSelectReportType picker;
  picker.SearchBox()->setText("close");
  int shown = 0;
  for (QFrame* card : picker.Cards()) shown += card->isVisibleTo(&picker);
  EXPECT_EQ(shown, 2);
  picker.SearchBox()->clear();
  picker.ApplyClicked();
  EXPECT_EQ(Recorder.Texts().back(), "Please select a report type.");
  picker.ClickCard(1);
  Shoot(picker, "SelectReportType");

  int previews = 0;
  // Both preview callbacks raise one counter, so the two preview calls must bring it to 2.
  TfrmReportPreview preview(nullptr, {[&](TReportPreview*) { ++previews; }, [&](TReportPreview*) { ++previews; }});
  preview.PreviewSalesReceipt("My Receipt");
  EXPECT_EQ(preview.TitleLabel()->text(), "Preview - Sales Receipt");
  EXPECT_EQ(preview.TemplateLabel()->text(), "My Receipt");
  preview.PreviewHoldBill("My Slip");
  EXPECT_EQ(preview.TitleLabel()->text(), "Preview - Hold Bill Receipt");
  EXPECT_EQ(previews, 2);
  Shoot(preview, "ReportPreview");
}

}  // namespace
