/*
 * Prints and exports the default report templates, then reads the PDFs back with outside tools:
 * pdftotext for the text, pdfinfo for the page width, pdftoppm and zbarimg for the codes. A PDF
 * comes about in two ways: Print methods leave prepared pages in the fake spooler, which
 * PrintedPdf turns into a file, and Export methods return the path of a finished one. SetUp seeds
 * the templates before a test uses the service. The last test compares two receipts pixel by pixel
 * to check the place reported for the request link's code.
 */
#include "PostingTestSupport.h"
#include "ReportTestDb.h"

#include <AppSession.h>
#include <DefaultTemplates.h>
#include <MemDataSet.h>
#include <MessageRecorder.h>
#include <POS.EIVRequestService.h>
#include <PdfExport.h>
#include <ReportQueryBuilder.h>
#include <ReportRunner.h>
#include <ReportService.h>
#include <TestApp.h>
#include <TestSupport.h>
#include <dmReport.h>

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>

namespace {

// Output of a developer tool (poppler, zbar); fails the test when it cannot run.
std::string Tool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  // A program that does not start ends up here too. ADD_FAILURE does not leave the function, so
  // whatever was printed still goes back to the caller. The exit code is not looked at; a tool
  // that finds nothing shows up as empty text.
  if (!process.waitForFinished(60000)) ADD_FAILURE() << program.toStdString() << " did not finish";
  return QString(process.readAllStandardOutput()).toStdString();
}

