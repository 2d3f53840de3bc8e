/*
 * Feeds TdmPosting::BuildInvoice with in-memory master, detail and supplier datasets and checks
 * the document it returns, so no database is needed. TSale holds the three datasets: its
 * constructor defines the columns and fills one master and one supplier row, the tests change
 * those and add lines from TRow, and Build makes the document. Net and tax totals are summed from
 * the lines while the payable amount comes from the master row, so the two can differ, as they do
 * for a sale without lines. The last test has xmllint check the XML against the UBL schema.
 */
#include <dmPosting.h>

#include <DateTime.h>
#include <MemDataSet.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace MyInvois;
namespace fs = std::filesystem;

namespace {

// One detail row; the defaults give an untaxed line of quantity 1 and subtotal 10. The tests fill
// it with designated initializers, which must follow the order declared here, so moving a field
// breaks them.
struct TRow {
  std::string TaxRate{}, TaxId{}, TypeCode{};
  const char* Qty = "1";
  const char* SubTotal = "10";
  const char* TaxAmt = "0";
  const char* DiscAmt = "0";
  std::int64_t TaxType = 0;
  std::string ExemptedRate{};
  const char* ExemptedAmt = "0";
  std::string Reason{};
};

// The three datasets of a sale as the callers' queries give them; column names in mixed case, as
// a query may well return them.
struct TSale {
  TMemDataSet Master, Detail, Supplier;

  // Master and Supplier get their single row here and Detail stays empty, so a fresh TSale is a
  // sale without lines.
  TSale() {
    for (const char* name : {"DocNo"}) Master.AddFieldDef(name, TFieldType::String);
    Master.AddFieldDef("docdate", TFieldType::DateTime);
    for (const char* name : {"AMOUNT", "DISCAMT", "ROUNDING", "TAXAMT"}) Master.AddFieldDef(name, TFieldType::Currency);
    Master.CreateDataSet();
    for (const char* name : {"ITEMDESC", "TAXRATE", "TAXID", "IRBM_CLASSIFICATION", "TARIFF", "EXEMPTED_TAXRATE",
                             "TAXEXEMPTIONREASON", "TYPECODE"})
      Detail.AddFieldDef(name, TFieldType::String);
    for (const char* name : {"QTY", "UNITPRICE", "DISCAMT", "TAXAMT", "SUBTOTAL", "EXEMPTED_TAXAMT"})
      Detail.AddFieldDef(name, TFieldType::Currency);
    Detail.AddFieldDef("TaxType", TFieldType::Integer);
    Detail.CreateDataSet();
    for (const char* name : {"COMPANYNAME", "TIN", "SUPPLIERIDNO", "TOURISMNO", "SIC", "SICDESC", "EMAIL", "PHONE1",
                             "SALESTAXNO", "SERVICETAXNO", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "POSTCODE",
                             "CITY", "STATECODE", "CA3"})
      Supplier.AddFieldDef(name, TFieldType::String);
    Supplier.CreateDataSet();
    SetMaster("100", "0", "0", "0");
    Supplier.Append();
    Supplier.FieldByName("COMPANYNAME").SetAsString("Kedai Runcit");
    Supplier.FieldByName("POSTCODE").SetAsString("50480");
    Supplier.FieldByName("CA3").SetAsString("MYS");
    Supplier.Post();
  }

  void SetMaster(const char* amount, const char* discount, const char* rounding, const char* tax) {
    // The constructor's call appends the row and later calls edit it, so the master dataset stays
    // at one row.
    if (Master.RecordCount() == 0) Master.Append(); else Master.Edit();
    Master.FieldByName("DOCNO").SetAsString("S01-000042");
    Master.FieldByName("DOCDATE").SetAsDateTime(MakeDateTime(2026, 12, 17, 9, 30));
    Master.FieldByName("AMOUNT").SetAsCurrency(Currency::Parse(amount));
    Master.FieldByName("DISCAMT").SetAsCurrency(Currency::Parse(discount));
    Master.FieldByName("ROUNDING").SetAsCurrency(Currency::Parse(rounding));
    Master.FieldByName("TAXAMT").SetAsCurrency(Currency::Parse(tax));
    Master.Post();
  }

  void SetSupplier(const char* column, const std::string& value) {
    Supplier.Edit();
    Supplier.FieldByName(column).SetAsString(value);
    Supplier.Post();
  }

