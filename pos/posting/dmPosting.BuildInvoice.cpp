/*
 * Turns one sale, its item rows and the company profile into a MyInvois invoice document.
 * BuildInvoice fills the header and supplier first, then walks the detail rows once, filling a
 * document line from each and adding it to running totals and to a total per tax type; the
 * document totals are written last. TLineTaxes works out the taxes of the row the dataset stands
 * on and keeps the exemption reason that the per-type totals pick up afterwards. Several supplier
 * fields that are empty in the profile get fixed fillers such as "NA".
 */
#include "dmPosting.h"

#include <GeneralHelpers.h>
#include <MemDataSet.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace MyInvois;

namespace {

// Tax types whose lines are exempted; the back office keeps TAXTYPE as a bit set, and only these
// whole values mark an exempted line.
constexpr std::int64_t ExemptedTaxTypes[] = {0x40120014, 0x40120016, 0x40120017};

std::string Text(const TMemDataSet& data, std::string_view name) { return data.FieldByName(name).AsString(); }
Currency Amount(const TMemDataSet& data, std::string_view name) { return data.FieldByName(name).AsCurrency(); }

std::string Without(std::string text, char removed) {
  std::erase(text, removed);
  return text;
}

// The search resumes behind the text just put in, so a replacement that itself contains `from` is
// not replaced again. `from` must not be empty: an empty text is found at every position and the
// loop would not end.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// "SCHEME:NUMBER" splits at the first colon; a text without one is a number of no scheme.
TID IdentificationOf(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return {"", TrimText(text)};
  return {TrimText(text.substr(0, colon)), TrimText(text.substr(colon + 1))};
}

// Collects the street lines only. The postcode and whatever follows it are cut off, because
// SetSupplier passes postcode and city on in fields of their own. With postcode "43000", the line
// "Taman Jaya, 43000 Kajang" yields "Taman Jaya", and later columns are not looked at.
std::vector<std::string> AddressLinesOf(const TMemDataSet& supplier) {
  std::vector<std::string> lines;
  const auto offer = [&lines](const std::string& candidate) {
    std::string line = TrimText(candidate);
    if (line.empty()) return;
    // One trailing comma goes, as the lines are kept as separate entries. Trimming comes first, so
    // that a comma followed by blanks is still the last character.
    if (line.back() == ',') line.pop_back();
    lines.push_back(line);
  };
  offer(Text(supplier, "ADDRESS1"));
  const std::string postcode = TrimText(Text(supplier, "POSTCODE"));
  for (const char* column : {"ADDRESS2", "ADDRESS3", "ADDRESS4"}) {
    const std::string line = Text(supplier, column);
    // An empty postcode has to be ruled out here, since searching for an empty text succeeds at
    // position 0 and would drop the whole line.
    const std::size_t at = postcode.empty() ? std::string::npos : line.find(postcode);
    if (at != std::string::npos) {
      offer(line.substr(0, at));
      break;
    }
    offer(line);
  }
  if (lines.empty()) lines.push_back("NA");
  return lines;
}

void SetSupplier(TMyInvoisDoc_Supplier& supplier, const TMemDataSet& profile) {
  supplier.SetName(Text(profile, "COMPANYNAME"));
  supplier.SetTIN(Text(profile, "TIN"));
  supplier.SetIdentification(IdentificationOf(Text(profile, "SUPPLIERIDNO")));
  std::string sst;
  // Both registration numbers share one field, joined by a semicolon: "A1" and "B2" give "A1;B2",
  // and a single number stands without a separator.
  for (const char* column : {"SALESTAXNO", "SERVICETAXNO"}) {
    const std::string number = Text(profile, column);
    if (number.empty()) continue;
    sst += (sst.empty() ? "" : ";") + number;
  }
  supplier.SetSSTRegistration(sst.empty() ? "NA" : sst);
  const std::string tourism = Text(profile, "TOURISMNO");
  supplier.SetTourismTaxRegistration(tourism.empty() ? "NA" : tourism);
  // EMAIL and the SIC columns are optional in the profile dataset, so their presence is tested
  // before they are read. The other columns are read without a test and have to exist.
  if (profile.FieldIndex("EMAIL") >= 0) supplier.SetEmail(Text(profile, "EMAIL"));
  if (profile.FieldIndex("SIC") >= 0)
    supplier.SetIndustryClassification(Text(profile, "SIC"), Text(profile, "SICDESC"));
  else
    supplier.SetIndustryClassification("00000", "NA");
  const std::string city = Text(profile, "CITY");
  supplier.Address().SetCityName(city.empty() ? "NA" : city);
  supplier.Address().SetPostalZone(Text(profile, "POSTCODE"));
  const std::string phone = Text(profile, "PHONE1");
  supplier.SetTelephone(phone.empty() ? "00000000" : phone);
  supplier.Address().SetStateCode(Text(profile, "STATECODE"));
  supplier.Address().SetCountryCode(Text(profile, "CA3"));
  supplier.Address().SetLines(AddressLinesOf(profile));
}

// One detail row's taxes, and the exemption reason they carry (empty when none).
class TLineTaxes {
public:
  // Holds a reference to the dataset, not a copy of the row, so the dataset must stay on the same
  // record until Build has run.
  TLineTaxes(const TMemDataSet& row, const std::string& currency) : FRow(row), FCurrency(currency) {}

