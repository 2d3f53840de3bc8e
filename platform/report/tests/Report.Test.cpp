/*
 * Takes fixture templates and data through TReport and checks the outcome in stages: prepared
 * pages against stored JSON, then the text, page facts and scanned barcodes of the PDF made from
 * them. Changes to data or template are made after loading and before PrepareReport, which builds
 * the pages that the checks read. Other tests cover refused templates, layout errors and the
 * lookup of objects and data sets.
 */
#include "PdfExport.h"
#include "ReportFixtures.h"

#include <TestApp.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// GoogleTest makes a new fixture object for each test, so files of one test never mix with those
// of another.
class ReportTest : public ::testing::Test {
protected:
  void SetUp() override {
    TestApp();
    // A fatal failure here keeps the test body from running without a folder.
    ASSERT_TRUE(Dir.isValid());
    if (std::getenv("KASSORA_KEEP_PDF")) {  // for a look at the files
      Dir.setAutoRemove(false);
      std::printf("PDF folder: %s\n", qPrintable(Dir.path()));
    }
  }

  // Writes the prepared pages as PDF, checks the file's structure and returns its path.
  std::string WritePdf(const TReport& report, const std::string& name) {
    const std::string path = Dir.filePath(QString::fromStdString(name)).toStdString();
    // The report must have been prepared by the caller; nothing here lays it out.
    ExportPreparedPagesToPdf(report.PreparedPages(), path, name);
    const TToolResult check = RunTool("qpdf", {"--check", QString::fromStdString(path)});
    // An ASSERT can't be used in a function that returns a value, so a bad file is recorded as a
    // failure and its path still returned.
    EXPECT_EQ(check.ExitCode, 0) << check.Output;
    return path;
  }

  std::string Text(const std::string& pdf) {
    return RunTool("pdftotext", {"-layout", QString::fromStdString(pdf), "-"}).Output;
  }

  std::string Info(const std::string& pdf) { return RunTool("pdfinfo", {QString::fromStdString(pdf)}).Output; }

  // Every code zbarimg finds on the pages rendered at 300 dpi, "TYPE:data" per line.
  std::string Decode(const std::string& pdf) {
    // The rendered pages stay in Dir as scan*.png and are found again by that pattern, so call
    // this once per test: a second call could also read pages left by the first.
    const QString prefix = Dir.filePath("scan");
    EXPECT_EQ(RunTool("pdftoppm", {"-r", "300", "-png", QString::fromStdString(pdf), prefix}).ExitCode, 0);
    std::string codes;
    for (const QString& png : QDir(Dir.path()).entryList({"scan*.png"}, QDir::Files, QDir::Name))
      codes += RunTool("zbarimg", {"--quiet", Dir.filePath(png)}).Output;
    return codes;
  }

  // Runs of blanks count as one, as pdftotext -layout spaces words by their place on the page.
  static std::string Squeeze(const std::string& text) {
    std::string result;
    for (char c : text)
      if (c != ' ' || result.empty() || result.back() != ' ') result += c;
    return result;
  }
  // Both sides are squeezed, so a part may be written with the tool's own padding. Line breaks are
  // kept, so a "\n" in the part still pins the end of a line.
  static void ExpectContains(const std::string& text, const std::string& part) {
    EXPECT_NE(Squeeze(text).find(Squeeze(part)), std::string::npos) << "'" << part << "' not in:\n" << text;
  }

  QTemporaryDir Dir;
};

}  // namespace

TEST_F(ReportTest, EndlessReceiptWithMasterDetailAndStretchingText) {
  TReport report;
  TReportData data;
  LoadReceipt(report, data);
  report.PrepareReport();
  ASSERT_EQ(report.PreparedPages().Pages.size(), 1u);
  // The JSON pins the layout itself; the PDF checks below show that the same pages survive the
  // export.
  ExpectGolden("receipt80.json", report.PreparedPages().ToJson());

  const std::string pdf = WritePdf(report, "receipt.pdf");
  const std::string info = Info(pdf);
  ExpectContains(info, "Pages:          1");
  // 80 / 25.4 * 72 is 226.8 points, shown as 227. The height is left out of the check because it
  // follows from the content of an endless page.
  ExpectContains(info, "Page size: 227 x ");  // 80 mm; Qt writes the page box in whole points
  const std::string text = Text(pdf);
  ExpectContains(text, "Receipt No: CS-000123");
  ExpectContains(text, "Date: 2026-03-14 15:09:26\n");  // a moment prints to the second
  // The long name wraps into three lines, with quantity and amount beside the first. The blank at
  // each break belongs to neither line.
  ExpectContains(text, "Premium Jasmine Fragrant 2 240.00\nRice Imported Thailand Grade\nA 10kg Family Pack\n");
  ExpectContains(text, "TOTAL 1,234.50");
  ExpectContains(text, "Change 0.50");
  ExpectContains(text, "Page 1 of 1");
  // The codes are read from rendered pictures, so this proves that the bars can be scanned, which
  // the text of the PDF can't show.
  const std::string codes = Decode(pdf);
  ExpectContains(codes, "QR-Code:https://einvoice.example/request/7d1c3c1e-5b0e-4c55-9d3e-1f2a3b4c5d6e");
  ExpectContains(codes, "CODE-128:CS-000123");
}

