/*
 * Builds the documents that a posting run sends to the back office. GetBatchedSalesInvoiceData
 * merges the items of a batch of sales into one invoice and attaches an e-invoice for each
 * numbered sale, for which GetEInvoiceAttachments loads the rows through GetInvoiceLines and
 * passes them to BuildInvoice. GetCounterPaymentData sums the payments of all batches of a counter
 * and uses AllocateKnockoffs to spread them over the invoices. Payments refer to invoices by
 * number, so each batch must already carry its InvoiceNo and Amount.
 */
#include "dmPosting.h"
#include "MimeBase64.h"
#include "PostingService.h"
#include "ReportDataCopy.h"

#include <AsciiText.h>
#include <DBTable.h>
#include <DbConnection.h>
#include <DbQuery.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>

#include <cstdio>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace {

// The first ten characters of the ISO text are the date, "2026-12-15", taken in the moment's own
// local time.
std::string DateText(TDateTimeOffset moment) { return ToIsoText(moment.Local()).substr(0, 10); }

// ISO 8601 local time with milliseconds and the offset: "2026-12-15T10:30:00.000+08:00".
std::string LocalIsoText(TDateTimeOffset moment) {
  std::string text = ToIsoText(moment.Local());
  // Index 10 is the separator right behind the ten characters of the date.
  text[10] = 'T';
  return text + OffsetText(moment.Offset);
}

std::string Replaced(std::string text, char from, char to) {
  for (char& ch : text)
    if (ch == from) ch = to;
  return text;
}

// One invoice line being summed.
struct TAggregatedItem {
  // The fields from here to TaxId identify the line and are set once, from the first row that has
  // them.
  std::string ItemCode, Description, UOM;
  double UnitPrice = 0;
  std::string BatchNo, TaxId;
  // Sums over all rows that share the key.
  Currency Qty, DiscAmt, Amount, TaxAmt;
  std::vector<std::string> SerialNumbers;
};

// Rows merge when all six parts agree. The tabs keep neighbouring parts apart, so "AB" and "C" do
// not read like "A" and "BC". The price is compared at six decimals, which lets prices merge that
// differ only by the inexactness of a division, such as 10 / 3.
std::string AggregationKey(const std::string& code, const std::string& description, const std::string& uom,
                           double price, const std::string& batch, const std::string& taxId) {
  char priceText[64];
  std::snprintf(priceText, sizeof priceText, "%.6f", price);
  return code + '\t' + description + '\t' + uom + '\t' + priceText + '\t' + batch + '\t' + taxId;
}

// Appends to what is already in `numbers`, so the serial numbers of merged rows accumulate. Blank
// pieces are dropped: "A1, A2,,A3" adds A1, A2 and A3.
void AddSerialNumbers(const std::string& text, std::vector<std::string>& numbers) {
  std::size_t start = 0;
  // The start may equal the length after a trailing comma; substr accepts that position and
  // returns an empty piece, which is skipped.
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string piece = TrimText(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) numbers.push_back(piece);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

}  // namespace

