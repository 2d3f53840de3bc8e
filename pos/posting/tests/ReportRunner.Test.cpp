#include "PostingTestSupport.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <PrinterService.h>
#include <ReportRunner.h>
#include <ReportSettings.h>
#include <Script.h>
#include <TemplateLoader.h>
#include <TestApp.h>
#include <dmReport.h>

#include <QProcess>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

const std::string SalesMap = "{C0E3E293-A2E3-4E27-AE0E-A118E9817D50}";

// A roll receipt: one line per "Lines" row, the template's own "Extra" dataset bound by its Setup
// script through a function the test registers, and "Unbound" which Setup leaves alone.
std::string ReceiptTemplate(bool withSetup) {
  return std::string(R"(<Report version="1">
  <DataSets>
    <DataSet name="Extra" tag="99"/>
    <DataSet name="Unbound" tag="99"/>
  </DataSets>
  <Script><![CDATA[)") +
         (withSetup ? "procedure Setup; begin BindExtra('Extra'); end;" : "") + R"(]]></Script>
  <Page name="Page1" width="80" height="297" endless="true" left="3" top="3" right="3" bottom="3">
    <Band kind="MasterData" name="LineBand" height="6" dataset="Lines">
      <Text name="LineText" left="0" top="0" width="74" height="6">[Lines."NAME"]</Text>
    </Band>
    <Band kind="MasterData" name="ExtraBand" height="6" dataset="Extra">
      <Text name="ExtraText" left="0" top="0" width="74" height="6">Extra [Extra."NAME"]</Text>
    </Band>
  </Page>
</Report>)";
}

std::unique_ptr<TMemDataSet> Names(const std::string& prefix, int count) {
  auto data = std::make_unique<TMemDataSet>();
  data->AddFieldDef("NAME", TFieldType::String);
  data->CreateDataSet();
  for (int i = 1; i <= count; ++i) data->AppendRecord({prefix + " " + std::to_string(i)});
  data->First();
  return data;
}

class ReportRunnerTest : public TPostingDbTest {
protected:
  void SetUp() override {
    TPostingDbTest::SetUp();
    TestApp();
    TAppSession::CutReceiptPaper = true;
    TAppSession::TerminalCode = "T01";
    TdmReport::SaveTemplate("POS Receipt - 80mm", SalesMap, "Receipt", ReceiptTemplate(true));
    Manager.Add("Lines", Names("Line", 3));
    Report.ScriptHost().RegisterFunction("BindExtra", [this](TScriptArgs& args) {
      auto* dataSet = dynamic_cast<TReportDataSet*>(Report.FindObject(args.Evaluate(0).AsText()));
      if (dataSet) dataSet->DataSet = Extra.get();
      return TScriptValue();
    });
  }
  void TearDown() override {
    TAppSession::CutReceiptPaper = false;
    TPostingDbTest::TearDown();
  }

  void Print(int copies, bool kick, const std::string& manualPrinter = "") {
    Runner.Print("POS Receipt - 80mm", Report, [this] { ++Prepared; }, copies, manualPrinter, kick);
  }

  TFakeSpooler Spooler;
  TFakeDataSetManager Manager;
  TReportSettings Settings{Spooler};
  TPrinterService Printers{Settings, Spooler};
  TTemplateLoader Loader{Settings};
  std::string PdfFolder = Temp.File("reports");
  TReportRunner Runner{Settings, Printers, Loader, Manager,
                       TReportRunnerServices{[this](int ms) { Spooler.Jobs.push_back("sleep " + std::to_string(ms)); },
                                             [this](const TPreparedPages& pages, const std::string& title) {
                                               Spooler.Jobs.push_back("preview window " + title + " " + std::to_string(pages.Pages.size()));
                                             },
                                             PdfFolder}};
  TReport Report;
  std::unique_ptr<TMemDataSet> Extra = Names("Extra", 1);
  int Prepared = 0;
};

}  // namespace