  void Add(const TRow& row) {
    Detail.Append();
    Detail.FieldByName("ITEMDESC").SetAsString("Item " + std::to_string(Detail.RecordCount() + 1));
    Detail.FieldByName("TAXRATE").SetAsString(row.TaxRate);
    Detail.FieldByName("TAXID").SetAsString(row.TaxId);
    Detail.FieldByName("TYPECODE").SetAsString(row.TypeCode);
    Detail.FieldByName("QTY").SetAsCurrency(Currency::Parse(row.Qty));
    // The subtotal doubles as unit price whatever the quantity: Qty 2 with SubTotal 40 has a unit
    // price of 40.
    Detail.FieldByName("UNITPRICE").SetAsCurrency(Currency::Parse(row.SubTotal));
    Detail.FieldByName("SUBTOTAL").SetAsCurrency(Currency::Parse(row.SubTotal));
    Detail.FieldByName("TAXAMT").SetAsCurrency(Currency::Parse(row.TaxAmt));
    Detail.FieldByName("DISCAMT").SetAsCurrency(Currency::Parse(row.DiscAmt));
    Detail.FieldByName("TAXTYPE").SetAsLargeInt(row.TaxType);
    Detail.FieldByName("EXEMPTED_TAXRATE").SetAsString(row.ExemptedRate);
    Detail.FieldByName("EXEMPTED_TAXAMT").SetAsCurrency(Currency::Parse(row.ExemptedAmt));
    Detail.FieldByName("TAXEXEMPTIONREASON").SetAsString(row.Reason);
    Detail.FieldByName("IRBM_CLASSIFICATION").SetAsString("022");
    Detail.Post();
  }

  IMyInvoisDoc Build() {
    // Adding rows leaves the cursor on the last one, and BuildInvoice leaves it at the end, so the
    // lines are rewound before each build.
    Detail.First();
    return TdmPosting::BuildInvoice(Master, Detail, Supplier);
  }
};

Currency C(const char* text) { return Currency::Parse(text); }

// A second total of the same type would overwrite the first, so the size of the map counts types,
// not entries in TaxTotals.
std::map<std::string, TTaxPerTaxType> TotalsByType(const TMyInvoisDoc& doc) {
  std::map<std::string, TTaxPerTaxType> byType;
  for (const TTaxPerTaxType& total : doc.TaxTotals) byType[total.TaxType] = total;
  return byType;
}

}  // namespace

TEST(BuildInvoice, SaleWithoutLinesHasHeaderSupplierAndBillTotals) {
  TSale sale;
  sale.SetMaster("100", "5", "-0.03", "6");
  IMyInvoisDoc doc = sale.Build();
  EXPECT_EQ(doc->DocumentNumber, "S01-000042");
  EXPECT_EQ(doc->CurrencyCode(), "MYR");
  EXPECT_EQ(doc->Version, "1.0");
  EXPECT_TRUE(doc->Lines().empty());
  EXPECT_EQ(doc->TotalNetAmount.Amount, Currency());
  // Summed from the lines, so it is zero here even though the master row has a tax of 6.
  EXPECT_EQ(doc->TotalTax.Amount, Currency());
  EXPECT_EQ(doc->TotalExcludingTax.Amount, C("-5"));
  EXPECT_EQ(doc->TotalIncludingTax.Amount, C("-5"));
  EXPECT_EQ(doc->TotalDiscount.Amount, C("5"));
  // From the master row: 100 - 5 + 6 - 0.03 = 100.97.
  EXPECT_EQ(doc->PayableAmount.Amount, C("100.97"));
  EXPECT_EQ(doc->PayableAmount.Code, "MYR");
  EXPECT_TRUE(doc->TaxTotals.empty());
  ASSERT_TRUE(doc->Rounding);
  EXPECT_EQ(doc->Rounding->Amount, C("-0.03"));

  TSale plain;
  IMyInvoisDoc none = plain.Build();
  // A zero discount or rounding is left out of the document, not written as 0.
  EXPECT_FALSE(none->InvoiceDiscount);
  EXPECT_FALSE(none->Rounding);
}