TEST_F(ReportTest, GroupedReportWithSummaryOverTwoPages) {
  TReport report;
  TReportData data;
  LoadGrouped(report, data);
  report.PrepareReport();
  ASSERT_EQ(report.PreparedPages().Pages.size(), 2u);
  ExpectGolden("grouped.json", report.PreparedPages().ToJson());

  const std::string pdf = WritePdf(report, "grouped.pdf");
  ExpectContains(Info(pdf), "Pages:          2");
  const std::string text = Text(pdf);
  ExpectContains(text, "Total Beverage: 150.00");
  ExpectContains(text, "C102 Grocery item 3 (20.00)");  // a return line
  ExpectContains(text, "Total Grocery: 104.00");
  ExpectContains(text, "Grand total: 414.00");
  // The first page can name the total only when the layout of the whole report is known.
  ExpectContains(text, "Page 1 of 2");
  ExpectContains(text, "Page 2 of 2");
}

TEST_F(ReportTest, ThreeColumnLabelSheet) {
  TReport report;
  TReportData data;
  LoadLabels(report, data);
  report.PrepareReport();
  ASSERT_EQ(report.PreparedPages().Pages.size(), 1u);
  ExpectGolden("labels.json", report.PreparedPages().ToJson());

  const std::string pdf = WritePdf(report, "labels.pdf");
  const std::string text = Text(pdf);
  ExpectContains(text, "RM 3.90");
  ExpectContains(text, "Label item 7");
  const std::string codes = Decode(pdf);
  // The scanner returns all 13 digits, check digit included.
  ExpectContains(codes, "EAN-13:9556001234568");
  ExpectContains(codes, "EAN-13:9556001234629");
}

TEST_F(ReportTest, EmptyBarcodeDataDrawsNothingAndKeepsItsPlace) {
  TReport report;
  TReportData data;
  LoadReceipt(report, data);
  // The record is changed before PrepareReport, so the layout sees the cleared field.
  data.Data[1]->First();
  data.Data[1]->Edit();
  data.Data[1]->FieldByName("EIVREQUESTLINK").Clear();
  data.Data[1]->Post();
  report.PrepareReport();
  const auto& objects = report.PreparedPages().Pages[0].Objects;
  auto qr = std::find_if(objects.begin(), objects.end(), [](const TPreparedObject& o) { return o.Name == "EIVRequestLink"; });
  ASSERT_NE(qr, objects.end());
  // The object stays in the page with its full width and an empty string as data, so clearing the
  // link doesn't remove it from the layout.
  EXPECT_EQ(qr->BarcodeData, "");
  EXPECT_EQ(qr->Width, 30);
  EXPECT_EQ(qr->DataField, "Main.EIVREQUESTLINK");
  const std::string codes = Decode(WritePdf(report, "noqr.pdf"));
  EXPECT_EQ(codes.find("QR-Code"), std::string::npos);
  // The other code is still found, so the missing QR code is not just a failed scan.
  ExpectContains(codes, "CODE-128:CS-000123");
}

TEST_F(ReportTest, SheetPaperSplitsALongReceiptOverPages) {
  TReport report;
  TReportData data;
  LoadReceipt(report, data, 80);
  // Turning off the endless height after loading makes the same template break at its sheet height
  // of 297 mm.
  for (auto& page : report.Pages()) page->EndlessHeight = false;
  report.PrepareReport();
  const auto& pages = report.PreparedPages().Pages;
  ASSERT_GE(pages.size(), 2u);
  int lines = 0;
  for (const auto& page : pages) {
    EXPECT_EQ(page.Height, 297);
    for (const auto& object : page.Objects) {
      // The comparison adds 1 for each object named ItemName, so a total of 80 over all pages
      // means that no item was lost or printed twice at a page break.
      lines += object.Name == "ItemName";
      // The bottom margin of 3 mm leaves 294 as the lowest edge; 1e-6 absorbs rounding in the sum.
      EXPECT_LE(object.Top + object.Height, 297 - 3 + 1e-6) << object.Name;
    }
  }
  EXPECT_EQ(lines, 80);
  EXPECT_NE(Text(WritePdf(report, "long.pdf")).find("Item 80"), std::string::npos);
}