TEST_F(ReportRunnerTest, PrintsEachCopyWithWaitKickAndCutInOrder) {
  struct TCase {
    const char* Name;
    const char* Printer;  // the template's printer
    int Copies;
    bool Kick;
    bool Cut;
    std::vector<std::string> Jobs;
  };
  const std::string pages = "pages Receipt (POS Receipt - 80mm) 1";
  const TCase cases[] = {
      {"two copies with kick", "Receipt", 2, true, true,
       {pages, "sleep 100", "kick Receipt (ESC/POS Command)", "cut Receipt (ESC/POS Command)", pages, "sleep 100",
        "kick Receipt (ESC/POS Command)", "cut Receipt (ESC/POS Command)"}},
      {"cut off", "Receipt", 1, true, false, {pages, "sleep 100", "kick Receipt (ESC/POS Command)"}},
      {"no kick", "Receipt", 1, false, true, {pages, "sleep 100", "cut Receipt (ESC/POS Command)"}},
      {"PDF printer in any case", "MICROSOFT print to PDF", 1, true, true, {"pages MICROSOFT print to PDF (POS Receipt - 80mm) 1"}},
      {"copies 0", "Receipt", 0, true, true, {}},
      {"copies below 0", "Receipt", -1, true, true, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TdmReport::SaveTemplatePrinter("POS Receipt - 80mm", c.Printer);
    TAppSession::CutReceiptPaper = c.Cut;
    Spooler.Jobs.clear();
    Prepared = 0;
    Print(c.Copies, c.Kick);
    EXPECT_EQ(Spooler.Jobs, c.Jobs);
    EXPECT_EQ(Prepared, 1);
    EXPECT_FALSE(Report.Empty());  // loaded and prepared even without a copy
    EXPECT_FALSE(Report.PrintOptions().ShowDialog);
  }
  Spooler.Jobs.clear();
  Printers.KickDrawer("Microsoft Print to PDF");
  EXPECT_TRUE(Spooler.Jobs.empty());
  EXPECT_TRUE(Messages.empty());
}

TEST_F(ReportRunnerTest, ChoosesThePrinter) {
  struct TCase {
    const char* Name;
    const char* Stored;             // the template's PRINTER; nullptr: null
    const char* DefaultDevice;      // nullptr: the key is missing
    const char* Manual;
    const char* Want;               // printer of the job; "" when the warning shows
    const char* WantDefaultDevice;  // the key afterwards
  };
  const TCase cases[] = {
      {"fresh machine", nullptr, nullptr, "", "Microsoft Print to PDF", "Microsoft Print to PDF"},
      {"DefaultDevice empty takes the system default", "Default", "", "", "Office Laser", "Office Laser"},
      {"template on Default Device while DefaultDevice is empty", "Default Device", "", "", "Office Laser", "Office Laser"},
      {"template on Default Device", "default device", "Receipt", "", "Receipt", "Receipt"},
      {"template's own printer", "Receipt", "Office Laser", "", "Receipt", "Office Laser"},
      {"manual printer wins", "Receipt", "Receipt", "office laser", "office laser", "Receipt"},
      {"manual printer not installed", "Receipt", "Receipt", "Kitchen", "", "Receipt"},
      {"template printer not installed", "Gone", "Receipt", "", "", "Receipt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Exec(std::string("UPDATE POS_REPORT SET PRINTER = ") + (c.Stored ? "'" + std::string(c.Stored) + "'" : "NULL"));
    EraseConfigSection("HardwareSetting");
    if (c.DefaultDevice) WriteConfig("HardwareSetting", "DefaultDevice", c.DefaultDevice);
    Spooler.Jobs.clear();
    Messages.clear();
    Print(1, false, c.Manual);
    if (*c.Want) {
      ASSERT_FALSE(Spooler.Jobs.empty());
      EXPECT_EQ(Spooler.Jobs[0].rfind(std::string("pages ") + c.Want + " (", 0), 0u) << Spooler.Jobs[0];
      EXPECT_TRUE(Messages.empty());
    } else {
      EXPECT_TRUE(Spooler.Jobs.empty());
      ASSERT_EQ(Messages.size(), 1u);
      const std::string name = *c.Manual ? c.Manual : c.Stored;
      EXPECT_EQ(Messages[0].Text, "Printer \"" + name + "\" was not found. Please check your printer settings.");
      EXPECT_EQ(Messages[0].Type, mtWarning);
    }
    EXPECT_EQ(ReadConfig("HardwareSetting", "DefaultDevice", "<missing>"), c.WantDefaultDevice);
  }
  // Without any printer an empty DefaultDevice stays empty.
  Spooler.Printers.clear();
  WriteConfig("HardwareSetting", "DefaultDevice", "");
  EXPECT_EQ(Settings.DefaultPrinter(), "");
}

TEST_F(ReportRunnerTest, TemplateKeysAreRepaired) {
  EXPECT_EQ(Settings.SalesTemplate(), "POS Receipt - 80mm");
  EXPECT_EQ(ReadConfig("Template", "SalesTemplate", "<missing>"), "POS Receipt - 80mm");
  WriteConfig("Template", "SalesTemplate", "Deleted Receipt");
  EXPECT_EQ(Settings.SalesTemplate(), "POS Receipt - 80mm");
  EXPECT_EQ(ReadConfig("Template", "SalesTemplate", ""), "POS Receipt - 80mm");
  // The default itself missing from the store is written all the same.
  EXPECT_EQ(Settings.HoldBillTemplate(), "POS Hold Bill - 80mm");
  EXPECT_EQ(ReadConfig("Template", "HoldBillTemplate", ""), "POS Hold Bill - 80mm");
  TdmReport::SaveTemplate("Big Labels", "{79F9DC74-48B8-437C-A5DA-359B8657357C}", "", "<x/>");
  WriteConfig("Template", "BarcodeTemplate", "Big Labels");
  EXPECT_EQ(Settings.BarcodeTemplate(), "Big Labels");
}

TEST_F(ReportRunnerTest, ScriptDataSetsAreBoundOnlyBySetup) {
  TdmReport::SaveTemplatePrinter("POS Receipt - 80mm", "Receipt");
  Print(1, false);
  auto* extra = dynamic_cast<TReportDataSet*>(Report.FindObject("Extra"));
  auto* unbound = dynamic_cast<TReportDataSet*>(Report.FindObject("Unbound"));
  ASSERT_TRUE(extra && unbound);
  EXPECT_TRUE(extra->Enabled);
  EXPECT_FALSE(unbound->Enabled);
  std::vector<std::string> listed;
  for (TReportDataSet* dataSet : Report.DataSets()) listed.push_back(dataSet->Name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Lines", "Extra"}));
  const std::string json = Spooler.Printed.back().ToJson();
  EXPECT_NE(json.find("Extra Extra 1"), std::string::npos);

  // Without Setup the run has only the named datasets; a dataset of a previous run is let go.
  TdmReport::SaveTemplate("POS Receipt - 80mm", SalesMap, "", ReceiptTemplate(false));
  Print(1, false);
  listed.clear();
  for (TReportDataSet* dataSet : Report.DataSets()) listed.push_back(dataSet->Name);
  EXPECT_EQ(listed, (std::vector<std::string>{"Lines"}));
  EXPECT_EQ(Spooler.Printed.back().ToJson().find("Extra Extra"), std::string::npos);

  // A template name not in the store leaves the report empty; the run goes on with it.
  Spooler.Jobs.clear();
  Print(1, false, "Receipt");
  Runner.Print("No Such Template", Report, {}, 1, "Receipt", false);
  EXPECT_TRUE(Report.Empty());
  EXPECT_EQ(Spooler.Jobs.back(), "cut Receipt (ESC/POS Command)");
}

TEST_F(ReportRunnerTest, LongReceiptOnThePdfPrinterComesOutWholeOnSheets) {
  Manager.Data[0]->EmptyDataSet();
  for (int i = 1; i <= 120; ++i) Manager.Data[0]->AppendRecord({"Line " + std::to_string(i)});
  TdmReport::SaveTemplatePrinter("POS Receipt - 80mm", "Microsoft Print to PDF");
  Print(1, true);
  ASSERT_EQ(Spooler.Printed.size(), 1u);
  const TPreparedPages& pages = Spooler.Printed[0];
  ASSERT_GE(pages.Pages.size(), 3u);  // 120 lines of 6 mm
  int lines = 0;
  for (const TPreparedPage& page : pages.Pages) {
    EXPECT_EQ(page.Height, 297);
    for (const TPreparedObject& object : page.Objects) {
      lines += object.Name == "LineText";
      EXPECT_LE(object.Top + object.Height, 297 - 3 + 1e-6);
    }
  }
  EXPECT_EQ(lines, 120);
  EXPECT_EQ(Spooler.Jobs.size(), 1u);  // no wait, kick or cut
}

TEST_F(ReportRunnerTest, PreviewAndExports) {
  Runner.Preview("POS Receipt - 80mm", Report, nullptr, [this] { ++Prepared; });
  EXPECT_EQ(Spooler.Jobs, std::vector<std::string>{"preview window POS Receipt - 80mm 1"});
  EXPECT_EQ(Prepared, 1);

  const std::string pdf = Runner.ExportToPDF("POS Receipt - 80mm", Report, {}, "Sales Receipt");
  EXPECT_EQ(pdf.rfind(PdfFolder + "/Sales Receipt_T01_", 0), 0u) << pdf;
  EXPECT_EQ(pdf.substr(pdf.size() - 4), ".pdf");
  struct stat info {};
  ASSERT_EQ(stat(PdfFolder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  QProcess qpdf;
  qpdf.start("qpdf", {"--check", QString::fromStdString(pdf)});
  qpdf.waitForFinished(30000);
  EXPECT_EQ(qpdf.exitCode(), 0);

  // An older file of that name is replaced, never written through (here a link to another file).
  const std::string eiv = PdfFolder + "/EIV_CS_2026_0001.pdf";
  const std::string victim = Temp.File("victim.txt");
  std::ofstream(victim) << "keep";
  ASSERT_EQ(symlink(victim.c_str(), eiv.c_str()), 0);
  TReport* prepared = nullptr;
  EXPECT_EQ(Runner.ExportReceiptToEIVPDF("CS/2026\\0001", Report, prepared), eiv);
  EXPECT_EQ(prepared, &Report);
  EXPECT_FALSE(Report.PreparedPages().Pages.empty());
  EXPECT_EQ(Manager.SalesCalls, std::vector<std::string>{"CS/2026\\0001 without link"});
  EXPECT_FALSE(std::filesystem::is_symlink(eiv));
  std::ifstream kept(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep");

  // A link in place of the private folder is refused.
  TReportRunner linked(Settings, Printers, Loader, Manager, TReportRunnerServices{[](int) {}, {}, Temp.File("linked")});
  ASSERT_EQ(symlink(Temp.Path().c_str(), Temp.File("linked").c_str()), 0);
  EXPECT_THROW(linked.ExportToPDF("POS Receipt - 80mm", Report, {}, "Sales Receipt"), ESpoolError);
}