// `rounding` and `billDiscount` are amounts for the whole batch and become lines of their own,
// since the item rows do not contain them.
TPostSalesInvoice TdmPosting::GetBatchedSalesInvoiceData(TDbConnection& connection, const std::string& counterNo,
                                                         const std::string& customerCode, const std::string& promoterCode,
                                                         TDateTimeOffset docDate, TDateTimeOffset postDate,
                                                         Currency rounding, Currency billDiscount,
                                                         const std::vector<std::int64_t>& keys, int batchIndex) {
  TPostSalesInvoice invoice;
  // The batch index counts from 0 and the number from 1: counter "c01" with index 0 gives "C01-1".
  // The same counter and index always give the same number.
  invoice.docno = UpperAsciiText(counterNo + "-" + std::to_string(batchIndex + 1));
  // The document is dated by the posting, while the date and time of `docDate` travel in the
  // reference field below.
  invoice.docdate = DateText(postDate);
  invoice.docref4 = LocalIsoText(docDate);
  invoice.code = customerCode;
  invoice.description = TAppSession::CashSaleDescription;
  invoice.agent = promoterCode;
  invoice.submissiontype = 18;
  invoice.updatecount = 0;
  invoice.attachments = GetEInvoiceAttachments(connection, keys);

  TDbQuery lines(connection);
  // The three subselects return null when the back office tables have no match, and that null is
  // how the loop below learns that an item or unit is unknown. FIRST 1 keeps each of them to a
  // single value. The sort order makes the invoice lines come out in the order of sale and row.
  lines.SetSQL(
      "SELECT SI.ITEMCODE, SI.ITEMDESC, SI.UOM, SI.UOMRATE, SI.QTY, SI.UNITPRICE, SI.DISCAMT, SI.DISCOUNTEDPRICE, "
      "SI.BATCHNO, SI.SERIALNUMBER, SI.TAXID, SI.TAXAMT, "
      "(SELECT FIRST 1 I.CODE FROM " + TDBTable::ST_ITEM + " I WHERE I.CODE = SI.ITEMCODE) AS ST_ITEM_CODE, "
      "(SELECT FIRST 1 U.UOM FROM " + TDBTable::ST_ITEM_UOM + " U WHERE U.CODE = SI.ITEMCODE AND U.UOM = SI.UOM) "
      "AS ST_UOM_CODE, "
      "(SELECT FIRST 1 B.UOM FROM " + TDBTable::ST_ITEM_UOM + " B WHERE B.CODE = SI.ITEMCODE AND B.ISBASE) "
      "AS BASE_UOM FROM " + TDBTable::SALES_ITEMS + " SI JOIN " + TDBTable::SALES +
      " S ON S.AUTOKEY = SI.SALESID WHERE SI.SALESID IN (" + BuildINClause(keys) +
      ") AND S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL ORDER BY SI.SALESID, SI.DTLKEY");
  lines.Open();

  // The vector keeps the lines in order of first appearance. The map stores positions rather than
  // pointers, because growing the vector may move its elements.
  std::vector<TAggregatedItem> items;
  std::map<std::string, std::size_t> byKey;
  for (; !lines.Eof(); lines.Next()) {
    const bool itemKnown = !lines.FieldByName("ST_ITEM_CODE").IsNull();
    const bool uomKnown = !lines.FieldByName("ST_UOM_CODE").IsNull();
    std::string code = lines.FieldByName("ITEMCODE").AsString();
    std::string uom = lines.FieldByName("UOM").AsString();
    Currency qty = lines.FieldByName("QTY").AsCurrency();
    double price = lines.FieldByName("UNITPRICE").AsDouble();
    // An item unknown to the back office is posted without a code, as a line that has only its
    // description; quantity, unit and price stay as sold.
    if (!itemKnown) {
      code.clear();
    } else if (!uomKnown) {
      // Posted in the item's base unit; a stored rate of zero or less means the units are alike.
      Currency rate = lines.FieldByName("UOMRATE").AsCurrency();
      if (rate <= Currency()) rate = Currency::FromInt64(1);
      uom = lines.FieldByName("BASE_UOM").AsString();
      // Quantity goes up and price goes down by the same rate: 2 cartons at 24.00 with rate 12
      // become 24 pieces at 2.00. The key is built afterwards, so this row merges with pieces sold
      // singly at 2.00.
      qty = RoundTo4Decimals(qty.ToDouble() * rate.ToDouble());
      price = price / rate.ToDouble();
    }
    const std::string description = lines.FieldByName("ITEMDESC").AsString();
    const std::string batch = lines.FieldByName("BATCHNO").AsString();
    const std::string taxId = lines.FieldByName("TAXID").AsString();
    const std::string key = AggregationKey(code, description, uom, price, batch, taxId);
    // The position stored for a new key is the one the next element will take, so the element has
    // to be added before anything else grows the vector.
    auto [found, added] = byKey.try_emplace(key, items.size());
    if (added) {
      TAggregatedItem& item = items.emplace_back();
      item.ItemCode = code;
      item.Description = description;
      item.UOM = uom;
      item.UnitPrice = price;
      item.BatchNo = batch;
      item.TaxId = taxId;
    }
    TAggregatedItem& item = items[found->second];
    item.Qty += qty;
    item.DiscAmt += lines.FieldByName("DISCAMT").AsCurrency();
    // Line amounts are summed from the stored discounted prices and not recomputed from quantity
    // and unit price, so converting the unit cannot shift them.
    item.Amount += lines.FieldByName("DISCOUNTEDPRICE").AsCurrency();
    item.TaxAmt += lines.FieldByName("TAXAMT").AsCurrency();
    AddSerialNumbers(lines.FieldByName("SERIALNUMBER").AsString(), item.SerialNumbers);
  }

  for (const TAggregatedItem& item : items) {
    TPostSalesItem line;
    line.itemcode = item.ItemCode;
    // A line without an item code gets no location either.
    line.location = item.ItemCode.empty() ? std::string() : TAppSession::Location;
    line.description = item.Description;
    line.uom = item.UOM;
    line.qty = item.Qty;
    line.unitprice = item.UnitPrice;
    line.amount = item.Amount.ToDouble();
    line.tax = item.TaxId;
    line.taxamt = item.TaxAmt.ToDouble();
    // The discount field stays unset when the sum is zero.
    if (!item.DiscAmt.IsZero()) line.disc = item.DiscAmt.ToDouble();
    line.batch = item.BatchNo;
    for (const std::string& number : item.SerialNumbers) line.sdsserialnumber.push_back({number});
    invoice.sdsdocdetail.push_back(std::move(line));
  }
  // Adds a line of quantity 1 whose unit price equals its amount, with no location, tax or batch.
  const auto addFixedLine = [&invoice](const std::string& code, const std::string& uom, const char* description,
                                       Currency amount) {
    TPostSalesItem line;
    line.itemcode = code;
    line.uom = uom;
    line.description = description;
    line.qty = Currency::FromInt64(1);
    line.unitprice = line.amount = amount.ToDouble();
    invoice.sdsdocdetail.push_back(std::move(line));
  };
  if (!rounding.IsZero()) addFixedLine(TAppSession::RoundingItem.code, TAppSession::RoundingItem.uom, "Rounding", rounding);
  // The discount is passed as a positive amount and negated here, so 5.00 becomes a line of -5.00
  // that lowers the invoice total.
  if (!billDiscount.IsZero())
    addFixedLine(TAppSession::DiscountItem.code, TAppSession::DiscountItem.uom, "Bill Discount", -billDiscount);
  return invoice;
}

