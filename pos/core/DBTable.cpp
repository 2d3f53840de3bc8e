/*
 * Keeps the table names that SQL statements use in static strings and rewrites them together
 * through one list of pointers. Tables() pairs each base name with its versioned flag and the
 * address of its string; Initialize and Clear walk that list. StampOf is the one test for a
 * stamped suffix, and SplitSuffix, StoredName, PackageName and Initialize all rest on it. Since
 * the strings are shared by the whole program, Initialize has to run again before a different
 * table set is used.
 */
#include "DBTable.h"

#include "AppConfig.h"
#include "Currency.h"

#include <algorithm>
#include <cctype>
#include <utility>

// The list is built on the first call and then stays fixed. Its pointers refer to static members,
// so a write through Current changes the name every reader of that member sees.
const std::vector<TDBTable::TTableInfo>& TDBTable::Tables() {
  static const std::vector<TTableInfo> tables = {
      {"SY_PROFILE", true, &SY_PROFILE},
      {"TAX", true, &TAX},
      {"AGENT", true, &AGENT},
      {"SY_USER", true, &SY_USER},
      {"SY_USER_RIGHT", true, &SY_USER_RIGHT},
      {"SY_REGISTRY", true, &SY_REGISTRY},
      {"CURRENCY", true, &CURRENCY},
      {"POS_PMMETHOD", true, &POS_PMMETHOD},
      {"PM_METHOD_BINDS", false, &PM_METHOD_BINDS},
      {"AR_CUSTOMER", true, &AR_CUSTOMER},
      {"POS_TERMINAL", true, &POS_TERMINAL},
      {"ST_ITEM", true, &ST_ITEM},
      {"ST_GROUP", true, &ST_GROUP},
      {"ST_CATEGORY", true, &ST_CATEGORY},
      {"ST_BATCH", true, &ST_BATCH},
      {"ST_LOCATION", true, &ST_LOCATION},
      {"ST_ITEM_CATEGORY", true, &ST_ITEM_CATEGORY},
      {"ST_ITEM_UOM", true, &ST_ITEM_UOM},
      {"ST_ITEM_BARCODE", true, &ST_ITEM_BARCODE},
      {"ST_PRICETAG", true, &ST_PRICETAG},
      {"ST_ITEM_PRICE", true, &ST_ITEM_PRICE},
      {"ST_ITEM_TPL", true, &ST_ITEM_TPL},
      {"ST_ITEM_TPLDTL", true, &ST_ITEM_TPLDTL},
      {"ST_ITEM_BATCH", true, &ST_ITEM_BATCH},
      {"ST_TR_SN", true, &ST_TR_SN},
      {"POS_REGISTRY", false, &POS_REGISTRY},
      {"POS_SETTINGS", true, &POS_SETTINGS},
      {"POS_BUTTONS", false, &POS_BUTTONS},
      {"POS_REPORT", false, &POS_REPORT},
      {"POS_DOCNO", false, &POS_DOCNO},
      {"POS_DOCNO_DTL", false, &POS_DOCNO_DTL},
      {"POS_PROMO_BXDX", true, &POS_PROMO_BXDX},
      {"POS_PROMO_BXDX_DTL", true, &POS_PROMO_BXDX_DTL},
      {"POS_PROMO_ITEMBASED", true, &POS_PROMO_ITEMBASED},
      {"POS_PROMO_MINSPEND", true, &POS_PROMO_MINSPEND},
      {"POS_PROMO_MNM", true, &POS_PROMO_MNM},
      {"POS_PROMO_MNM_DTL", true, &POS_PROMO_MNM_DTL},
      {"POS_PROMOTION", true, &POS_PROMOTION},
      {"POS_PROMO_LOCATION", true, &POS_PROMO_LOCATION},
      {"POS_PROMO_PRICETAG", true, &POS_PROMO_PRICETAG},
      {"POS_PROMO_SCHEDULE", true, &POS_PROMO_SCHEDULE},
      {"SALES", false, &SALES},
      {"HOLD_BILL", false, &HOLD_BILL},
      {"SALES_PAYMENT", false, &SALES_PAYMENT},
      {"SALES_ITEMS", false, &SALES_ITEMS},
      {"CTR_LOG", false, &CTR_LOG},
      {"CTR_LOG_PAYMENT", false, &CTR_LOG_PAYMENT},
      {"CASH_FLOW", false, &CASH_FLOW},
  };
  return tables;
}

