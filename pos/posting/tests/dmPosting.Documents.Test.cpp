/*
 * Checks the documents TdmPosting builds from sales in a test database: batched sales invoices,
 * customer payments with their knockoffs, and e-invoice attachments. The fixture adds one counter
 * session and two items; a test adds sales, lines and payments and passes the sale keys to the
 * builder. Invoices and payments meet in the knockoffs, where payments are set against batch
 * amounts in order. Results are compared in memory, except for one attachment that is decoded and
 * validated with command-line tools.
 */
#include "PostingDbFixture.h"

#include <PostingService.h>
#include <dmPosting.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

Currency C(const char* text) { return Currency::Parse(text); }

class PostingDocumentsTest : public TPostingDbFixture {
protected:
  void SetUp() override {
    TPostingDbFixture::SetUp();
    Session = AddSession("T01-7", MakeDateTime(2026, 12, 15, 8), MakeDateTime(2026, 12, 15, 20));
    TCheckoutFixture::AddItem("A100", "Kopi O");
    TCheckoutFixture::AddUom("A100", "PCS", C("1"), true, C("10"));
    TCheckoutFixture::AddItem("B200", "Teh");
    TCheckoutFixture::AddUom("B200", "PCS", C("1"), true, C("2"));
    // B200 has just PCS and a BOX of 12, so the DOZ and CTN sold below are unknown units and fall
    // back to PCS.
    TCheckoutFixture::AddUom("B200", "BOX", C("12"), false, C("24"));
  }

  // The last argument passed on is a zero-based batch index: 1 gives document number T01-7-2. The
  // counter goes in as lower case and comes out in upper case.
  TPostSalesInvoice Invoice(const std::vector<std::int64_t>& keys, const char* rounding = "0", const char* discount = "0") {
    const TDateTimeOffset at = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 20, 0, 5, 7));
    return TdmPosting::GetBatchedSalesInvoiceData(GetConnection(), "t01-7", "300-C001", "P1", at, at, C(rounding),
                                                  C(discount), keys, 1);
  }

  std::int64_t Session = 0;
};

TEST_F(PostingDocumentsTest, InvoiceHeaderAndFixedLines) {
  const std::int64_t sale = AddSale(Session);
  AddLine(sale);
  TPostSalesInvoice invoice = Invoice({sale}, "-0.02", "5");
  EXPECT_EQ(invoice.docno, "T01-7-2");
  EXPECT_EQ(invoice.docdate, "2026-12-15");
  // Compares the time down to the milliseconds; the remaining 6 of the 29 characters are checked
  // by length alone.
  EXPECT_EQ(invoice.docref4.substr(0, 23), "2026-12-15T20:00:05.007");
  EXPECT_EQ(invoice.docref4.size(), 29u);
  EXPECT_EQ(invoice.code, "300-C001");
  EXPECT_EQ(invoice.description, "Cash Sales");
  EXPECT_EQ(invoice.agent, "P1");
  EXPECT_EQ(invoice.submissiontype, 18);
  ASSERT_EQ(invoice.sdsdocdetail.size(), 3u);
  EXPECT_EQ(invoice.sdsdocdetail[1].description, "Rounding");
  EXPECT_EQ(invoice.sdsdocdetail[1].itemcode, "RND");
  EXPECT_DOUBLE_EQ(invoice.sdsdocdetail[1].amount, -0.02);
  EXPECT_EQ(invoice.sdsdocdetail[2].description, "Bill Discount");
  EXPECT_EQ(invoice.sdsdocdetail[2].uom, "UNIT");
  // The discount goes in as a positive 5 and becomes a line of -5, while rounding keeps its sign.
  EXPECT_DOUBLE_EQ(invoice.sdsdocdetail[2].amount, -5);
  EXPECT_DOUBLE_EQ(invoice.sdsdocdetail[2].unitprice, -5);
  EXPECT_EQ(Invoice({sale}).sdsdocdetail.size(), 1u) << "no rounding or discount line for zero totals";
}