// Each default template filled with the fixture's data and the sample data, written as PDF and
// read back with poppler and zbar. KASSORA_REVIEW_DIR keeps the page images for a look.
class DefaultTemplatesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    SeedDefaultTemplates();
    SetEIVRequestPortalAddress([]() -> std::optional<std::string> { return "https://portal.example/r"; });
  }
  // The address is set through a free function and would outlive the fixture, so it is cleared for
  // the tests that follow.
  void TearDown() override { SetEIVRequestPortalAddress({}); }

  std::string Pdf(const TPreparedPages& pages, const std::string& name) {
    const std::string path = Folders.Temp().File(name + ".pdf");
    ExportPreparedPagesToPdf(pages, path, name);
    return path;
  }
  // Takes the pages of the latest job, so something must have been printed, and a test that prints
  // twice has to call this after each one.
  std::string PrintedPdf(const std::string& name) { return Pdf(Spooler.Printed.back(), name); }
  static std::string Text(const std::string& pdf) { return Tool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"}); }
  static std::string PageWidthMm(const std::string& pdf) {
    const std::string info = Tool("pdfinfo", {QString::fromStdString(pdf)});
    // pdfinfo gives the size in points, 72 to the inch. A width of 226.77 becomes 226.77 * 25.4 /
    // 72 = 80.0, and adding 0.5 before the cut to int rounds it to 80. The 10 skips the label
    // itself, and stod stops after the first number, the width. Without the label the result is
    // empty, so the comparison fails instead of throwing.
    const std::size_t at = info.find("Page size:");
    return at == std::string::npos ? "" : std::to_string(int(std::stod(info.substr(at + 10)) * 25.4 / 72 + 0.5));
  }
  std::string Codes(const std::string& pdf) {
    // pdftoppm writes one image per page and adds the page number to this prefix, so the pages are
    // collected by prefix. Within a test, a PDF name must not be the start of another one, or the
    // other's pages would be read as well.
    const std::string prefix = Folders.Temp().File(std::filesystem::path(pdf).stem().string());
    Tool("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdf), QString::fromStdString(prefix)});
    std::string codes;
    for (const auto& entry : std::filesystem::directory_iterator(Folders.Temp().Path()))
      if (entry.path().extension() == ".png" && entry.path().string().starts_with(prefix)) {
        codes += Tool("zbarimg", {"-q", QString::fromStdString(entry.path().string())});
        // The folder has to exist already, since copy_file does not create it. Images of an
        // earlier run are replaced.
        if (const char* review = std::getenv("KASSORA_REVIEW_DIR"))
          std::filesystem::copy_file(entry.path(), std::filesystem::path(review) / entry.path().filename(),
                                     std::filesystem::copy_options::overwrite_existing);
      }
    return codes;
  }
  // Each part is looked for on its own, so order and position are not checked, and a part listed
  // twice is satisfied by a single occurrence.
  static void ExpectHas(const std::string& text, std::initializer_list<const char*> parts) {
    for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << "missing '" << part << "' in\n" << text;
  }

  TIsolatedFolders Folders{"kassora-default-templates"};
  TMessageRecorder Recorder;
  TReportTestDb Db;
  TFakeSpooler Spooler;
  // Declared last because it is built from Spooler and Folders: members are constructed in the
  // order they are declared and destroyed in reverse.
  TReportService Service{Spooler, TReportRunnerServices{[](int) {}, [](const TPreparedPages&, const std::string&) {},
                                                        Folders.Temp().File("reports")}};
};

TEST_F(DefaultTemplatesTest, ReceiptShowsTheSaleAndItsRequestLink) {
  Service.PrintReceipt("SL-1", false, "");
  const std::string pdf = PrintedPdf("receipt");
  ExpectHas(Text(pdf), {"Kedai Test", "No: SL-1", "Cashier: ALI", "Kopi O", "Roti Canai", "84.00", "TOTAL RM", "90.00",
                        "Cash", "50.00", "USD", "10.00", "Change 5.00"});
  EXPECT_EQ(PageWidthMm(pdf), "80");
  EXPECT_NE(Codes(pdf).find("QR-Code:https://portal.example/r/abc-uuid"), std::string::npos);

  // Without a sale number the export fills the template with sample data, which shows as SL-TEST.
  // The checks on the export of the hold bill rely on the same sample.
  const std::string sample = Service.ExportReceiptToPDF();
  ExpectHas(Text(sample), {"No: SL-TEST", "Test Item 001", "8.99", "Cash", "8.00"});
  EXPECT_NE(Codes(sample).find("/invoice/r/TEST-UUID-123"), std::string::npos);
}

TEST_F(DefaultTemplatesTest, SlipsShowTheirData) {
  Service.PrintHoldBill("SL-2");
  ExpectHas(Text(PrintedPdf("hold")), {"HOLD BILL", "No: SL-2", "Teh Tarik", "20.00"});
  ExpectHas(Text(Service.ExportHoldBillToPDF()), {"HOLD BILL", "SL-TEST", "Test Item 001"});
  Service.PrintOpenCounter(7);
  const std::string open = PrintedPdf("open");
  ExpectHas(Text(open), {"OPEN COUNTER", "CTR-7", "T01", "ALI", "100.00"});
  EXPECT_EQ(PageWidthMm(open), "80");
  Service.PrintCashInOut(7);
  ExpectHas(Text(PrintedPdf("cash")), {"CASH IN / OUT", "Cash in", "Float", "20.00", "Cash out", "Ice", "5.00"});
}

TEST_F(DefaultTemplatesTest, ClosingReportsShowTotalsAndPayments) {
  const std::string byId = Service.ExportCloseCounterByIdToPDF(7);
  ExpectHas(Text(byId), {"CLOSE COUNTER", "CTR-7", "SUPER", "Gross sales", "110.50", "Cash", "160.00", "158.00", "Voucher",
                         "Expected in drawer", "160.00"});
  EXPECT_EQ(PageWidthMm(byId), "80");
  // The end carries a time of 23:59, so the range reaches to the last minute of the second day and
  // not just to its start.
  const std::string byDate = Service.ExportCloseCounterByDateToPDF(MakeDateTime(2026, 12, 15), MakeDateTime(2026, 12, 16, 23, 59));
  ExpectHas(Text(byDate), {"CLOSE COUNTER BY DATE", "150.00", "210.00"});
}

TEST_F(DefaultTemplatesTest, LabelsCarryTheirBarcodes) {
  auto labels = Service.CreateEmptyBarcodeDataset();
  // The values go in by column position, so the empty ones have to keep their places. The price
  // 3.5 is expected on the label as RM 3.50.
  labels->AppendRecord({"9556001234567", "A100", "Kopi O", {}, {}, {}, {}, "PCS", Currency::Parse("1"), Currency::Parse("3.5"),
                        {}, std::int64_t(1)});
  labels->AppendRecord({"ABC-123", "B200", "Roti Canai", {}, {}, {}, {}, "PCS", Currency::Parse("1"), Currency::Parse("2.8"),
                        {}, std::int64_t(1)});
  // Only a plain pointer is handed over, so labels stays the owner and must live until the
  // printing is done.
  Service.SetBarcodeDataset(labels.get());
  Service.PrintBarcodes("Office Laser");
  EXPECT_EQ(Spooler.Jobs.front(), "pages Office Laser (POS Stock Item Barcode - Default) 1");
  const std::string pdf = PrintedPdf("labels");
  ExpectHas(Text(pdf), {"Kopi O", "RM 3.50", "Roti Canai", "RM 2.80"});
  const std::string codes = Codes(pdf);
  // A number of 13 digits is expected as CODE-128 just like the code with letters, not as an
  // EAN-13.
  EXPECT_NE(codes.find("CODE-128:9556001234567"), std::string::npos) << codes;
  EXPECT_NE(codes.find("CODE-128:ABC-123"), std::string::npos) << codes;
}

}  // namespace