TEST(BuildInvoice, SupplierValues) {
  struct TCase {
    const char* Column;
    std::string Value;
    std::function<std::string(const TMyInvoisDoc_Supplier&)> Read;
    std::string Expected;
  };
  // The brackets make a blank address line show up as [] in the joined text.
  const auto lines = [](const TMyInvoisDoc_Supplier& s) {
    std::string joined;
    for (const std::string& line : s.Address().Lines) joined += "[" + line + "]";
    return joined;
  };
  const auto id = [](const TMyInvoisDoc_Supplier& s) { return s.Identification.Scheme + "|" + s.Identification.Number; };
  // The identification is split at the first colon and trimmed: " BRN : 2020:01 " gives scheme BRN
  // and number 2020:01; without a colon the whole value is the number. An address line loses one
  // trailing comma, so "50480,," keeps one. ADDRESS3 is cut where the supplier's postcode 50480
  // starts: "Taman 50480 KL" leaves Taman, and a line that begins with the postcode is dropped.
  // ADDRESS1 keeps the postcode.
  const TCase cases[] = {
      {"SUPPLIERIDNO", " BRN : 2020:01 ", id, "BRN|2020:01"},
      {"SUPPLIERIDNO", " 202001 ", id, "|202001"},
      {"SALESTAXNO", "W10", [](const TMyInvoisDoc_Supplier& s) { return s.SSTRegistration; }, "W10"},
      {"SERVICETAXNO", "S20", [](const TMyInvoisDoc_Supplier& s) { return s.SSTRegistration; }, "S20"},
      {"CITY", "", [](const TMyInvoisDoc_Supplier& s) { return s.Address().CityName; }, "NA"},
      {"PHONE1", "", [](const TMyInvoisDoc_Supplier& s) { return s.Telephone; }, "00000000"},
      {"TOURISMNO", "", [](const TMyInvoisDoc_Supplier& s) { return s.TourismTaxRegistration; }, "NA"},
      {"ADDRESS1", "", lines, "[NA]"},
      {"ADDRESS1", " No 5, Jalan 50480,, ", lines, "[No 5, Jalan 50480,]"},
      {"ADDRESS3", "50480 Kuala Lumpur", lines, "[Lot 1][Jalan Dua]"},
      {"ADDRESS3", "Taman 50480 KL", lines, "[Lot 1][Jalan Dua][Taman]"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Column) + " = '" + c.Value + "'");
    TSale sale;
    // The rfind at position 0 is a starts-with test. The ADDRESS3 cases need filled neighbours to
    // show the order of the lines and that ADDRESS4 does not reach the document.
    if (std::string(c.Column).rfind("ADDRESS", 0) == 0 && std::string(c.Column) != "ADDRESS1") {
      sale.SetSupplier("ADDRESS1", "Lot 1,");
      sale.SetSupplier("ADDRESS2", "Jalan Dua");
      sale.SetSupplier("ADDRESS4", "Never read");
    }
    sale.SetSupplier(c.Column, c.Value);
    EXPECT_EQ(c.Read(sale.Build()->Supplier()), c.Expected);
  }
  TSale both;
  both.SetSupplier("SALESTAXNO", "W10");
  both.SetSupplier("SERVICETAXNO", "S20");
  EXPECT_EQ(both.Build()->Supplier().SSTRegistration, "W10;S20");
  EXPECT_EQ(TSale().Build()->Supplier().SSTRegistration, "NA");
  // A blank column differs from a missing one: here the code is empty and Email is present, while
  // the next test expects 00000 and no Email.
  EXPECT_EQ(TSale().Build()->Supplier().IndustryCode, "");
  EXPECT_TRUE(TSale().Build()->Supplier().Email.has_value());
}

