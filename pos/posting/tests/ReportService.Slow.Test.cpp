/*
 * Drives the report service against a seeded database and a fake spooler, and checks the exact
 * order of pages, pauses, drawer kicks and paper cuts. The spooler, the pause and the preview
 * window write into one job list, so a test compares a whole printing run with a list of strings.
 * Further tests cover the sample receipt, template choice, counter slips, PDF export and the
 * seeding of default templates.
 */
#include "PostingTestSupport.h"
#include "ReportTestDb.h"

#include <AppConfig.h>
#include <AppSession.h>
#include <DefaultTemplates.h>
#include <MessageRecorder.h>
#include <ReportRunner.h>
#include <ReportService.h>
#include <ReportTypes.h>
#include <TestApp.h>
#include <TestSupport.h>
#include <dmReport.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string Receipt = "POS Receipt - 80mm";

// Every printed or previewed page's texts, one string per job.
std::string PageTexts(const TPreparedPages& pages) {
  // Each object's text ends in a line break, so a search for a phrase cannot match across two
  // neighbouring objects.
  std::string text;
  for (const TPreparedPage& page : pages.Pages)
    for (const TPreparedObject& object : page.Objects) text += object.Text + "\n";
  return text;
}

class ReportServiceTest : public ::testing::Test {
protected:
  // The fixture's members, the database among them, are built before SetUp runs, so the inserts
  // here have tables to go to. Templates are seeded before a printer is assigned to one of them.
  void SetUp() override {
    TestApp();
    TAppSession::CutReceiptPaper = true;
    SeedDefaultTemplates();
    TdmReport::SaveTemplatePrinter(Receipt, "Receipt");
    // A sale paid only by a method of no copies, and one whose method of no copies kicks the drawer.
    TCheckoutFixture::Exec("INSERT INTO " + TDBTable::POS_PMMETHOD +
                           " (CODE, DESCRIPTION, ISDEFAULT, PRINTPCS, KICKDRAWER) VALUES ('KICK0', 'Drawer only', FALSE, 0, TRUE)");
    // Both sales belong to session 7 and differ in their payment method alone: VOUCHER has zero
    // copies and no drawer, KICK0 zero copies with the drawer.
    TCheckoutFixture::Exec("INSERT INTO SALES (AUTOKEY, DOCNO, \"TYPE\", CTRLOGID, AMOUNT, TENDER) VALUES (5, 'SL-5', 'SL', 7, 20, 20)");
    TCheckoutFixture::Exec("INSERT INTO SALES (AUTOKEY, DOCNO, \"TYPE\", CTRLOGID, AMOUNT, TENDER) VALUES (6, 'SL-6', 'SL', 7, 20, 20)");
    TReportTestDb::Payment(5, "SL-5", "VOUCHER", "20", "1", "20");
    TReportTestDb::Payment(6, "SL-6", "KICK0", "20", "1", "20");
  }
  // The flag is static and would otherwise carry over into tests that run later in the same
  // process.
  void TearDown() override { TAppSession::CutReceiptPaper = false; }

  TIsolatedFolders Folders{"kassora-report-service"};
  TMessageRecorder Recorder;
  TReportTestDb Db;
  TFakeSpooler Spooler;
  std::string PdfFolder = Folders.Temp().File("reports");
  // Declared last because it takes the spooler by reference and the PDF folder's value, which must
  // exist by then. The pause is recorded and not slept, which keeps the tests fast, and previewed
  // pages are stored beside printed ones so that their text can be read the same way.
  TReportService Service{Spooler, TReportRunnerServices{
                                      [this](int ms) { Spooler.Jobs.push_back("sleep " + std::to_string(ms)); },
                                      [this](const TPreparedPages& pages, const std::string& title) {
                                        Spooler.Jobs.push_back("preview window " + title);
                                        Spooler.Printed.push_back(pages);
                                      },
                                      PdfFolder}};
};

