// The runner against a CUPS scheduler of the test's own: what reaches the receipt printer's queue.
#include "PostingTestSupport.h"

#include <AppSession.h>
#include <CupsSpooler.h>
#include <PrinterService.h>
#include <PrivateCupsd.h>
#include <ReportRunner.h>
#include <ReportSettings.h>
#include <TemplateLoader.h>
#include <TestApp.h>
#include <dmReport.h>

#include <QProcess>

TEST_F(TPostingDbTest, ReceiptKickAndCutReachTheReceiptQueue) {
  TestApp();
  TPrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Ready()) << cupsd.ErrorLog();
  std::string why;
  ASSERT_TRUE(cupsd.AddRawQueue("Receipt", why)) << why;

  TCupsSpooler spooler(Temp.File("pdf"));
  TFakeDataSetManager manager;
  TReportSettings settings(spooler);
  TPrinterService printers(settings, spooler);
  TTemplateLoader loader(settings);
  TReportRunner runner(settings, printers, loader, manager, TReportRunnerServices{[](int) {}, {}, Temp.File("reports")});
  TdmReport::SaveTemplate("POS Receipt - 80mm", "{C0E3E293-A2E3-4E27-AE0E-A118E9817D50}", "Receipt",
                          R"(<Report version="1"><Page name="P" width="80" endless="true" left="3" top="3" right="3" bottom="3">
                               <Band kind="ReportTitle" name="T" height="8"><Text name="M" left="0" top="0" width="74" height="6">Receipt CS-9</Text></Band>
                             </Page></Report>)");

  // Each job replaces the queue's file, so the steps are checked one by one.
  TAppSession::CutReceiptPaper = false;
  TReport report;
  runner.Print("POS Receipt - 80mm", report, {}, 1, "", false);
  const std::string pdf = cupsd.WaitForOutput("Receipt");
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << cupsd.ErrorLog();
  QProcess text;
  text.start("pdftotext", {QString::fromStdString(cupsd.OutputFile("Receipt")), "-"});
  text.waitForFinished(30000);
  EXPECT_NE(text.readAll().toStdString().find("Receipt CS-9"), std::string::npos);

  printers.KickDrawer("Receipt");
  EXPECT_EQ(cupsd.WaitForOutput("Receipt"), DrawerKickBytes);
  TAppSession::CutReceiptPaper = true;
  runner.Print("POS Receipt - 80mm", report, {}, 1, "", true);  // pages, kick, cut: the cut comes last
  EXPECT_EQ(cupsd.WaitForOutput("Receipt"), PaperCutBytes);
  TAppSession::CutReceiptPaper = false;
}
