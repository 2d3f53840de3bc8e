/*
 * Writes an invoice held in memory as UBL XML. XML() builds a new node tree on each call, filling
 * the header, supplier, buyer, discount, taxes, totals and lines through the helpers above it,
 * then sorts the tree and saves it as text. Amounts are written as the caller set them; nothing
 * here adds up lines or checks that totals agree. Optional values leave out their element when
 * unset, whereas a value set to zero is still written.
 */
#include "MyInvois.Doc.h"

#include <IsoConvert.h>
#include <UBLDoc.h>
#include <UBL_Invoice_2_1.h>

#include <chrono>
#include <stdexcept>

namespace MyInvois {

namespace {

using namespace UBL_Invoice_2_1;
namespace cac = UBL_CommonAggregateComponents_2_1;

// Amounts and quantities go out as exact decimal text, never through binary floating point.
template <class TNode>
void SetAmount(const TNode& node, const TCurrency& amount) {
  node->SetText(amount.Amount.ToString());
  node->Set_CurrencyID(amount.Code);
}

template <class TNode>
void SetNumber(const TNode& node, Currency value) {
  node->SetText(value.ToString());
}

void AddPartyId(const cac::IXMLPartyType& party, const std::string& scheme, const std::string& number) {
  // Each call appends another identification, so the order of calls is the order of the ids. An
  // empty number is still written; an empty scheme only drops the scheme attribute.
  auto id = party->Get_PartyIdentification()->Add()->Get_ID();
  id->Set_Value(number);
  if (!scheme.empty()) id->Set_SchemeID(scheme);
}

void SetTaxScheme(const cac::IXMLTaxCategoryType& category, const std::string& taxType) {
  category->Get_ID()->Set_Value(taxType);
  auto scheme = category->Get_TaxScheme()->Get_ID();
  scheme->Set_Value("OTH");
  scheme->Set_SchemeID("UN/ECE 5153");
  scheme->Set_SchemeAgencyID("6");
}

void SetCountry(const cac::IXMLAddressType& address, const std::string& code) {
  auto country = address->Get_Country()->Get_IdentificationCode();
  country->Set_Value(code);
  country->Set_ListID("ISO3166-1");
  country->Set_ListAgencyID("6");
}

void WriteSupplier(const IXMLInvoiceType& invoice, const TMyInvoisDoc_Supplier& supplier) {
  auto party = invoice->Get_AccountingSupplierParty()->Get_Party();
  auto industry = party->Get_IndustryClassificationCode();
  industry->Set_Value(supplier.IndustryCode);
  industry->Set_Name(supplier.IndustryDescription);
  AddPartyId(party, "TIN", supplier.TIN);
  AddPartyId(party, supplier.Identification.Scheme, supplier.Identification.Number);
  AddPartyId(party, "SST", supplier.SSTRegistration);
  AddPartyId(party, "TTX", supplier.TourismTaxRegistration);
  const TMyInvoisDoc_Address& from = supplier.Address();
  auto address = party->Get_PostalAddress();
  address->Get_CityName()->Set_Value(from.CityName);
  address->Get_PostalZone()->Set_Value(from.PostalZone);
  address->Get_CountrySubentityCode()->Set_Value(from.StateCode);
  // One AddressLine element per entry, and none when the list is empty.
  for (const std::string& line : from.Lines) address->Get_AddressLine()->Add()->Get_Line()->Set_Value(line);
  SetCountry(address, from.CountryCode);
  party->Get_PartyLegalEntity()->Add()->Get_RegistrationName()->Set_Value(supplier.Name);
  auto contact = party->Get_Contact();
  contact->Get_Telephone()->Set_Value(supplier.Telephone);
  if (supplier.Email) contact->Get_ElectronicMail()->Set_Value(*supplier.Email);
}

// The scheme's general public buyer, as its consolidated samples write it.
void WriteGeneralPublicBuyer(const IXMLInvoiceType& invoice) {
  auto party = invoice->Get_AccountingCustomerParty()->Get_Party();
  AddPartyId(party, "TIN", "EI00000000010");
  for (const char* scheme : {"BRN", "SST", "TTX"}) AddPartyId(party, scheme, "NA");
  auto address = party->Get_PostalAddress();
  address->Get_CityName()->Set_Value("NA");
  address->Get_PostalZone()->Set_Value("");
  address->Get_CountrySubentityCode()->Set_Value("17");  // "not applicable" in the state code list
  address->Get_AddressLine()->Add()->Get_Line()->Set_Value("NA");
  SetCountry(address, "MYS");
  party->Get_PartyLegalEntity()->Add()->Get_RegistrationName()->Set_Value("Consolidated Buyers");
  auto contact = party->Get_Contact();
  contact->Get_Telephone()->Set_Value("NA");
  contact->Get_ElectronicMail()->Set_Value("NA");
}

template <class TAllowances>
void AddDiscount(const TAllowances& allowances, const TCurrency& amount, const char* reason) {
  auto allowance = allowances->Add();
  // False marks the entry as an allowance, which lowers the amount; true would make it a charge.
  allowance->Get_ChargeIndicator()->Set_Value(false);
  allowance->Get_AllowanceChargeReason()->Add()->Set_Value(reason);
  SetAmount(allowance->Get_Amount(), amount);
}

void WriteLineTax(const cac::IXMLTaxTotalType& total, const TInvoiceLineTax& tax) {
  auto subtotal = total->Get_TaxSubtotal()->Add();
  SetAmount(subtotal->Get_TaxableAmount(), tax.TaxableAmount);
  SetAmount(subtotal->Get_TaxAmount(), tax.Rate.TaxAmount);
  // A tax is stated either as a percentage or as an amount per unit, and a non-zero FixedAmount
  // decides for the latter. With UnitCount 5 and FixedAmount 2, the base unit measure is 5, the
  // per-unit amount is 2 and no Percent is written. With both rates zero, Percent 0 goes out.
  if (tax.Rate.FixedAmount.IsZero()) {
    SetNumber(subtotal->Get_Percent(), tax.Rate.Percent);
  } else {
    auto unit = subtotal->Get_BaseUnitMeasure();
    SetNumber(unit, tax.Rate.UnitCount);
    unit->Set_UnitCode("C62");
    // FixedAmount is a bare number, so it borrows the currency code of the tax amount.
    SetAmount(subtotal->Get_PerUnitAmount(), {tax.Rate.TaxAmount.Code, tax.Rate.FixedAmount});
  }
  auto category = subtotal->Get_TaxCategory();
  // Asks for the ID before any exemption reason is added; its value comes from SetTaxScheme below.
  category->Get_ID();
  if (!tax.ExemptionReason.empty()) category->Get_TaxExemptionReason()->Add()->Set_Value(tax.ExemptionReason);
  SetTaxScheme(category, tax.TaxType);
}

void WriteLine(const IXMLInvoiceType& invoice, const TMyInvoisDoc_Line& from, int number) {
  auto line = invoice->Get_InvoiceLine()->Add();
  line->Get_ID()->Set_Value(std::to_string(number));
  auto quantity = line->Get_InvoicedQuantity();
  SetNumber(quantity, from.Quantity);
  quantity->Set_UnitCode("C62");
  SetAmount(line->Get_LineExtensionAmount(), from.Subtotal);
  // Tests whether a discount was set, not its size. Discount() could not tell the two apart, as it
  // returns zero for an unset one.
  if (from.DiscountSet()) AddDiscount(line->Get_AllowanceCharge(), *from.DiscountSet(), "Discount");
  auto total = line->Get_TaxTotal()->Add();
  SetAmount(total->Get_TaxAmount(), from.TaxAmount);
  for (const TInvoiceLineTax& tax : from.Taxes) WriteLineTax(total, tax);
  auto item = line->Get_Item();
  item->Get_Description()->Add()->Set_Value(from.Description);
  // The tariff code and the classes share one repeated element and differ by list id. A line with
  // two classifications gets three entries, the PTC one first.
  auto tariff = item->Get_CommodityClassification()->Add()->Get_ItemClassificationCode();
  tariff->Set_Value(from.TariffCode);
  tariff->Set_ListID("PTC");
  for (const std::string& classification : from.Classifications) {
    auto code = item->Get_CommodityClassification()->Add()->Get_ItemClassificationCode();
    code->Set_Value(classification);
    code->Set_ListID("CLASS");
  }
  // Three amounts of the line must not be mixed up: the price of one unit here, the amount before
  // discount in the price extension, and Subtotal in the line extension above.
  SetAmount(line->Get_Price()->Get_PriceAmount(), from.UnitPrice);
  SetAmount(line->Get_ItemPriceExtension()->Get_Amount(), from.AmountBeforeDiscount);
}

}  // namespace

// The version is kept as text, so SetVersion can later replace it with a value outside the enum;
// XML() writes whichever text is current.
TMyInvoisDoc::TMyInvoisDoc(TDocFormat format, TDocType type, TDocVersion version)
    : Format(format), Type(type), Version(TMyInvoisDocVersionHelper::ToString(version)) {}

TMyInvoisDoc_Line& TMyInvoisDoc::Line(int index) {
  if (index < 0) throw std::out_of_range("Invoice line index " + std::to_string(index) + " out of range.");
  if (std::size_t(index) >= FLines.size()) FLines.resize(std::size_t(index) + 1);
  return FLines[std::size_t(index)];
}

std::string TMyInvoisDoc::XML() const {
  auto invoice = NewInvoice(DataBinding::dboAutoCreateNodes);
  invoice->Get_ID()->Set_Value(DocumentNumber);
  // Date and time both come from this one UTC instant, so they cannot disagree about the day. At
  // UTC+8, 07:30 on 2 March is written as 1 March, 23:30:00Z.
  const TUtcTime issued = LocalToUtc(IssueDateTime);
  const auto day = std::chrono::floor<std::chrono::days>(issued);
  invoice->Get_IssueDate()->Set_Value(TDate(day));
  // Fractions of a second are cut off, not rounded, so 23:59:59.9 stays within its day. The Z is
  // added by hand to mark the text as UTC.
  invoice->Get_IssueTime()->SetText(
      TimeToIsoStr(std::chrono::floor<std::chrono::seconds>(issued - day)) + "Z");
  auto typeCode = invoice->Get_InvoiceTypeCode();
  typeCode->Set_Value("01");
  typeCode->Set_ListVersionID(Version);
  invoice->Get_DocumentCurrencyCode()->Set_Value(FCurrencyCode);
  invoice->Get_TaxCurrencyCode()->Set_Value(FCurrencyCode);
  WriteSupplier(invoice, FSupplier);
  WriteGeneralPublicBuyer(invoice);
  if (InvoiceDiscount) AddDiscount(invoice->Get_AllowanceCharge(), *InvoiceDiscount, "Bill discount");

  auto taxTotal = invoice->Get_TaxTotal()->Add();
  SetAmount(taxTotal->Get_TaxAmount(), TotalTax);
  // One subtotal per entry of TaxTotals. Unlike the line taxes, these carry no percentage or
  // per-unit rate.
  for (const TTaxPerTaxType& perType : TaxTotals) {
    auto subtotal = taxTotal->Get_TaxSubtotal()->Add();
    SetAmount(subtotal->Get_TaxableAmount(), perType.TaxableAmount);
    SetAmount(subtotal->Get_TaxAmount(), perType.TaxAmount);
    auto category = subtotal->Get_TaxCategory();
    category->Get_ID();
    if (!perType.ExemptionReason.empty()) category->Get_TaxExemptionReason()->Add()->Set_Value(perType.ExemptionReason);
    SetTaxScheme(category, perType.TaxType);
  }

  auto totals = invoice->Get_LegalMonetaryTotal();
  SetAmount(totals->Get_LineExtensionAmount(), TotalNetAmount);
  SetAmount(totals->Get_TaxExclusiveAmount(), TotalExcludingTax);
  SetAmount(totals->Get_TaxInclusiveAmount(), TotalIncludingTax);
  SetAmount(totals->Get_AllowanceTotalAmount(), TotalDiscount);
  if (Rounding) SetAmount(totals->Get_PayableRoundingAmount(), *Rounding);
  SetAmount(totals->Get_PayableAmount(), PayableAmount);

  // Line ids in the XML start at 1, while Line() counts from 0.
  for (std::size_t i = 0; i < FLines.size(); ++i) WriteLine(invoice, FLines[i], int(i) + 1);
  // Must come after the last element is added and before saving: the helpers add elements in the
  // order convenient to them, and the schema prescribes a fixed one.
  TUBLDoc::Sort(invoice);
  return invoice->GetXMLDoc()->SaveToString();
}

IMyInvoisDoc TMyInvoisDocCatalog::New(TDocFormat format, TDocType type, TDocVersion version) {
  // XML() reads neither Format nor Type and writes type code 01 regardless, so this check is what
  // stops another kind of document from going out as an invoice. The constructor does not repeat
  // it, and the version is not checked here.
  if (format != TDocFormat::XML || type != TDocType::Invoice)
    throw std::invalid_argument("Only the XML form of a MyInvois invoice can be written.");
  return std::make_shared<TMyInvoisDoc>(format, type, version);
}

}  // namespace MyInvois
