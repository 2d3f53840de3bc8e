/*
 * Turns a JSON document into the rules and cart units that the engine takes as input.
 * LoadPromotionCase and LoadPromotionFixture only build a path; LoadPromotionCaseFile opens and
 * parses the file and passes each rule to RuleOf, which uses the small readers above it. Optional
 * fields fall back to defaults, while a missing Kind, UnitId, ItemCode or UnitPrice throws, so a
 * broken case stops the test that loads it.
 */
#pragma once

// Reads the recorded promotion cases of the shared data folder (promotion-cases/*.json) and of the
// checkout tests' fixtures: cart units and rules under the field names of the promotion records.
// Money is a JSON integer in cents or a string with a decimal amount; percentages are in percent.

#include "Promotion.Types.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace promotest {

struct TPromotionCase {
  std::vector<TPromotion> Rules;
  std::vector<TPromotionCartUnit> Units;
};

namespace casefile {

using nlohmann::json;

// Raw currency counts ten-thousandths, hence the factor 100: 1250 cents become raw 125000, which
// is 12.50. An unquoted fraction would be cut to whole cents, so decimal amounts have to be
// strings.
inline Currency MoneyOf(const json& value) {
  if (value.is_string()) return Currency::Parse(value.get<std::string>());
  return Currency::FromRaw(value.get<std::int64_t>() * 100);
}

// Unlike money, an integer is taken as it stands: 15 means 15 percent. A fractional rate has to be
// a string such as "12.5", because get<int> would cut it.
inline Currency PercentOf(const json& value) {
  return value.is_string() ? Currency::Parse(value.get<std::string>()) : Currency(value.get<int>());
}

// A missing field gives an empty list, but one that is present and not an array of strings throws.
inline std::vector<std::string> TextsOf(const json& object, const char* name) {
  return object.contains(name) ? object.at(name).get<std::vector<std::string>>() : std::vector<std::string>{};
}

inline std::vector<TPromotionRequirement> RequirementsOf(const json& rule, const char* name) {
  std::vector<TPromotionRequirement> list;
  if (!rule.contains(name)) return list;
  for (const json& r : rule.at(name)) {
    // The values are matched to the record by position, so their order has to follow the fields of
    // TPromotionRequirement.
    list.push_back({r.value("ItemCode", ""), r.value("CategoryCode", ""), r.value("Uom", ""), r.value("Qty", 0)});
  }
  return list;
}

// The names must match exactly, including case. An unknown one throws, so that a typing error
// can't run as some other kind of rule.
inline TPromotionKind KindOf(const std::string& text) {
  if (text == "pkItemDiscount") return TPromotionKind::pkItemDiscount;
  if (text == "pkBuyXGetY") return TPromotionKind::pkBuyXGetY;
  if (text == "pkMixAndMatch") return TPromotionKind::pkMixAndMatch;
  if (text == "pkOrderFixedOff") return TPromotionKind::pkOrderFixedOff;
  throw std::runtime_error("unknown promotion kind " + text);
}

inline TPromotion RuleOf(const json& r) {
  TPromotion rule;
  // The type of the default decides the type that is read, so a plain 0 would read the key as an
  // int and could cut a large one.
  rule.RuleKey = r.value("RuleKey", std::int64_t(0));
  rule.RuleDetailKey = r.value("RuleDetailKey", std::int64_t(0));
  rule.GroupCode = r.value("GroupCode", "");
  rule.Priority = r.value("Priority", 0);
  rule.Kind = KindOf(r.at("Kind").get<std::string>());
  rule.ProductCodes = TextsOf(r, "ProductCodes");
  rule.BuyProductCodes = TextsOf(r, "BuyProductCodes");
  rule.RewardProductCodes = TextsOf(r, "RewardProductCodes");
  rule.BuyQty = r.value("BuyQty", 0);
  rule.GetQty = r.value("GetQty", 0);
  rule.BuyRequirements = RequirementsOf(r, "BuyRequirements");
  rule.RewardRequirements = RequirementsOf(r, "RewardRequirements");
  rule.EligibleRequirements = RequirementsOf(r, "EligibleRequirements");
  rule.MNMAllowsSameItem = r.value("MNMAllowsSameItem", false);
  rule.BXDXRequiresSameItemCode = r.value("BXDXRequiresSameItemCode", false);
  rule.MixMatchQty = r.value("MixMatchQty", 0);
  // Amounts are set only when present, which leaves the record's own defaults in place for the
  // others.
  if (r.contains("DiscountAmount")) rule.DiscountAmount = MoneyOf(r.at("DiscountAmount"));
  if (r.contains("DiscountPercent")) rule.DiscountPercent = PercentOf(r.at("DiscountPercent"));
  if (r.contains("RewardDiscountAmount")) rule.RewardDiscountAmount = MoneyOf(r.at("RewardDiscountAmount"));
  if (r.contains("RewardDiscountPercent")) rule.RewardDiscountPercent = PercentOf(r.at("RewardDiscountPercent"));
  // The flag follows the presence of the field and not its value, so a bundle price of 0 still
  // counts as a price.
  if (r.contains("BundlePrice")) {
    rule.BundlePrice = MoneyOf(r.at("BundlePrice"));
    rule.HasBundlePrice = true;
  }
  if (r.contains("MinOrderAmount")) rule.MinOrderAmount = MoneyOf(r.at("MinOrderAmount"));
  if (r.contains("MaxDiscountAmount")) rule.MaxDiscountAmount = MoneyOf(r.at("MaxDiscountAmount"));
  return rule;
}

}  // namespace casefile

// A promotion case of that form at `path`.
inline TPromotionCase LoadPromotionCaseFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  // Without this check a wrong path would show up as a JSON parse error that does not name the
  // file.
  if (!in) throw std::runtime_error("cannot open " + path.string());
  const nlohmann::json document = nlohmann::json::parse(in);
  TPromotionCase result;
  for (const auto& r : document.at("rules")) result.Rules.push_back(casefile::RuleOf(r));
  for (const auto& u : document.at("units")) {
    result.Units.push_back({u.at("UnitId").get<std::string>(), u.at("ItemCode").get<std::string>(),
                            casefile::TextsOf(u, "Categories"), u.value("Uom", ""), casefile::MoneyOf(u.at("UnitPrice"))});
  }
  return result;
}

// The environment variable is read at run time and wins over the macro of the same name fixed at
// build time. A variable that is set but empty still counts as set.
inline std::filesystem::path SourceDirectory() {
  const char* root = std::getenv("KASSORA_SOURCE_DIR");
  return root ? root : KASSORA_SOURCE_DIR;
}

// The file `name` of the promotion cases beside the source tree.
inline TPromotionCase LoadPromotionCase(const std::string& name) {
  return LoadPromotionCaseFile(SourceDirectory() / ".." / "shared" / "data" / "promotion-cases" / name);
}

// The file `name` of the checkout tests' own fixtures.
inline TPromotionCase LoadPromotionFixture(const std::string& name) {
  return LoadPromotionCaseFile(SourceDirectory() / "pos" / "checkout" / "tests" / "fixtures" / name);
}

}  // namespace promotest