// SIC, SICDESC and EMAIL are not defined in this dataset, so BuildInvoice has to cope with the
// missing fields and not just with blank values.
TEST(BuildInvoice, SupplierWithoutOptionalColumns) {
  TSale sale;
  TMemDataSet supplier;
  for (const char* name : {"COMPANYNAME", "TIN", "SUPPLIERIDNO", "TOURISMNO", "PHONE1", "SALESTAXNO", "SERVICETAXNO",
                           "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "POSTCODE", "CITY", "STATECODE", "CA3"})
    supplier.AddFieldDef(name, TFieldType::String);
  supplier.CreateDataSet();
  supplier.Append();
  supplier.Post();
  IMyInvoisDoc doc = TdmPosting::BuildInvoice(sale.Master, sale.Detail, supplier);
  EXPECT_FALSE(doc->Supplier().Email.has_value());
  EXPECT_EQ(doc->Supplier().IndustryCode, "00000");
  EXPECT_EQ(doc->Supplier().IndustryDescription, "NA");
}

TEST(BuildInvoice, LineTaxes) {
  struct TExpectedTax {
    std::string Type;
    const char* Percent;
    const char* Fixed;
    const char* TaxAmount;
    const char* Units;
    const char* Taxable;
    std::string Reason;
  };
  // Taxes lists the entries of the single line in order; an empty list means the line carries no
  // tax entry. A row with neither rate nor type gets type 06, while a percentage without a type
  // keeps an empty one. The reason is tax ID, space and text, with CRLF turned into LF.
  struct TCase {
    const char* Name;
    TRow Row;
    std::vector<TExpectedTax> Taxes;
  };
  // A rate with a percent sign is a percentage, otherwise an amount. For type 03 the amount is per
  // unit: rate 10 and quantity 3 give Fixed 10 and Units 3. For type 02 it is spread over the
  // quantity: 6 over 3 gives Fixed 2. Quantity 0 or a rate that is no number gives no entry. An
  // exempted line has two entries, type 02 at 8 percent with zero amounts and then E with 0.80 on
  // 10; if the exempted rate is no number, the first is left out.
  const TCase cases[] = {
      {"percent", {.TaxRate = "6%", .TypeCode = "01", .SubTotal = "50", .TaxAmt = "3"}, {{"01", "6", "0", "3", "1", "50", ""}}},
      {"percent, no tax row", {.TaxRate = "8 %", .SubTotal = "50", .TaxAmt = "4"}, {{"", "8", "0", "4", "1", "50", ""}}},
      {"amount over quantity", {.TaxRate = "6", .TypeCode = "02", .Qty = "3", .TaxAmt = "6"}, {{"02", "0", "2", "6", "1", "10", ""}}},
      {"amount over quantity, halves to even", {.TaxRate = "0.00005", .TypeCode = "02", .Qty = "2"}, {{"02", "0", "0", "0", "1", "10", ""}}},
      {"per unit", {.TaxRate = "10", .TypeCode = "03", .Qty = "3", .SubTotal = "300", .TaxAmt = "30"},
       {{"03", "0", "10", "30", "3", "300", ""}}},
      {"quantity zero", {.TaxRate = "6", .TypeCode = "02", .Qty = "0"}, {}},
      {"amount not a number", {.TaxRate = "six", .TypeCode = "02"}, {}},
      {"no tax, no type", {}, {{"06", "0", "0", "0", "1", "10", ""}}},
      {"no tax, own type", {.TypeCode = "02"}, {{"02", "0", "0", "0", "1", "10", ""}}},
      {"exemption type with reason", {.TaxId = "EX1", .TypeCode = "E", .Reason = "Exported\r\ngoods"},
       {{"E", "0", "0", "0", "1", "10", "EX1 Exported\ngoods"}}},
      {"exempted line", {.TypeCode = "E", .TaxType = 0x40120016, .ExemptedRate = "8%", .ExemptedAmt = "0.80", .Reason = "Zero rated"},
       {{"02", "8", "0", "0", "1", "0", ""}, {"E", "0", "0", "0.80", "1", "10", "Zero rated"}}},
      {"exempted line, rate not a number", {.TypeCode = "E", .TaxType = 0x40120017, .ExemptedRate = "n/a"},
       {{"E", "0", "0", "0", "1", "10", ""}}},
      {"tax type with other bits is not exempted", {.TaxType = 0x40120015}, {{"06", "0", "0", "0", "1", "10", ""}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSale sale;
    sale.Add(c.Row);
    IMyInvoisDoc doc = sale.Build();
    ASSERT_EQ(doc->Lines().size(), 1u);
    const std::vector<TInvoiceLineTax>& taxes = doc->Lines()[0].Taxes;
    // An ASSERT, because the loop indexes c.Taxes with the same i and would run past its end on a
    // mismatch.
    ASSERT_EQ(taxes.size(), c.Taxes.size());
    for (std::size_t i = 0; i < taxes.size(); ++i) {
      const TExpectedTax& e = c.Taxes[i];
      EXPECT_EQ(taxes[i].TaxType, e.Type);
      EXPECT_EQ(taxes[i].Rate.Percent, C(e.Percent));
      EXPECT_EQ(taxes[i].Rate.FixedAmount, C(e.Fixed));
      EXPECT_EQ(taxes[i].Rate.TaxAmount.Amount, C(e.TaxAmount));
      EXPECT_EQ(taxes[i].Rate.UnitCount, C(e.Units));
      EXPECT_EQ(taxes[i].TaxableAmount.Amount, C(e.Taxable));
      EXPECT_EQ(taxes[i].ExemptionReason, e.Reason);
    }
  }
  TSale bad;
  // After a percent sign is found the rest must be a number, or the build throws; "six" above
  // merely gives no tax entry.
  bad.Add({.TaxRate = "x%"});
  EXPECT_ANY_THROW(bad.Build());
}

TEST(BuildInvoice, LinesAndTotals) {
  TSale sale;
  // Chosen to agree with the lines: 40 + 20 + 5 + 10 + 0 = 75 net and 2.40 + 0.60 + 1 = 4 tax.
  sale.SetMaster("75", "2", "0.02", "4");
  sale.Add({.TaxRate = "6%", .TypeCode = "01", .Qty = "2", .SubTotal = "40", .TaxAmt = "2.40", .DiscAmt = "5"});
  sale.Add({.TaxId = "EX", .TypeCode = "E", .Qty = "1", .SubTotal = "20", .Reason = "Exempt"});
  sale.Add({.Qty = "1", .SubTotal = "5"});  // no tax row after the exempted one: no reason carried over
  sale.Add({.TaxRate = "6%", .TypeCode = "01", .Qty = "1", .SubTotal = "10", .TaxAmt = "0.60", .DiscAmt = "-1"});
  sale.Add({.TaxRate = "6", .TypeCode = "02", .Qty = "0", .SubTotal = "0", .TaxAmt = "1"});
  IMyInvoisDoc doc = sale.Build();
  EXPECT_TRUE(sale.Detail.Eof());
  ASSERT_EQ(doc->Lines().size(), 5u);
  const TMyInvoisDoc_Line& first = doc->Lines()[0];
  EXPECT_EQ(first.Discount(), C("5"));
  // SubTotal is after discount, so the amount before it is 40 + 5.
  EXPECT_EQ(first.AmountBeforeDiscount.Amount, C("45"));
  EXPECT_EQ(first.Classifications, std::vector<std::string>{"022"});
  EXPECT_EQ(doc->Lines()[2].Taxes.at(0).ExemptionReason, "");
  EXPECT_FALSE(doc->Lines()[3].DiscountSet());  // a negative discount is not a discount
  EXPECT_EQ(doc->Lines()[3].AmountBeforeDiscount.Amount, C("10"));
  // Quantity 0 leaves nothing to spread the amount over, so there is no tax entry, but the row's
  // tax of 1 still counts in TotalTax and under type 02 below.
  EXPECT_TRUE(doc->Lines()[4].Taxes.empty());

  EXPECT_EQ(doc->TotalNetAmount.Amount, C("75"));
  EXPECT_EQ(doc->TotalTax.Amount, C("4"));
  // 75 net less the bill discount of 2 is 73, plus 4 tax is 77, plus 0.02 rounding is 77.02
  // payable. The discount total is 5 from the first line plus 2 from the bill; the -1 adds
  // nothing.
  EXPECT_EQ(doc->TotalExcludingTax.Amount, C("73"));
  EXPECT_EQ(doc->TotalIncludingTax.Amount, C("77"));
  EXPECT_EQ(doc->TotalDiscount.Amount, C("7"));
  EXPECT_EQ(doc->PayableAmount.Amount, C("77.02"));
  const auto byType = TotalsByType(*doc);
  ASSERT_EQ(byType.size(), 4u);
  EXPECT_EQ(byType.at("01").TaxableAmount.Amount, C("50"));
  EXPECT_EQ(byType.at("01").TaxAmount.Amount, C("3"));
  EXPECT_EQ(byType.at("E").ExemptionReason, "EX Exempt");
  // Totals are grouped by the row's own type code, which is blank for the third row.
  EXPECT_EQ(byType.at("").TaxableAmount.Amount, C("5"));
  EXPECT_EQ(byType.at("02").TaxAmount.Amount, C("1"));
}

TEST(BuildInvoice, DocumentValidatesAgainstTheInvoiceSchema) {
  TSale sale;
  sale.SetMaster("75", "2", "0.02", "4");
  sale.Add({.TaxRate = "6%", .TypeCode = "01", .Qty = "2", .SubTotal = "40", .TaxAmt = "2.40", .DiscAmt = "5"});
  sale.Add({.TypeCode = "E", .TaxType = 0x40120014, .ExemptedRate = "8%", .ExemptedAmt = "1.60", .Reason = "Exempt"});
  sale.Add({.TaxRate = "10", .TypeCode = "03", .Qty = "2", .SubTotal = "200", .TaxAmt = "20"});
  const fs::path file = fs::temp_directory_path() / ("kassora-invoice-" + std::to_string(::getpid()) + ".xml");
  // The unnamed stream is destroyed at the end of this statement, which closes the file before
  // xmllint opens it.
  std::ofstream(file) << sale.Build()->XML();
  const fs::path schema = fs::path(KASSORA_SOURCE_DIR) / ".." / "shared/data/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd";
  // The --nonet option keeps xmllint off the network, and 2>&1 brings its errors into the pipe so
  // that a failure shows them.
  const std::string command = "xmllint --noout --nonet --schema '" + schema.string() + "' '" + file.string() + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = ::pclose(pipe);
  fs::remove(file);
  EXPECT_EQ(status, 0) << out;
}