std::vector<TCustomerPaymentDoc> TdmPosting::GetCounterPaymentData(TDbConnection& connection, const std::string& counterNo,
                                                                   TDateTimeOffset postDate,
                                                                   const std::vector<TInvoiceBatch>& batches) {
  // Keys of all batches go into one query, since payments are summed over the whole counter.
  // invoiceAmounts keeps the order of `batches`; the allocation below depends on equal positions.
  std::vector<std::int64_t> keys;
  std::vector<Currency> invoiceAmounts;
  for (const TInvoiceBatch& batch : batches) {
    keys.insert(keys.end(), batch.SaleKeys.begin(), batch.SaleKeys.end());
    invoiceAmounts.push_back(batch.Amount);
  }
  if (keys.empty()) return {};

  TDbQuery rows(connection);
  // One row per payment code, method and rate. The left join keeps payments whose code has no
  // entry in the method table. The sort order also fixes which rate counts as the first, so that a
  // rerun gives each payment the same number.
  rows.SetSQL("SELECT SP.PMCODE, PM.SPMMETHOD, SP.RATE, SUM(SP.AMOUNT) AS AMT, SUM(SP.KNOCKOFF) AS KO FROM " +
              TDBTable::SALES_PAYMENT + " SP JOIN " + TDBTable::SALES + " S ON SP.SALESID = S.AUTOKEY LEFT JOIN " +
              TDBTable::POS_PMMETHOD + " PM ON PM.CODE = SP.PMCODE WHERE SP.SALESID IN (" + BuildINClause(keys) +
              ") AND S.\"TYPE\" = :STYPE AND S.VOIDAT IS NULL GROUP BY SP.PMCODE, PM.SPMMETHOD, SP.RATE "
              "ORDER BY SP.PMCODE, SP.RATE");
  rows.ParamByName("STYPE").SetString("SL");
  rows.Open();

  std::vector<TCustomerPaymentDoc> payments;
  std::vector<Currency> knockoffs;
  std::map<std::string, int> ratesOfCode;
  for (; !rows.Eof(); rows.Next()) {
    TCustomerPaymentDoc payment;
    payment.pmtype = rows.FieldByName("PMCODE").AsString();
    payment.paymentmethod = rows.FieldByName("SPMMETHOD").AsString();
    payment.docdate = DateText(postDate);
    payment.description = "Payment posted from Kassora";
    // The document amount is the sum of AMOUNT; what may be set against invoices is the separate
    // sum of KNOCKOFF, collected below at the same position.
    payment.docamt = rows.FieldByName("AMT").AsCurrency().ToDouble();
    payment.currencyrate = rows.FieldByName("RATE").AsDouble();
    // A second rate of one payment code needs a number of its own, or the back office would refuse
    // it as a duplicate and a rerun would take it for posted.
    const int rateNo = ++ratesOfCode[UpperAsciiText(payment.pmtype)];
    // For counter "C01", the first CASH rate gives "C01/CASH" and the second "C01/CASH/2". Rates
    // are counted by the upper-case code because the number is upper case too; "cash" and "CASH"
    // would otherwise collide.
    payment.docno = UpperAsciiText(counterNo + "/" + payment.pmtype + (rateNo > 1 ? "/" + std::to_string(rateNo) : ""));
    payments.push_back(std::move(payment));
    knockoffs.push_back(rows.FieldByName("KO").AsCurrency());
  }

  const std::vector<std::vector<Currency>> allocation = AllocateKnockoffs(invoiceAmounts, knockoffs);
  for (std::size_t p = 0; p < payments.size(); ++p)
    for (std::size_t j = 0; j < batches.size(); ++j)
      if (allocation[p][j] > Currency())
        payments[p].sdsknockoff.push_back({UpperAsciiText(batches[j].InvoiceNo), "IV", allocation[p][j].ToDouble(), true});
  return payments;
}