  // The form of the TAXRATE text selects the case: empty means no tax was charged, "6%" is a
  // percentage of the subtotal, and a plain number such as "10" is a fixed amount.
  std::vector<TInvoiceLineTax> Build() {
    const std::string rate = Text(FRow, "TAXRATE");
    if (rate.empty()) return Untaxed();
    if (rate.find('%') != std::string::npos) return {Tax(Text(FRow, "TYPECODE"), Currency::Parse(Without(rate, '%')), {}, Amount(FRow, "TAXAMT"), Currency(1), "")};
    return ByAmount(rate);
  }

  // Filled by Build, so it has to be read after it.
  const std::string& ExemptionReason() const { return FReason; }

private:
  // Puts one tax entry together, with both amounts in the document currency. Without an explicit
  // `taxable` the base is the row's SUBTOTAL; passing a zero Currency is therefore different from
  // passing nothing.
  TInvoiceLineTax Tax(std::string type, Currency percent, Currency fixed, Currency taxAmount, Currency units,
                      std::string reason, std::optional<Currency> taxable = std::nullopt) const {
    return {std::move(type),
            {percent, fixed, {FCurrency, taxAmount}, units},
            {FCurrency, taxable.value_or(Amount(FRow, "SUBTOTAL"))},
            std::move(reason)};
  }

  std::vector<TInvoiceLineTax> Untaxed() {
    const std::string typeCode = Text(FRow, "TYPECODE");
    const std::string exemption = TTaxTypeHelper::ToString(TTaxType::Exemption);
    if (typeCode == exemption) {
      // The reason is kept for exemption rows only, with its line ends reduced to a single line
      // feed and the tax code in front. TAXID "EX1" and reason "Export" give "EX1 Export".
      FReason = ReplaceAll(Text(FRow, "TAXEXEMPTIONREASON"), "\r\n", "\n");
      const std::string taxId = Text(FRow, "TAXID");
      if (!taxId.empty()) FReason = taxId + " " + FReason;
    }
    const std::int64_t taxType = FRow.FieldByName("TAXTYPE").AsLargeInt();
    // Such a row can yield two entries: the service tax that would have applied, at its rate but
    // with zero base and zero tax, and then the exemption with the amount exempted.
    if (std::find(std::begin(ExemptedTaxTypes), std::end(ExemptedTaxTypes), taxType) != std::end(ExemptedTaxTypes)) {
      std::vector<TInvoiceLineTax> taxes;
      Currency exemptedRate;
      // A rate that is empty or not a number leaves out the service tax entry; the exemption entry
      // is written regardless.
      if (Currency::TryParse(Without(Text(FRow, "EXEMPTED_TAXRATE"), '%'), exemptedRate))
        taxes.push_back(Tax(TTaxTypeHelper::ToString(TTaxType::ServiceTax), exemptedRate, {}, {}, Currency(1), "", Currency()));
      taxes.push_back(Tax(exemption, {}, {}, Amount(FRow, "EXEMPTED_TAXAMT"), Currency(1), FReason));
      return taxes;
    }
    // A row without a tax type still gets an entry, marked not applicable with zero tax, so that
    // Untaxed never returns an empty list.
    return {Tax(typeCode.empty() ? TTaxTypeHelper::ToString(TTaxType::NotApplicable) : typeCode, {}, {}, {},
                Currency(1), FReason, std::nullopt)};
  }

  // Tourism tax keeps its rate per unit and passes the quantity as the number of units. For other
  // types the rate is divided by the quantity: rate "10" on quantity 4 becomes 2.5.
  std::vector<TInvoiceLineTax> ByAmount(const std::string& rate) const {
    const Currency quantity = Amount(FRow, "QTY");
    Currency fixed;
    // A zero quantity would make the division below fail, and an unreadable rate leaves nothing to
    // report. Both give a line without tax entries.
    if (quantity.IsZero() || !Currency::TryParse(rate, fixed)) return {};
    const std::string typeCode = Text(FRow, "TYPECODE");
    if (typeCode == TTaxTypeHelper::ToString(TTaxType::TourismTax))
      return {Tax(typeCode, {}, fixed, Amount(FRow, "TAXAMT"), quantity, "")};
    return {Tax(typeCode, {}, fixed / quantity, Amount(FRow, "TAXAMT"), Currency(1), "")};
  }

  const TMemDataSet& FRow;
  const std::string& FCurrency;
  std::string FReason;
};

}  // namespace