// Copies come from the payment methods of the sale. SL-1 is paid by cash with 2 copies and by US
// dollars with none set, which gives 2. Each copy is its own job followed by a pause, the kick if
// a method asks for it, and the cut. With zero copies there is no pause or cut, but SL-6 still
// kicks once.
TEST_F(ReportServiceTest, SaleReceiptCopiesAndDrawerFollowThePaymentMethods) {
  const std::string pages = "pages Receipt (" + Receipt + ") 1";
  const std::string kick = "kick Receipt (ESC/POS Command)";
  const std::string cut = "cut Receipt (ESC/POS Command)";
  struct TCase {
    const char* Name;
    const char* DocNo;
    std::vector<std::string> Jobs;
  };
  const TCase cases[] = {
      // Cash: two copies and the drawer; US dollars: no copies set.
      {"two copies, kick after each", "SL-1", {pages, "sleep 100", kick, cut, pages, "sleep 100", kick, cut}},
      {"card: one copy, no kick", "SL-2", {pages, "sleep 100", cut}},
      {"no copies, no kick", "SL-5", {}},
      {"no copies, the drawer still opens", "SL-6", {kick}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Spooler.Jobs.clear();
    Service.PrintSaleReceipt(c.DocNo);
    EXPECT_EQ(Spooler.Jobs, c.Jobs);
  }
  // The loop clears the job list but not the stored pages, so the front entry is still the first
  // copy of the first case.
  EXPECT_NE(PageTexts(Spooler.Printed.front()).find("No: SL-1"), std::string::npos);
}

TEST_F(ReportServiceTest, ReceiptSampleManualTemplateAndPreview) {
  // An empty document number prints the built-in sample, recognisable by SL-TEST, without needing
  // a sale.
  Service.PrintReceipt("", false, "");
  ASSERT_EQ(Spooler.Printed.size(), 1u);
  EXPECT_NE(PageTexts(Spooler.Printed.back()).find("No: SL-TEST"), std::string::npos);

  // A manual template prints, and the SalesTemplate key naming a missing template is repaired.
  TdmReport::CloneTemplate(Receipt, "My Receipt");
  TdmReport::SaveTemplatePrinter("My Receipt", "Office Laser");
  WriteConfig(TemplateSection, "SalesTemplate", "Gone");
  Spooler.Jobs.clear();
  Service.PrintReceipt("SL-2", false, "My Receipt");
  EXPECT_EQ(Spooler.Jobs, (std::vector<std::string>{"pages Office Laser (My Receipt) 1", "sleep 100",
                                                    "cut Office Laser (ESC/POS Command)"}));
  EXPECT_EQ(ReadConfig(TemplateSection, "SalesTemplate", ""), Receipt);

  Spooler.Jobs.clear();
  // A preview goes to the window alone: no pages are spooled, and there is no kick although SL-1
  // was paid in cash. With no template named, the repaired configuration key decides.
  Service.PrintReceipt("SL-1", true, "");
  EXPECT_EQ(Spooler.Jobs, (std::vector<std::string>{"preview window " + Receipt}));
  EXPECT_TRUE(Recorder.Messages.empty());
}

TEST_F(ReportServiceTest, SlipsPrintOnceWithoutDrawer) {
  // Each default template gets the same printer, so the job names differ just in the template and
  // show which one every call picked.
  for (const TReportType& type : ReportTypes) TdmReport::SaveTemplatePrinter(type.DefaultTemplate, "Office Laser");
  // SL-1 would print twice and open the drawer as a receipt; as a hold bill it prints once and
  // leaves the drawer shut.
  Service.PrintHoldBill("SL-1");
  Service.PrintOpenCounter(7);
  Service.PrintCashInOut(7);
  Service.PrintCloseCounterById(7);
  Service.PrintCloseCounterByDate(MakeDateTime(2026, 12, 15), MakeDateTime(2026, 12, 16, 23, 59));
  EXPECT_EQ(Spooler.Jobs,
            (std::vector<std::string>{
                "pages Office Laser (POS Hold Bill - 80mm) 1", "sleep 100", "cut Office Laser (ESC/POS Command)",
                "pages Office Laser (POS Open Counter) 1", "sleep 100", "cut Office Laser (ESC/POS Command)",
                "pages Office Laser (POS Cash In Out) 1", "sleep 100", "cut Office Laser (ESC/POS Command)",
                "pages Office Laser (POS Close Counter - By ID) 1", "sleep 100", "cut Office Laser (ESC/POS Command)",
                "pages Office Laser (POS Close Counter - By Date) 1", "sleep 100", "cut Office Laser (ESC/POS Command)"}));
}

TEST_F(ReportServiceTest, ClosingReportsOfSeveralSessionsExportInOrder) {
  // An empty list returns no paths and must leave no file behind; the folder may be absent or
  // empty.
  EXPECT_TRUE(Service.ExportCloseCounterByIdsToPDF({}).empty());
  EXPECT_FALSE(std::filesystem::exists(PdfFolder) && !std::filesystem::is_empty(PdfFolder));

  const std::vector<std::string> paths = Service.ExportCloseCounterByIdsToPDF({7, 9});
  ASSERT_EQ(paths.size(), 2u);
  // The name carries the session number and the terminal code. What follows is left open, so the
  // test checks the beginning alone. Paths come back in the order of the ids passed in.
  EXPECT_TRUE(std::filesystem::path(paths[0]).filename().string().starts_with("Close_Counter_7_T01_"));
  EXPECT_TRUE(std::filesystem::path(paths[1]).filename().string().starts_with("Close_Counter_9_T01_"));
  for (const std::string& path : paths) EXPECT_GT(std::filesystem::file_size(path), 0u);
}

TEST_F(ReportServiceTest, DefaultTemplatesAreSeededOnceWithTheirOwnGuids) {
  // SetUp has already seeded, so a second run finds nothing to add.
  EXPECT_EQ(SeedDefaultTemplates(), 0);
  TdmReport::DeleteTemplate("POS Open Counter");
  // One template is deleted and another overwritten. Seeding then adds exactly the missing one and
  // keeps the edited text, so a user's changes survive the next start. The restored row gets its
  // type's fixed GUID again, not a random one.
  TdmReport::SaveTemplate("POS Cash In Out", ReportTypes[4].DataMap, "", "<Report version=\"1\"/>");
  EXPECT_EQ(SeedDefaultTemplates(), 1);
  std::string dataMap;
  EXPECT_EQ(TdmReport::GetTemplate("POS Cash In Out", dataMap), std::optional<std::string>("<Report version=\"1\"/>"));
  TDbQuery query(GetConnection());
  query.SetSQL("SELECT GUID FROM POS_REPORT WHERE REPORTNAME = 'POS Open Counter'");
  query.Open();
  EXPECT_EQ(query.Fields(0).AsString(), DefaultTemplateGuid(ReportTypes[3]));
}

}  // namespace
