/*
 * Builds one invoice that exercises discounts, rounding and three kinds of tax, then checks the
 * XML made from it. One test runs xmllint and a Python script as child processes, another looks
 * for exact fragments of the text, and the last covers the code helpers and the catalog's
 * refusals. FullDocument feeds the first two, so a changed amount or text there can break the
 * fragments expected further down.
 */
#include <MyInvois.Doc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace MyInvois;
namespace fs = std::filesystem;

namespace {

fs::path SourceDir() { return fs::path(KASSORA_SOURCE_DIR); }
fs::path SharedData() { return SourceDir() / ".." / "shared" / "data"; }

// Returns what the command wrote to both output streams, so a failed expectation can show the
// tool's own messages. The pipe is read to its end before pclose, which waits for the command and
// gives its wait status; zero means it exited normally with code 0.
std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// Owns the path of a scratch file and removes the file when the test leaves its scope, also after
// a failed expectation.
struct TTempFile {
  // The process id keeps test processes that run at the same time from writing to the same file.
  fs::path Path = fs::temp_directory_path() / ("kassora-myinvois-" + std::to_string(::getpid()) + ".xml");
  ~TTempFile() { fs::remove(Path); }
};

TCurrency MYR(const char* amount) { return {"MYR", Currency::Parse(amount)}; }

// A document that uses every value the document takes: both discounts, rounding, a tax by
// percent, a tax per unit and an exempted line with its reason.
IMyInvoisDoc FullDocument() {
  IMyInvoisDoc doc = TMyInvoisDocCatalog::New(TDocFormat::XML, TDocType::Invoice, TDocVersion::V1_1);
  // The document is made as V1_1 and then told to call itself 1.0; the header test expects
  // listVersionID="1.0", so the text set here is what gets written.
  doc->SetVersion(TMyInvoisDocVersionHelper::ToString(TDocVersion::V1_0));
  doc->SetDocumentNumber("S0001-000123");
  doc->SetIssueDateTime(MakeDateTime(2026, 3, 1, 7, 5, 9));
  doc->SetCurrencyCode("MYR");
  doc->SetInvoiceDiscount(MYR("1.50"));
  doc->SetRounding(MYR("-0.02"));
  TMyInvoisDoc_Supplier& s = doc->Supplier();
  s.SetName("Kedai Runcit Sdn Bhd");
  s.SetTIN("C1234567890");
  s.SetIdentification({"BRN", "202001234567"});
  s.SetSSTRegistration("W10-1808-32000001;NA");
  s.SetTourismTaxRegistration("NA");
  s.SetEmail("shop@example.com");
  s.SetIndustryClassification("47111", "Provision stores");
  s.SetTelephone("+60312345678");
  s.Address().SetCityName("Kuala Lumpur");
  s.Address().SetPostalZone("50480");
  s.Address().SetStateCode("14");
  s.Address().SetCountryCode("MYS");
  s.Address().SetLines({"Lot 66", "Jalan Merdeka"});

  // Two at 10.00 make 20.00, less the 1.00 discount 19.00, and 6 percent of that is the 1.14 of
  // tax.
  TMyInvoisDoc_Line& a = doc->Line(0);
  a.SetClassifications({"022"});
  a.SetDescription("Rice 5 kg");
  a.SetQuantity(Currency(2));
  a.SetTariffCode("1006.30.1000");
  a.SetUnitPrice(MYR("10.00"));
  a.SetSubtotal(MYR("19.00"));
  a.SetTaxes({{"01", {Currency(6), Currency(), MYR("1.14"), Currency(1)}, MYR("19.00"), ""}});
  a.SetTaxAmount(MYR("1.14"));
  a.SetDiscount(MYR("1.00"));
  a.SetAmountBeforeDiscount(MYR("20.00"));

  // A tax per unit: the percentage stays zero and 3 units at 10 give 30, whatever the price of the
  // room.
  TMyInvoisDoc_Line& b = doc->Line(1);
  b.SetClassifications({"022"});
  b.SetDescription("Room night");
  b.SetQuantity(Currency(3));
  b.SetUnitPrice(MYR("100"));
  b.SetSubtotal(MYR("300"));
  b.SetTaxes({{"03", {Currency(), Currency(10), MYR("30"), Currency(3)}, MYR("300"), ""}});
  b.SetTaxAmount(MYR("30"));
  b.SetAmountBeforeDiscount(MYR("300"));

  TMyInvoisDoc_Line& c = doc->Line(2);
  c.SetClassifications({"022"});
  c.SetDescription("Exported goods");
  c.SetQuantity(Currency(1));
  c.SetUnitPrice(MYR("5"));
  c.SetSubtotal(MYR("5"));
  // The exempted line carries two entries: the tax that would apply, with nothing taxable, and an
  // "E" entry with the full 5, the 0.40 not charged (8 percent of 5) and the reason. The line's
  // own tax is therefore zero.
  c.SetTaxes({{"02", {Currency(8), Currency(), MYR("0"), Currency(1)}, MYR("0"), ""},
              {"E", {Currency(), Currency(), MYR("0.40"), Currency(1)}, MYR("5"), "EX01 Exempted goods"}});
  c.SetTaxAmount(MYR("0"));
  c.SetAmountBeforeDiscount(MYR("5"));

  // The totals follow from the lines: 19 + 300 + 5 = 324.00 net, less the invoice discount of 1.50
  // = 322.50. Tax of 1.14 + 30 = 31.14 brings it to 353.64, and the rounding of -0.02 to 353.62.
  // Total discount is 1.00 on the line plus 1.50 on the invoice. Change one of these figures and
  // the others must follow.
  doc->SetTotalExcludingTax(MYR("322.50"));
  doc->SetTotalIncludingTax(MYR("353.64"));
  doc->SetPayableAmount(MYR("353.62"));
  doc->SetTotalNetAmount(MYR("324.00"));
  doc->SetTotalDiscount(MYR("2.50"));
  doc->SetTotalTax(MYR("31.14"));
  doc->SetTaxTotals({{MYR("19"), MYR("1.14"), "", "01"}, {MYR("300"), MYR("30"), "", "03"}, {MYR("5"), MYR("0"), "", "E"}});
  return doc;
}

}  // namespace