// AMasterDS must stand on the sale and ASupplierDS on the profile row, as both are only read at
// their current record. ADetailDS is moved through to its end.
IMyInvoisDoc TdmPosting::BuildInvoice(const TMemDataSet& AMasterDS, TMemDataSet& ADetailDS, const TMemDataSet& ASupplierDS) {
  IMyInvoisDoc doc = TMyInvoisDocCatalog::New(TDocFormat::XML, TDocType::Invoice, TDocVersion::V1_1);
  doc->SetVersion(TMyInvoisDocVersionHelper::ToString(TDocVersion::V1_0));
  // The currency code is read at each call, so SetCurrencyCode below has to come before the first
  // amount is made.
  const auto money = [&doc](Currency amount) { return TCurrency{doc->CurrencyCode(), amount}; };

  doc->SetDocumentNumber(Text(AMasterDS, "DOCNO"));
  doc->SetIssueDateTime(AMasterDS.FieldByName("DOCDATE").AsDateTime());
  doc->SetCurrencyCode("MYR");
  const Currency billDiscount = Amount(AMasterDS, "DISCAMT");
  const Currency rounding = Amount(AMasterDS, "ROUNDING");
  if (!billDiscount.IsZero()) doc->SetInvoiceDiscount(money(billDiscount));
  if (!rounding.IsZero()) doc->SetRounding(money(rounding));
  SetSupplier(doc->Supplier(), ASupplierDS);

  Currency net, includingTax, tax, lineDiscounts;
  std::map<std::string, TTaxPerTaxType> perType;
  const std::string exemption = TTaxTypeHelper::ToString(TTaxType::Exemption);
  // Starts at the current record without going back to the first one, so a dataset that has
  // already been read to its end gives an invoice without lines.
  for (int n = 0; !ADetailDS.Eof(); ++n, ADetailDS.Next()) {
    TMyInvoisDoc_Line& line = doc->Line(n);
    const Currency subtotal = Amount(ADetailDS, "SUBTOTAL");
    const Currency taxAmount = Amount(ADetailDS, "TAXAMT");
    line.SetClassifications({Text(ADetailDS, "IRBM_CLASSIFICATION")});
    line.SetDescription(Text(ADetailDS, "ITEMDESC"));
    line.SetQuantity(Amount(ADetailDS, "QTY"));
    line.SetTariffCode(Text(ADetailDS, "TARIFF"));
    line.SetUnitPrice(money(Amount(ADetailDS, "UNITPRICE")));
    line.SetSubtotal(money(subtotal));
    TLineTaxes taxes(ADetailDS, doc->CurrencyCode());
    line.SetTaxes(taxes.Build());
    line.SetTaxAmount(money(taxAmount));

    const std::string typeCode = Text(ADetailDS, "TYPECODE");
    // The first row of a tax type creates its total and supplies the exemption reason; later rows
    // of that type add only their amounts. ExemptionReason is usable here because Build ran above.
    if (auto known = perType.find(typeCode); known != perType.end()) {
      known->second.TaxableAmount.Amount += subtotal;
      known->second.TaxAmount.Amount += taxAmount;
    } else {
      perType.emplace(typeCode, TTaxPerTaxType{money(subtotal), money(taxAmount),
                                               typeCode == exemption ? taxes.ExemptionReason() : "", typeCode});
    }
    const Currency discount = Amount(ADetailDS, "DISCAMT");
    // Only a positive discount is recorded. The sums below read it back from the line, so they
    // agree with what the document shows.
    if (discount > Currency()) line.SetDiscount(money(discount));
    // The subtotal is already net of the discount, so adding it back gives the gross amount: 90.00
    // with a discount of 10.00 is 100.00.
    line.SetAmountBeforeDiscount(money(subtotal + line.Discount()));

    net += subtotal;
    includingTax += subtotal + taxAmount;
    tax += taxAmount;
    lineDiscounts += line.Discount();
  }

  // The discount on the whole bill is not part of the item rows and is taken off here. Rows of
  // 100.00 net and 6.00 tax with a bill discount of 5.00 give 95.00 and 101.00.
  doc->SetTotalExcludingTax(money(net - billDiscount));
  doc->SetTotalIncludingTax(money(includingTax - billDiscount));
  // Taken from the sale's own header rather than from the summed rows, and the only total that
  // includes rounding: 100.00 - 5.00 + 0.02 + 6.00 = 101.02.
  doc->SetPayableAmount(money(Amount(AMasterDS, "AMOUNT") - billDiscount + rounding + Amount(AMasterDS, "TAXAMT")));
  doc->SetTotalNetAmount(money(net));
  doc->SetTotalDiscount(money(lineDiscounts + billDiscount));
  doc->SetTotalTax(money(tax));
  std::vector<TTaxPerTaxType> totals;
  // The map hands the totals out in order of type code, whatever the order of the rows.
  for (auto& [code, total] : perType) totals.push_back(std::move(total));
  doc->SetTaxTotals(std::move(totals));
  return doc;
}