namespace {

constexpr std::size_t SuffixLength = 15;  // "_" and 14 digits

// A name split into its stem and its suffix ("" when it has none).
std::pair<std::string_view, std::string_view> SplitSuffix(std::string_view name) {
  // Both parts are views into the caller's text and must not outlive it. "TAX_20260101000000" has
  // 18 characters, so it splits at 3 into "TAX" and "_20260101000000".
  if (TDBTable::StampOf(name).empty()) return {name, {}};
  return {name.substr(0, name.size() - SuffixLength), name.substr(name.size() - SuffixLength)};
}

}  // namespace

// Only the form is tested, not the calendar: "99999999999999" passes. The lambda takes unsigned
// char because isdigit is undefined for negative values.
bool TDBTable::IsTimestamp(std::string_view text) {
  return text.size() == 14 && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string TDBTable::StampOf(std::string_view tableName) {
  // The length test must come first, as the unsigned subtraction would wrap on a shorter name. A
  // text of exactly 15 characters passes with an empty stem, which lets Initialize check a bare
  // suffix here.
  if (tableName.size() < SuffixLength || tableName[tableName.size() - SuffixLength] != '_') return "";
  const std::string_view stamp = tableName.substr(tableName.size() - SuffixLength + 1);
  return IsTimestamp(stamp) ? std::string(stamp) : std::string();
}

std::string TDBTable::StoredBaseName(std::string_view baseName) {
  // ShortNames is constexpr, so this lookup already works while the header's static names are
  // being initialized.
  for (const TShortName& name : ShortNames)
    if (name.BaseName == baseName) return std::string(name.StoredBase);
  return std::string(baseName);
}

std::string TDBTable::StoredName(std::string_view packageName) {
  const auto [stem, suffix] = SplitSuffix(packageName);
  return StoredBaseName(stem) + std::string(suffix);
}

std::string TDBTable::PackageName(std::string_view storedName) {
  const auto [stem, suffix] = SplitSuffix(storedName);
  // The whole stem must match, so "POS_PROMO_MNM" is not taken for the short name
  // "POS_PROMO_MNM_D".
  for (const TShortName& name : ShortNames)
    if (name.StoredBase == stem) return std::string(name.BaseName) + std::string(suffix);
  return std::string(storedName);
}

void TDBTable::Initialize(std::string_view timestamp) {
  // The names end up in SQL text, so only a well-formed suffix is ever appended.
  const bool valid = timestamp.size() == SuffixLength && !StampOf(timestamp).empty();
  const std::string suffix = valid ? std::string(timestamp) : std::string();
  for (const TTableInfo& table : Tables())
    *table.Current = table.Versioned ? StoredBaseName(table.BaseName) + suffix : std::string(table.BaseName);
}

// Takes the bare digits, whereas Initialize expects them with the leading "_". The check precedes
// the write, so a rejected text leaves the stored setting as it was.
void TDBTable::StoreTimestamp(const std::string& timestamp) {
  if (!timestamp.empty() && !IsTimestamp(timestamp))
    throw EConvertError("'" + timestamp + "' is not a table time stamp");
  WriteConfig("Database", "DBTable_Timestamp", timestamp);
}

// Names become empty, not their base names; Initialize can fill them again because the list itself
// stays.
void TDBTable::Clear() {
  for (const TTableInfo& table : Tables()) table.Current->clear();
}
