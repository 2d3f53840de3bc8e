/*
 * Translates stored codes and field keys into display texts through constant tables, and back from
 * caption to key. Codes are positions in their table, while export fields are found by a linear
 * search that the caller points at one of the three field tables.
 */
#include "NameTables.h"

namespace {

template <size_t N>
std::string Entry(const std::array<std::string_view, N>& table, int index) {
  // The sign is tested before the cast, since a negative index would turn into a huge size_t.
  // Payment type 4 is past the last entry and gives the empty text.
  return index >= 0 && size_t(index) < N ? std::string(table[size_t(index)]) : std::string{};
}

// The position is the stored code, so reordering or inserting entries would rename existing data.
constexpr std::array<std::string_view, 4> PaymentTypeNames = {"Cash", "Card", "E-Wallet (Scan)", "E-Wallet (Duitnow)"};
constexpr std::array<std::string_view, 4> PaymentProviderNames = {"Not applicable", "Fiuu", "Gkash", "Adaptis"};
constexpr std::array<std::string_view, 2> RoundingNames = {"No Rounding", "5 Cent Rounding"};
// Runs parallel to RoundingNames: code 1 is "5 Cent Rounding" there and "0.05" here.
constexpr std::array<std::string_view, 2> RoundingUnits = {"0.01", "0.05"};

}  // namespace

std::string GetPaymentTypeName(int index) { return Entry(PaymentTypeNames, index); }
std::string GetRoundingName(int index) { return Entry(RoundingNames, index); }
std::string GetPaymentProviderName(int index) { return Entry(PaymentProviderNames, index); }
std::string GetRoundingUnit(int index) { return Entry(RoundingUnits, index); }

const std::array<TExportFieldDef, 15>& ScaleFields() {
  static const std::array<TExportFieldDef, 15> fields = {{
      {"HOTKEY", "Hotkey"}, {"LFCODE", "LF Code"}, {"PLUNAME", "PLU Name"}, {"CODE", "Code"},
      {"BARCODETYPE", "Barcode Type"}, {"UNITPRICE", "Unit Price"}, {"UNITWEIGHT", "Unit Weight"},
      {"TARE", "Tare"}, {"DEPARTMENT", "Department"}, {"SHELFTIME", "Shelf Time"},
      {"TOLERANCE", "Tolerance (%)"}, {"LABEL", "Label"}, {"PKGTYPE", "Package Type"},
      {"MESSAGE1", "Message 1"}, {"MESSAGE2", "Message 2"},
  }};
  return fields;
}

// The key DEPARTMENT is captioned "Prefix" here but "Department" in ScaleFields, so a caption must
// be looked up in the table it came from.
const std::array<TExportFieldDef, 8>& ItemFields() {
  static const std::array<TExportFieldDef, 8> fields = {{
      {"HOTKEY", "Hot Key"}, {"ITEMCODE", "Item Code"}, {"ITEMNAME", "Item Name"}, {"UNITPRICE", "Unit Price"},
      {"UOM", "UOM"}, {"REMARK1", "Remark 1"}, {"REMARK2", "Remark 2"}, {"DEPARTMENT", "Prefix"},
  }};
  return fields;
}

// Caption holds a key of ItemFields here, not a display text. LFCODE leads to ITEMCODE, which
// needs a second lookup in ItemFields to become "Item Code". Scale fields without a default, such
// as TARE, have no entry.
const std::array<TExportFieldDef, 8>& DefaultFieldMapping() {
  static const std::array<TExportFieldDef, 8> mapping = {{
      {"HOTKEY", "HOTKEY"}, {"LFCODE", "ITEMCODE"}, {"PLUNAME", "ITEMNAME"}, {"UNITPRICE", "UNITPRICE"},
      {"UNITWEIGHT", "UOM"}, {"MESSAGE1", "REMARK1"}, {"MESSAGE2", "REMARK2"}, {"DEPARTMENT", "DEPARTMENT"},
  }};
  return mapping;
}

std::string GetExportFieldCaption(std::span<const TExportFieldDef> table, std::string_view key,
                                  std::string_view defaultText) {
  for (const TExportFieldDef& entry : table)
    if (entry.Key == key) return entry.Caption;
  return std::string(defaultText);
}

std::string GetExportFieldKey(std::span<const TExportFieldDef> table, std::string_view caption,
                              std::string_view defaultText) {
  for (const TExportFieldDef& entry : table)
    if (entry.Caption == caption) return entry.Key;
  return std::string(defaultText);
}