// Fills the invoices in order, each payment continuing where the last one stopped. Invoices of 100
// and 50 with payments of 120 and 40 give the rows {100, 20} and {0, 30}; the last 10 finds no
// open invoice and stays unallocated. The result has one row per payment, and no row sums to more
// than its payment.
std::vector<std::vector<Currency>> TdmPosting::AllocateKnockoffs(const std::vector<Currency>& invoiceAmounts,
                                                                 const std::vector<Currency>& paymentAmounts) {
  // Negative amounts are refused before any allocation, since the loop below only ever takes from
  // open amounts.
  for (const Currency amount : invoiceAmounts)
    if (amount < Currency()) throw std::out_of_range("Invoice amounts must not be negative");
  for (const Currency amount : paymentAmounts)
    if (amount < Currency()) throw std::out_of_range("Payment amounts must not be negative");
  std::vector<Currency> open = invoiceAmounts;
  std::vector<std::vector<Currency>> allocation;
  // Shared by all payments and never moved back: invoices before it are fully covered.
  std::size_t cursor = 0;
  for (const Currency payment : paymentAmounts) {
    std::vector<Currency> row(invoiceAmounts.size());
    Currency left = payment;
    while (left > Currency() && cursor < open.size()) {
      // Steps over an invoice just filled as well as one that was zero from the start.
      if (open[cursor].IsZero()) {
        ++cursor;
        continue;
      }
      // Has to be a copy, as both values it is chosen from are reduced by it in the next lines.
      const Currency part = std::min(open[cursor], left);
      row[cursor] += part;
      open[cursor] -= part;
      left -= part;
    }
    allocation.push_back(std::move(row));
  }
  return allocation;
}