TEST(MyInvoisDoc, ValidatesAndUsesOnlyElementsOfTheSchemesSamples) {
  const std::string xml = FullDocument()->XML();
  TTempFile file;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before xmllint opens it.
  std::ofstream(file.Path) << xml;
  int status = 0;
  const fs::path schema = SharedData() / "ubl-2.1" / "xsd" / "maindoc" / "UBL-Invoice-2.1.xsd";
  // With --nonet xmllint fetches nothing over the network, so the schemas have to be present in
  // the shared data directory.
  std::string out = RunCommand("xmllint --noout --nonet --schema '" + schema.string() + "' '" + file.Path.string() + "'", status);
  EXPECT_EQ(status, 0) << out;
  std::string samples;
  for (const char* name : {"1.0-Invoice-Sample.xml", "1.0-Invoice-Consolidated-Sample.xml",
                           "1.0-Invoice-MultiLineItem-Sample.xml", "1.0-Invoice-ForeignCurrency-Sample.xml",
                           "1.0-Self-Billed-Invoice-Sample.xml"})
    samples += " '" + (SharedData() / "myinvois-samples" / name).string() + "'";
  // The generated file goes first and the samples after it; the script's output is shown as the
  // list of paths no sample uses.
  out = RunCommand("python3 '" + (SourceDir() / "source/i18n/EInvoice/tests/element_paths.py").string() + "' '" +
                file.Path.string() + "'" + samples,
            status);
  EXPECT_EQ(status, 0) << "paths the samples never use:\n" << out;
}

TEST(MyInvoisDoc, WritesTheHeaderAsTheSamplesDo) {
  // Local time must be fixed for the expected text to hold: 07:05:09 on 1 March at UTC+8 is
  // 23:05:09 on 28 February in UTC, so the date changes along with the hour. tzset makes the C
  // library take up the new TZ.
  setenv("TZ", "Asia/Kuala_Lumpur", 1);
  tzset();
  const std::string xml = FullDocument()->XML();
  for (const char* expected :
       {"<cbc:IssueDate>2026-02-28</cbc:IssueDate>", "<cbc:IssueTime>23:05:09Z</cbc:IssueTime>",
        "<cbc:InvoiceTypeCode listVersionID=\"1.0\">01</cbc:InvoiceTypeCode>",
        "<cbc:DocumentCurrencyCode>MYR</cbc:DocumentCurrencyCode><cbc:TaxCurrencyCode>MYR</cbc:TaxCurrencyCode>",
        "<cbc:ID schemeID=\"BRN\">202001234567</cbc:ID>", "<cbc:PayableRoundingAmount currencyID=\"MYR\">-0.02<",
        "<cbc:BaseUnitMeasure unitCode=\"C62\">3</cbc:BaseUnitMeasure><cbc:PerUnitAmount currencyID=\"MYR\">10<",
        "<cbc:Percent>6</cbc:Percent>", "<cbc:TaxExemptionReason>EX01 Exempted goods</cbc:TaxExemptionReason>",
        "<cbc:ID schemeID=\"TIN\">EI00000000010</cbc:ID>"}) {
    // A failed EXPECT lets the test go on, so the time zone is still reset below.
    EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\n" << xml;
  }
  unsetenv("TZ");
  tzset();
}

TEST(MyInvoisDoc, HelpersAndCatalog) {
  const std::pair<TTaxType, const char*> types[] = {{TTaxType::ServiceTax, "02"}, {TTaxType::TourismTax, "03"},
                                                    {TTaxType::NotApplicable, "06"}, {TTaxType::Exemption, "E"}};
  for (const auto& [type, text] : types) EXPECT_EQ(TTaxTypeHelper::ToString(type), text);
  EXPECT_EQ(TMyInvoisDocVersionHelper::ToString(TDocVersion::V1_0), "1.0");
  EXPECT_THROW(TMyInvoisDocCatalog::New(TDocFormat::JSON, TDocType::Invoice, TDocVersion::V1_0), std::invalid_argument);
  IMyInvoisDoc doc = TMyInvoisDocCatalog::New(TDocFormat::XML, TDocType::Invoice, TDocVersion::V1_1);
  EXPECT_EQ(doc->Line(3).Discount(), Currency());
  EXPECT_EQ(doc->Lines().size(), 4u);
  EXPECT_THROW(doc->Line(-1), std::out_of_range);
}