// The place sent to the e-invoice portal is where the receipt printed with its link shows the code:
// the pixels in which that receipt differs from the one without its link (whose place stays blank),
// rendered at 300 dpi.
TEST_F(DefaultTemplatesTest, RequestLinkPlaceIsWhereTheReceiptShowsItsCode) {
  Service.PrintReceipt("SL-1", false, "");
  const std::string withLink = PrintedPdf("receipt-with-link");
  TReport* prepared = nullptr;
  const std::string withoutLink = Service.ExportReceiptToEIVPDF("SL-1", prepared);
  ASSERT_NE(prepared, nullptr);
  // The place is read from the report that the export prepared, the one without the link, and is
  // then held against the receipt that does show it.
  const TEIVRect rect = TEIVRequestService::GetRequestLinkRect(*prepared);

  const auto render = [&](const std::string& pdf, const std::string& name) {
    const std::string prefix = Folders.Temp().File(name);
    // With -singlefile only one page is drawn and no page number is added, so the image is exactly
    // the prefix plus .png.
    Tool("pdftoppm", {"-r", "300", "-png", "-singlefile", QString::fromStdString(pdf), QString::fromStdString(prefix)});
    return prefix + ".png";
  };
  const std::string linked = render(withLink, "linked"), plain = render(withoutLink, "plain");
  std::filesystem::remove(withoutLink);
  // Makes sure the first receipt really shows the code; otherwise the differences measured below
  // could be something else.
  EXPECT_NE(Tool("zbarimg", {"-q", QString::fromStdString(linked)}).find("https://portal.example/r/abc-uuid"), std::string::npos);
  const QImage a(QString::fromStdString(linked)), b(QString::fromStdString(plain));
  // A printed receipt may sit on a taller sheet than the exported one; the content starts alike.
  ASSERT_EQ(a.width(), b.width());
  const int height = std::min(a.height(), b.height());
  // The box starts inside out, so the first differing pixel sets all four edges, and right stays
  // at -1 if there is none.
  int left = a.width(), top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
  ASSERT_GE(right, 0) << "the receipts do not differ";
  // At 300 pixels to the inch, 118 pixels come to 9.99 mm.
  const auto mm = [](int pixels) { return pixels * 25.4 / 300; };
  SCOPED_TRACE("code at " + std::to_string(mm(left)) + "," + std::to_string(mm(top)) + " - " +
               std::to_string(mm(right + 1)) + "," + std::to_string(mm(bottom + 1)) + " mm");
  // The place is the code's whole box, its quiet zone (drawn inside the box) included: the code
  // lies within it, centred to the millimetre.
  EXPECT_LE(rect.Left, mm(left) + 0.5);
  EXPECT_LE(rect.Top, mm(top) + 0.5);
  EXPECT_GE(rect.Right, mm(right + 1) - 0.5);
  EXPECT_GE(rect.Bottom, mm(bottom + 1) - 0.5);
  // The four checks above would also accept a place that is much too large on one side; comparing
  // the centres rules that out.
  EXPECT_NEAR((rect.Left + rect.Right) / 2.0, (mm(left) + mm(right + 1)) / 2, 1.0);
  EXPECT_NEAR((rect.Top + rect.Bottom) / 2.0, (mm(top) + mm(bottom + 1)) / 2, 1.0);
}