// Rows of one sale that agree in item, price and tax details are merged into one, with quantity,
// discount, tax and subtotal summed. The column names are the ones BuildInvoice reads, so an alias
// changed here must change there. The left join keeps rows whose tax code is empty or unknown.
void TdmPosting::GetInvoiceLines(TDbConnection& connection, std::int64_t salesId, TMemDataSet& lines) {
  TDbQuery query(connection);
  query.SetSQL("SELECT SI.ITEMCODE, SI.ITEMDESC, SUM(SI.QTY) AS QTY, SI.UNITPRICE, SUM(SI.DISCAMT) AS DISCAMT, "
               "SUM(SI.TAXAMT) AS TAXAMT, SI.TAXRATE, SI.TAXID, SUM(SI.DISCOUNTEDPRICE) AS SUBTOTAL, "
               "SI.IRBM_CLASSIFICATION, SI.TARIFF, SI.EXEMPTED_TAXRATE, SI.EXEMPTED_TAXAMT, SI.TAXEXEMPTIONREASON, "
               "T.TAXTYPE, T.TYPECODE FROM " + TDBTable::SALES_ITEMS + " SI LEFT JOIN " + TDBTable::TAX +
               " T ON T.CODE = SI.TAXID WHERE SI.SALESID = :SalesID GROUP BY SI.ITEMCODE, SI.ITEMDESC, SI.UNITPRICE, "
               "SI.TAXRATE, SI.TAXID, SI.IRBM_CLASSIFICATION, SI.TARIFF, SI.EXEMPTED_TAXRATE, SI.EXEMPTED_TAXAMT, "
               "SI.TAXEXEMPTIONREASON, T.TAXTYPE, T.TAXRATE, T.TYPECODE, T.DESCRIPTION");
  query.ParamByName("SalesID").SetInt64(salesId);
  CopyQueryToDataSet(query, lines, TMomentValues::Local);
}

std::vector<TAttachment> TdmPosting::GetEInvoiceAttachments(TDbConnection& connection,
                                                            const std::vector<std::int64_t>& keys) {
  if (keys.empty()) return {};
  TDbQuery company(connection);
  company.SetSQL("SELECT COMPANYNAME, TIN, SUPPLIERIDNO, TOURISMNO, SIC, SICDESC, EMAIL, PHONE1, SALESTAXNO, "
                 "SERVICETAXNO, ADDRESS1, ADDRESS2, ADDRESS3, ADDRESS4, POSTCODE, CITY, STATECODE, CA3 FROM " +
                 TDBTable::SY_PROFILE);
  // The company profile is loaded once and serves every sale of the batch.
  TMemDataSet supplier;
  CopyQueryToDataSet(company, supplier, TMomentValues::Local);

  TDbQuery sales(connection);
  sales.SetSQL("SELECT S.AUTOKEY AS SALESID, S.DOCNO, S.DOCDATETIME AS DOCDATE, S.AMOUNT, S.DISCAMT, S.ROUNDING, "
               "S.TAXAMT, S.EIVREQUEST_UUID FROM " + TDBTable::SALES + " S WHERE S.AUTOKEY IN (" +
               BuildINClause(keys) + ") AND S.\"TYPE\" = 'SL' AND S.VOIDAT IS NULL AND S.DOCNO IS NOT NULL "
               "AND TRIM(S.DOCNO) <> '' ORDER BY S.AUTOKEY");
  TMemDataSet master;
  CopyQueryToDataSet(sales, master, TMomentValues::Local);

  std::vector<TAttachment> attachments;
  // BuildInvoice reads the sale at the current record of `master`, so each pass handles exactly
  // one sale. The detail set is new in each pass and holds only that sale's rows.
  for (master.First(); !master.Eof(); master.Next()) {
    std::string name = master.FieldByName("DOCNO").AsString();
    const std::string uuid = master.FieldByName("EIVREQUEST_UUID").AsString();
    if (!uuid.empty()) name += "." + uuid;
    TMemDataSet detail;
    GetInvoiceLines(connection, master.FieldByName("SALESID").AsLargeInt(), detail);
    const MyInvois::IMyInvoisDoc doc = BuildInvoice(master, detail, supplier);
    attachments.push_back({"blob://" + Replaced(name, '/', '_') + ".xml", MimeBase64(doc->XML())});
  }
  return attachments;
}
