/*
 * Checks TCupsSpooler from both ends: raw jobs and prepared pages go through a private CUPS
 * scheduler into files that are read back, and the PDF printer writes into a temporary folder. The
 * scheduler and its queues must be up before the spooler is asked for printers. Pages come from a
 * receipt report that has to be prepared before it is printed.
 */
#include "CupsSpooler.h"
#include "ReportFixtures.h"

#include <PrivateCupsd.h>
#include <TestApp.h>

#include <QTemporaryDir>

#include <sys/stat.h>

TEST(CupsSpooler, RawJobsAndPrintedPagesReachAPrivateScheduler) {
  TestApp();
  TPrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.Ready()) << cupsd.ErrorLog();
  std::string why;
  ASSERT_TRUE(cupsd.AddRawQueue("Receipt_Printer", why)) << why << cupsd.ErrorLog();
  ASSERT_TRUE(cupsd.AddRawQueue("Kitchen", why)) << why;
  ASSERT_TRUE(cupsd.SetDefault("Kitchen"));

  QTemporaryDir pdfHome;
  TCupsSpooler spooler(pdfHome.filePath("pdf").toStdString());
  // Receipt_Printer was added first, so this order is not the order of creation; the PDF printer
  // comes last.
  EXPECT_EQ(spooler.InstalledPrinters(), (std::vector<std::string>{"Kitchen", "Receipt_Printer", PdfPrinterName}));
  EXPECT_EQ(spooler.DefaultPrinter(), "Kitchen");

  // Each job replaces the queue's file; cmp compares it with the bytes that were sent.
  const std::string kick("\x1B\x70\x00\x19\xFA", 5);
  const std::string cut("\x0A\x0A\x0A\x0A\x0A\x0A\x1B\x6D", 8);
  // The third byte of kick is zero, so it is built with an explicit length; from the pointer alone
  // the string would end after two bytes. The loop shows that such a byte reaches the queue's
  // file.
  for (const std::string& bytes : {kick, cut}) {
    spooler.SendRaw("Receipt_Printer", "ESC/POS Command", bytes);
    // WaitForOutput returns once the queue has no active job or its wait runs out, so it has to
    // come before cmp opens the same file.
    EXPECT_EQ(cupsd.WaitForOutput("Receipt_Printer"), bytes);
    const QString expected = pdfHome.filePath("expected.bin");
    std::ofstream(expected.toStdString(), std::ios::binary) << bytes;
    EXPECT_EQ(RunTool("cmp", {expected, QString::fromStdString(cupsd.OutputFile("Receipt_Printer"))}).ExitCode, 0);
  }

  TReport report;
  TReportData data;
  LoadReceipt(report, data);
  report.PrepareReport();
  spooler.PrintPages("Receipt_Printer", report.PreparedPages(), "POS Receipt - 80mm");
  const std::string pdf = cupsd.WaitForOutput("Receipt_Printer");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u) << cupsd.ErrorLog();
  const std::string text = RunTool("pdftotext", {"-layout", QString::fromStdString(cupsd.OutputFile("Receipt_Printer")), "-"}).Output;
  EXPECT_NE(text.find("Receipt No: CS-000123"), std::string::npos) << text;

  EXPECT_THROW(spooler.SendRaw("No_Such_Printer", "ESC/POS Command", kick), ESpoolError);
}

TEST(CupsSpooler, PdfPrinterWritesIntoAPrivateFolder) {
  TestApp();
  QTemporaryDir home;
  const std::string folder = home.filePath("pdf").toStdString();
  TCupsSpooler spooler(folder);
  TReport report;
  TReportData data;
  LoadReceipt(report, data);
  report.PrepareReport();
  // The two calls spell the printer's name in different case, and the second must still reach the
  // PDF printer.
  spooler.SendRaw("microsoft print to pdf", "ESC/POS Command", "\x1B\x70");  // nothing to send
  spooler.PrintPages("MICROSOFT PRINT TO PDF", report.PreparedPages(), "Sales/Receipt");
  ASSERT_FALSE(spooler.LastPdfFile().empty());
  // The slash in the title becomes an underscore, so it can't open a subfolder; what follows the
  // last underscore is left open.
  EXPECT_EQ(spooler.LastPdfFile().rfind(folder + "/Sales_Receipt_", 0), 0u) << spooler.LastPdfFile();
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  // The mask keeps just the permission bits: 0700 gives the owner full access and nobody else any.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(RunTool("qpdf", {"--check", QString::fromStdString(spooler.LastPdfFile())}).ExitCode, 0);

  // A link in place of the folder is refused, never followed.
  const std::string link = home.filePath("linked").toStdString();
  // The link leads to a folder that exists, so a missing target can't be the cause of the refusal.
  ASSERT_EQ(symlink(home.path().toStdString().c_str(), link.c_str()), 0);
  TCupsSpooler linked(link);
  EXPECT_THROW(linked.PrintPages(PdfPrinterName, report.PreparedPages(), "Receipt"), ESpoolError);
}
