#pragma once

// A MyInvois invoice of a sale: the seller, the goods and the totals, written as UBL 2.1 XML
// shaped like the scheme's version 1.0 samples. The buyer is the scheme's general public
// ("Consolidated Buyers"), since a till's sale names no buyer.

#include "MyInvois.Values.h"

#include <DateTime.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MyInvois {

class TMyInvoisDoc_Address {
public:
  void SetCityName(std::string value) { CityName = std::move(value); }
  void SetPostalZone(std::string value) { PostalZone = std::move(value); }
  void SetStateCode(std::string value) { StateCode = std::move(value); }
  void SetCountryCode(std::string value) { CountryCode = std::move(value); }  // ISO 3166-1 alpha-3
  void SetLines(std::vector<std::string> value) { Lines = std::move(value); }

  std::string CityName, PostalZone, StateCode, CountryCode;
  std::vector<std::string> Lines;
};

class TMyInvoisDoc_Supplier {
public:
  void SetName(std::string value) { Name = std::move(value); }
  void SetTIN(std::string value) { TIN = std::move(value); }
  void SetIdentification(TID value) { Identification = std::move(value); }
  void SetSSTRegistration(std::string value) { SSTRegistration = std::move(value); }
  void SetTourismTaxRegistration(std::string value) { TourismTaxRegistration = std::move(value); }
  void SetEmail(std::string value) { Email = std::move(value); }
  void SetIndustryClassification(std::string code, std::string description) {
    IndustryCode = std::move(code);
    IndustryDescription = std::move(description);
  }
  void SetTelephone(std::string value) { Telephone = std::move(value); }
  TMyInvoisDoc_Address& Address() { return FAddress; }
  const TMyInvoisDoc_Address& Address() const { return FAddress; }

  std::string Name, TIN, SSTRegistration, TourismTaxRegistration, IndustryCode, IndustryDescription, Telephone;
  std::optional<std::string> Email;
  TID Identification;

private:
  TMyInvoisDoc_Address FAddress;
};

class TMyInvoisDoc_Line {
public:
  void SetClassifications(std::vector<std::string> value) { Classifications = std::move(value); }
  void SetDescription(std::string value) { Description = std::move(value); }
  void SetQuantity(Currency value) { Quantity = value; }
  void SetTariffCode(std::string value) { TariffCode = std::move(value); }
  void SetUnitPrice(TCurrency value) { UnitPrice = std::move(value); }
  void SetSubtotal(TCurrency value) { Subtotal = std::move(value); }
  void SetTaxes(std::vector<TInvoiceLineTax> value) { Taxes = std::move(value); }
  void SetTaxAmount(TCurrency value) { TaxAmount = std::move(value); }
  void SetDiscount(TCurrency value) { FDiscount = std::move(value); }
  void SetAmountBeforeDiscount(TCurrency value) { AmountBeforeDiscount = std::move(value); }
  // Zero when no discount was set.
  Currency Discount() const { return FDiscount ? FDiscount->Amount : Currency(); }
  const std::optional<TCurrency>& DiscountSet() const { return FDiscount; }

  std::vector<std::string> Classifications;
  std::string Description, TariffCode;
  Currency Quantity;
  TCurrency UnitPrice, Subtotal, TaxAmount, AmountBeforeDiscount;
  std::vector<TInvoiceLineTax> Taxes;

private:
  std::optional<TCurrency> FDiscount;
};

class TMyInvoisDoc {
public:
  TMyInvoisDoc(TDocFormat format, TDocType type, TDocVersion version);

  void SetVersion(std::string value) { Version = std::move(value); }
  void SetDocumentNumber(std::string value) { DocumentNumber = std::move(value); }
  // A wall-clock time of the computer's zone; written in UTC.
  void SetIssueDateTime(TDateTime value) { IssueDateTime = value; }
  void SetCurrencyCode(std::string value) { FCurrencyCode = std::move(value); }
  const std::string& CurrencyCode() const { return FCurrencyCode; }
  void SetInvoiceDiscount(TCurrency value) { InvoiceDiscount = std::move(value); }
  void SetRounding(TCurrency value) { Rounding = std::move(value); }

  TMyInvoisDoc_Supplier& Supplier() { return FSupplier; }
  const TMyInvoisDoc_Supplier& Supplier() const { return FSupplier; }
  // The line at a zero-based position; lines up to it are added as needed.
  TMyInvoisDoc_Line& Line(int index);
  const std::vector<TMyInvoisDoc_Line>& Lines() const { return FLines; }

  void SetTotalExcludingTax(TCurrency value) { TotalExcludingTax = std::move(value); }
  void SetTotalIncludingTax(TCurrency value) { TotalIncludingTax = std::move(value); }
  void SetPayableAmount(TCurrency value) { PayableAmount = std::move(value); }
  void SetTotalNetAmount(TCurrency value) { TotalNetAmount = std::move(value); }
  void SetTotalDiscount(TCurrency value) { TotalDiscount = std::move(value); }
  void SetTotalTax(TCurrency value) { TotalTax = std::move(value); }
  void SetTaxTotals(std::vector<TTaxPerTaxType> value) { TaxTotals = std::move(value); }

  // The document as UBL 2.1 XML in schema order, UTF-8, with an XML declaration.
  std::string XML() const;

  TDocFormat Format;
  TDocType Type;
  std::string Version;
  std::string DocumentNumber;
  TDateTime IssueDateTime{};
  std::optional<TCurrency> InvoiceDiscount, Rounding;
  TCurrency TotalExcludingTax, TotalIncludingTax, PayableAmount, TotalNetAmount, TotalDiscount, TotalTax;
  std::vector<TTaxPerTaxType> TaxTotals;

private:
  std::string FCurrencyCode;
  TMyInvoisDoc_Supplier FSupplier;
  std::vector<TMyInvoisDoc_Line> FLines;
};

using IMyInvoisDoc = std::shared_ptr<TMyInvoisDoc>;

struct TMyInvoisDocCatalog {
  // Only the XML form of an invoice is written; any other format or type raises.
  static IMyInvoisDoc New(TDocFormat format, TDocType type, TDocVersion version);
};

}  // namespace MyInvois
