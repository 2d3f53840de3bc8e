#pragma once

// Value records and enumerations of a MyInvois e-invoice document (the Malaysian tax authority's
// profile of UBL 2.1). Amounts carry four decimals.

#include <Currency.h>

#include <string>

namespace MyInvois {

enum class TDocFormat { XML = 0, JSON = 1 };
enum class TDocType { Invoice = 0 };
enum class TDocVersion { V1_0 = 0, V1_1 = 1 };

// The scheme's tax types, in the order of its published code list.
enum class TTaxType {
  SalesTax = 0,
  ServiceTax = 1,
  TourismTax = 2,        // a fixed amount per unit
  HighValueGoodsTax = 3,
  LowValueGoodsSalesTax = 4,
  NotApplicable = 5,
  Exemption = 6          // the only type that carries an exemption reason
};

struct TMyInvoisDocVersionHelper {
  // "1.0", "1.1".
  static std::string ToString(TDocVersion version);
};

struct TTaxTypeHelper {
  // The scheme's code: "01" .. "06", "E".
  static std::string ToString(TTaxType type);
};

struct TCurrency {
  std::string Code;
  Currency Amount;

  operator Currency() const { return Amount; }
};

struct TTaxRate {
  Currency Percent;
  Currency FixedAmount;  // per unit; zero for a tax by percent
  TCurrency TaxAmount;
  Currency UnitCount;
};

struct TInvoiceLineTax {
  std::string TaxType;  // a TTaxTypeHelper text, or a type code taken as it stands
  TTaxRate Rate;
  TCurrency TaxableAmount;
  std::string ExemptionReason;
};

struct TTaxPerTaxType {
  TCurrency TaxableAmount;
  TCurrency TaxAmount;
  std::string ExemptionReason;
  std::string TaxType;
};

struct TID {
  std::string Scheme;  // "BRN", "NRIC", "PASSPORT", "ARMY"; may be empty
  std::string Number;
};

}  // namespace MyInvois