TEST_F(PostingDocumentsTest, LinesAreSummedByItemUnitPriceBatchAndTax) {
  const std::int64_t one = AddSale(Session);
  const std::int64_t two = AddSale(Session);
  // The first two lines agree in item, unit, price, batch and tax code and merge; the next two
  // differ in batch or tax code. The result follows sale one's rows and then sale two's, not the
  // order of these calls, so the B200 lines are at 1 and 2.
  AddLine(one, {.Qty = "1", .DiscAmt = "1", .Discounted = "9", .TaxId = "SV", .TaxAmt = "0.54"});
  AddLine(two, {.Qty = "2", .DiscAmt = "0.5", .Discounted = "19.5", .TaxId = "SV", .TaxAmt = "1.17"});
  AddLine(two, {.Discounted = "10", .BatchNo = "L2", .TaxId = "SV"});
  AddLine(two, {.Discounted = "10", .TaxId = "ZR"});
  AddLine(one, {.ItemCode = "B200", .Uom = "DOZ", .UomRate = "12", .Qty = "2", .UnitPrice = "24", .Discounted = "48",
                .SerialNumber = "A1, A2,,A3", .Description = "Teh"});
  AddLine(one, {.ItemCode = "B200", .Uom = "CTN", .UomRate = "0", .Qty = "2", .UnitPrice = "24", .Discounted = "48",
                .Description = "Teh"});
  AddLine(two, {.ItemCode = "Z999", .Uom = "EA", .Qty = "3", .UnitPrice = "1", .Discounted = "3", .Description = "Gone"});

  const TPostSalesInvoice invoice = Invoice({one, two});
  ASSERT_EQ(invoice.sdsdocdetail.size(), 6u);
  const TPostSalesItem& summed = invoice.sdsdocdetail[0];
  EXPECT_EQ(summed.itemcode, "A100");
  EXPECT_EQ(summed.location, "HQ");
  // Quantity 1 + 2, amount 9 + 19.5, discount 1 + 0.5, tax 0.54 + 1.17.
  EXPECT_EQ(summed.qty, C("3"));
  EXPECT_DOUBLE_EQ(summed.amount, 28.5);
  EXPECT_DOUBLE_EQ(*summed.disc, 1.5);
  EXPECT_DOUBLE_EQ(summed.taxamt, 1.71);
  EXPECT_EQ(summed.tax, "SV");

  struct TCase { const char* Name; std::size_t Line; const char* Code; const char* Uom; const char* Qty; double Price; };
  // DOZ has a rate of 12, so 2 x 12 = 24 PCS at 24 / 12 = 2. CTN has rate 0 and cannot be
  // converted: quantity and price stay and the unit becomes PCS. Z999 is not a known item, so its
  // code is blank and its unit is kept.
  const TCase cases[] = {
      {"unit missing: base unit by rate", 1, "B200", "PCS", "24", 2},
      {"unit missing, rate 0: as stored", 2, "B200", "PCS", "2", 24},
      {"other batch stays apart", 3, "A100", "PCS", "1", 10},
      {"other tax code stays apart", 4, "A100", "PCS", "1", 10},
      {"item missing: no code", 5, "", "EA", "3", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPostSalesItem& line = invoice.sdsdocdetail[c.Line];
    EXPECT_EQ(line.itemcode, c.Code);
    EXPECT_EQ(line.uom, c.Uom);
    EXPECT_EQ(line.qty, C(c.Qty));
    EXPECT_DOUBLE_EQ(line.unitprice, c.Price);
  }
  EXPECT_EQ(invoice.sdsdocdetail[3].batch, "L2");
  EXPECT_FALSE(invoice.sdsdocdetail[3].disc.has_value());
  EXPECT_EQ(invoice.sdsdocdetail[5].location, "");
  // "A1, A2,,A3" is split at the commas and trimmed, and the empty piece is skipped.
  ASSERT_EQ(invoice.sdsdocdetail[1].sdsserialnumber.size(), 3u);
  EXPECT_EQ(invoice.sdsdocdetail[1].sdsserialnumber[1].serialnumber, "A2");
  EXPECT_EQ(invoice.sdsdocdetail[1].sdsserialnumber[2].serialnumber, "A3");
}

TEST_F(PostingDocumentsTest, KnockoffsAreAllocatedGreedilyInOrder) {
  // Invoices come first, payments second; the result has a row per payment and a column per
  // invoice. Payment 120 covers 100 and then 20 of the next; payment 40 finds 30 left there, and
  // its last 10 stay unallocated.
  const auto allocation = TdmPosting::AllocateKnockoffs({C("100"), C("50")}, {C("120"), C("40")});
  ASSERT_EQ(allocation.size(), 2u);
  EXPECT_EQ(allocation[0], (std::vector<Currency>{C("100"), C("20")}));
  EXPECT_EQ(allocation[1], (std::vector<Currency>{C("0"), C("30")}));
  EXPECT_EQ(TdmPosting::AllocateKnockoffs({C("0"), C("5")}, {C("3")})[0], (std::vector<Currency>{C("0"), C("3")}));
  EXPECT_THROW(TdmPosting::AllocateKnockoffs({C("-1")}, {C("1")}), std::out_of_range);
  EXPECT_THROW(TdmPosting::AllocateKnockoffs({C("1")}, {C("-1")}), std::out_of_range);
}

TEST_F(PostingDocumentsTest, PaymentsPerCodeAndRateHaveNumbersOfTheirOwn) {
  const std::int64_t one = AddSale(Session, {.Amount = "100"});
  const std::int64_t two = AddSale(Session, {.Amount = "50"});
  const std::int64_t voided = AddSale(Session, {.Amount = "70", .Voided = true});
  AddPayment(one, "CASH", "1", "100", "100");
  AddPayment(two, "CARD", "1", "20", "20");
  AddPayment(two, "CARD", "4.5", "30", "30");
  AddPayment(voided, "CASH", "1", "70", "70");
  std::vector<TInvoiceBatch> batches(2);
  batches[0] = {.BatchIndex = 0, .InvoiceNo = "t01-7-1", .SaleKeys = {one}, .Amount = C("100")};
  // The voided sale is among the keys but not in the amount of 50. Its CASH 70 is left out, so the
  // CASH payment below is 100 and not 170.
  batches[1] = {.BatchIndex = 1, .InvoiceNo = "t01-7-2", .SaleKeys = {two, voided}, .Amount = C("50")};
  const TDateTimeOffset at = TDateTimeOffset::FromLocal(MakeDateTime(2026, 12, 15, 20));
  const std::vector<TCustomerPaymentDoc> payments = TdmPosting::GetCounterPaymentData(GetConnection(), "t01-7", at, batches);
  ASSERT_EQ(payments.size(), 3u);
  EXPECT_EQ(payments[0].docno, "T01-7/CARD");
  EXPECT_EQ(payments[0].paymentmethod, "Card");
  // The second rate of the same code gets a suffix, so the two CARD documents do not share a
  // number.
  EXPECT_EQ(payments[1].docno, "T01-7/CARD/2");
  EXPECT_DOUBLE_EQ(payments[1].currencyrate, 4.5);
  EXPECT_EQ(payments[2].docno, "T01-7/CASH");
  EXPECT_DOUBLE_EQ(payments[2].docamt, 100);
  EXPECT_EQ(payments[2].description, "Payment posted from Kassora");
  EXPECT_EQ(payments[2].docdate, "2026-12-15");
  // CARD 20 and CARD 30 come first and knock off invoice 1, CASH 100 takes the rest of 1 and all of 2.
  ASSERT_EQ(payments[0].sdsknockoff.size(), 1u);
  EXPECT_EQ(payments[0].sdsknockoff[0].docno, "T01-7-1");
  EXPECT_EQ(payments[0].sdsknockoff[0].doctype, "IV");
  ASSERT_EQ(payments[2].sdsknockoff.size(), 2u);
  EXPECT_DOUBLE_EQ(payments[2].sdsknockoff[0].koamt, 50);
  EXPECT_DOUBLE_EQ(payments[2].sdsknockoff[1].koamt, 50);
  // Without batches there are no payments, although the session has some on record.
  EXPECT_TRUE(TdmPosting::GetCounterPaymentData(GetConnection(), "t01-7", at, {}).empty());
}

TEST_F(PostingDocumentsTest, AttachmentsAreSchemaValidInvoicesOfEachSale) {
  const std::int64_t plain = AddSale(Session, {.Amount = "20", .TaxAmt = "1.20", .DocNo = "S01/0001"});
  const std::int64_t requested = AddSale(Session, {.DocNo = "S01-0002", .EivUuid = "0f8fad5b-d9cb-469f-a165-70867728950e"});
  AddLine(plain, {.Qty = "2", .Discounted = "20", .TaxId = "SV", .TaxAmt = "1.20"});
  AddLine(requested);
  // Supplies the rate and type code for the SV tax code on the first sale's line.
  Db.Exec("INSERT INTO " + TDBTable::TAX + " (CODE, TAXRATE, TAXTYPE, TYPECODE) VALUES ('SV', '6%', 1, '02')");
  const std::vector<TAttachment> attachments = TdmPosting::GetEInvoiceAttachments(GetConnection(), {plain, requested});
  ASSERT_EQ(attachments.size(), 2u);
  // The slash becomes an underscore in the URI, while the document keeps S01/0001, as the grep
  // below checks.
  EXPECT_EQ(attachments[0].uri, "blob://S01_0001.xml");
  EXPECT_EQ(attachments[1].uri, "blob://S01-0002.0f8fad5b-d9cb-469f-a165-70867728950e.xml");
  EXPECT_TRUE(TdmPosting::GetEInvoiceAttachments(GetConnection(), {}).empty());

  const std::string encoded = attachments[0].content;
  // The Base64 text is broken into lines of 76 characters with CRLF. The ASSERT guards substr,
  // which throws when it starts past the end.
  ASSERT_GT(encoded.size(), 76u);
  EXPECT_EQ(encoded.substr(76, 2), "\r\n");
  const fs::path folder = Folders.Temp().File("xml");
  fs::create_directories(folder);
  std::ofstream(folder / "doc.b64") << encoded;
  const fs::path schema = fs::path(KASSORA_SOURCE_DIR) / ".." / "shared/data/ubl-2.1/xsd/maindoc/UBL-Invoice-2.1.xsd";
  // The CRs are removed because base64 -d accepts newlines but not CRs. The && chain returns 0
  // when decoding, the document number and the schema check succeed. Just xmllint's errors are
  // redirected, so a missing number fails with no output.
  const std::string command = "tr -d '\\r' < '" + (folder / "doc.b64").string() + "' | base64 -d > '" + (folder / "doc.xml").string() +
                              "' && grep -q 'S01/0001' '" + (folder / "doc.xml").string() +
                              "' && xmllint --noout --nonet --schema '" + schema.string() + "' '" +
                              (folder / "doc.xml").string() + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
}

}  // namespace