TEST_F(ReportTest, TemplatesOutsideTheFormatAreRefusedByName) {
  struct TCase {
    const char* Name;
    const char* Xml;
    const char* Want;
  };
  const TCase cases[] = {
      {"other version", R"(<Report version="2"><Page name="P"/></Report>)", "template version '2' is not supported"},
      {"unknown element", R"(<Report version="1"><Page name="P"><Band kind="MasterData" name="B" dataset="D"><Chart name="C"/></Band></Page></Report>)", "unexpected element <Chart>"},
      {"unknown attribute", R"(<Report version="1"><Page name="P" color="red"/></Report>)", "unexpected attribute 'color'"},
      {"unknown band kind", R"(<Report version="1"><Page name="P"><Band kind="Overlay" name="B"/></Page></Report>)", "unknown kind 'Overlay'"},
      {"unknown barcode", R"(<Report version="1"><Page name="P"><Band kind="Summary" name="B"><Barcode name="X" type="PDF417"/></Band></Page></Report>)", "unknown type 'PDF417'"},
      {"detail without master", R"(<Report version="1"><Page name="P"><Band kind="DetailData" name="B" dataset="D" master="M"/></Page></Report>)", "unknown master band 'M'"},
      {"no page", R"(<Report version="1"/>)", "has no page"},
      {"not xml", "FRX binary", "the file is no report template"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TReport report;
    try {
      report.LoadFromString(c.Xml, "My Template");
      // Reached only when loading didn't throw, which is itself the failure.
      ADD_FAILURE() << "loaded";
    } catch (const EReportError& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("Report template 'My Template': ", 0), 0u) << message;
      // The prefix with the template's name is checked exactly, but the reason may stand anywhere
      // in the message.
      EXPECT_NE(message.find(c.Want), std::string::npos) << message;
    }
    // A refused template must leave nothing half loaded in the report.
    EXPECT_TRUE(report.Empty());
  }
}

TEST_F(ReportTest, LayoutErrorsNameTemplateAndObject) {
  TReport report;
  TReportData data;
  LoadLabels(report, data);
  data.Data[0]->First();
  data.Data[0]->Edit();
  // The first twelve digits give 9+5+0+1+3+5 = 23 and 3 * (5+6+0+2+4+6) = 69, together 92, so the
  // last digit would have to be 8.
  data.Data[0]->FieldByName("BARCODE").SetAsString("9556001234567");  // wrong check digit
  data.Data[0]->Post();
  try {
    // The template itself is valid, so the error comes when the barcode's data is laid out, not on
    // loading.
    report.PrepareReport();
    ADD_FAILURE() << "prepared";
  } catch (const EReportError& e) {
    EXPECT_NE(std::string(e.what()).find("Report template 'POS Stock Item Barcode - Default': 'LabelBarcode': EAN13"), std::string::npos) << e.what();
  }
}

TEST_F(ReportTest, ObjectsAndDataSetsOfTheTemplate) {
  TReport report;
  TReportData data;
  LoadLabels(report, data);
  ASSERT_NE(report.FindObject("LabelBarcode"), nullptr);
  EXPECT_STREQ(report.FindObject("LabelBarcode")->ClassName(), "Barcode");
  EXPECT_STREQ(report.FindObject("Labels")->ClassName(), "Band");
  // Parents form a chain from the view to its band and from the band to its page.
  EXPECT_EQ(report.FindObject("LabelBarcode")->Parent, report.FindObject("Labels"));
  EXPECT_EQ(report.FindObject("Labels")->Parent, report.FindObject("Page1"));
  // Object names are matched by exact case, unlike data set names, where "BARCODE" and "Barcode"
  // both find the set below.
  EXPECT_EQ(report.FindObject("labelbarcode"), nullptr);
  ASSERT_EQ(report.TemplateDataSets().size(), 1u);
  // Each alias stays one "name=field" string.
  EXPECT_EQ(report.TemplateDataSets()[0]->FieldAliases, std::vector<std::string>{"Price=REFPRICE"});
  EXPECT_EQ(report.FindDataSet("BARCODE"), report.TemplateDataSets()[0]);
  EXPECT_FALSE(report.HasScriptProcedure("Setup"));
  // A disabled dataset prints nothing.
  report.FindDataSet("Barcode")->Enabled = false;
  report.PrepareReport();
  // The page itself is still there, only without objects, so Pages[0] can be read.
  EXPECT_TRUE(report.PreparedPages().Pages[0].Objects.empty());
  report.Clear();
  EXPECT_TRUE(report.Empty());
  // Clear empties the report's list of data sets as well as the template.
  EXPECT_TRUE(report.DataSets().empty());
}
