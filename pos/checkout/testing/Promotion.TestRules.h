/*
 * Builds requirements, rules and cart units from short literals, and sums, lists or checks the
 * candidates of a result. Each rule builder sets one Kind and the fields that go with it, leaving
 * the rest at TPromotion's defaults. ItemAmountRule and BundleRule start from a percentage rule
 * with the percentage at zero and add their own value. Money text goes through Currency::Parse.
 */
#pragma once

// Small builders for promotion rules and cart units shared by the promotion tests.

#include "Promotion.Types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace promotest {

inline Currency Money(const char* text) { return Currency::Parse(text); }

// The default quantity of zero suits eligibility lists, where the brute-force oracle does not read
// it. Buy and reward requirements need a positive one, or the oracle gives the rule no options.
inline TPromotionRequirement Item(const std::string& code, int qty = 0, const std::string& uom = "") {
  return TPromotionRequirement{code, "", uom, qty};
}
inline TPromotionRequirement Cat(const std::string& code, int qty = 0) { return TPromotionRequirement{"", code, "", qty}; }

inline TPromotion ItemRule(std::int64_t key, std::vector<TPromotionRequirement> eligible, const char* percent,
                           int priority = 0) {
  TPromotion r;
  r.RuleKey = key;
  r.GroupCode = "ID" + std::to_string(key);
  r.Kind = TPromotionKind::pkItemDiscount;
  r.EligibleRequirements = std::move(eligible);
  r.DiscountPercent = Money(percent);
  r.Priority = priority;
  return r;
}

inline TPromotion ItemAmountRule(std::int64_t key, std::vector<TPromotionRequirement> eligible, const char* amount,
                                 int priority = 0) {
  // The percentage has to be zero, because the oracle prefers any percentage above zero to the
  // amount.
  TPromotion r = ItemRule(key, std::move(eligible), "0", priority);
  r.DiscountAmount = Money(amount);
  return r;
}

inline TPromotion SetRule(std::int64_t key, std::vector<TPromotionRequirement> eligible, int qty, const char* percent,
                          bool sameItem = true, int priority = 0) {
  TPromotion r;
  r.RuleKey = key;
  r.GroupCode = "MNM" + std::to_string(key);
  r.Kind = TPromotionKind::pkMixAndMatch;
  r.EligibleRequirements = std::move(eligible);
  // The exact size of one set; the eligible list says only which units may join it.
  r.MixMatchQty = qty;
  r.MNMAllowsSameItem = sameItem;
  r.DiscountPercent = Money(percent);
  r.Priority = priority;
  return r;
}

inline TPromotion BundleRule(std::int64_t key, std::vector<TPromotionRequirement> eligible, int qty, const char* price) {
  TPromotion r = SetRule(key, std::move(eligible), qty, "0");
  r.BundlePrice = Money(price);
  // The flag tells a bundle price from an unset one, so a price of zero still counts as a bundle
  // price.
  r.HasBundlePrice = true;
  return r;
}

inline TPromotion BuyGetRule(std::int64_t key, std::vector<TPromotionRequirement> buys,
                             std::vector<TPromotionRequirement> rewards, const char* rewardPercent,
                             bool sameItem = false, std::int64_t detailKey = 0) {
  TPromotion r;
  r.RuleKey = key;
  r.RuleDetailKey = detailKey;
  r.GroupCode = "BXDX" + std::to_string(key);
  r.Kind = TPromotionKind::pkBuyXGetY;
  r.BuyRequirements = std::move(buys);
  r.RewardRequirements = std::move(rewards);
  r.RewardDiscountPercent = Money(rewardPercent);
  // When set, all units of one application must share item code and unit of measure, the rewarded
  // ones as well as the paid ones.
  r.BXDXRequiresSameItemCode = sameItem;
  return r;
}

// This rule uses up no units and the oracle ignores it in the rule list, so a comparison with
// BruteForceBestSaving has to pass the bill discount as its orderDiscount.
inline TPromotion MinSpendRule(std::int64_t key, const char* minimum, const char* percent, const char* amount = "0",
                               const char* cap = "0", int priority = 0) {
  TPromotion r;
  r.RuleKey = key;
  r.GroupCode = "MS" + std::to_string(key);
  r.Kind = TPromotionKind::pkOrderFixedOff;
  r.MinOrderAmount = Money(minimum);
  r.DiscountPercent = Money(percent);
  r.DiscountAmount = Money(amount);
  r.MaxDiscountAmount = Money(cap);
  r.Priority = priority;
  return r;
}

inline TPromotionCartUnit Unit(const std::string& id, const std::string& item, const char* price,
                               std::vector<std::string> categories = {}, const std::string& uom = "UNIT") {
  return TPromotionCartUnit{id, item, std::move(categories), uom, Money(price)};
}

// Units "u000", "u001", ... of one item.
inline void AddUnits(std::vector<TPromotionCartUnit>& units, int count, const std::string& item, const char* price,
                     std::vector<std::string> categories = {}) {
  for (int i = 0; i < count; ++i) {
    char id[16];
    // Numbering continues from the units already in the list, so calls for different items do not
    // repeat an id: after three units the next is u003.
    std::snprintf(id, sizeof id, "u%03d", int(units.size()));
    units.push_back(Unit(id, item, price, categories));
  }
}

// The chair rules: a set of any three chairs at 80 % off (same item allowed), 10 % off BLACK, GREY
// and WHITE, and buy one get one free of the same chair for each colour.
inline std::vector<TPromotion> ChairRules() {
  // LED can complete a set of three but has no discount of its own and no free-chair rule, so it
  // is worth something only inside a set.
  const std::vector<TPromotionRequirement> chairs{Item("BLACK"), Item("GREY"), Item("WHITE"), Item("LED")};
  std::vector<TPromotion> rules{SetRule(1, chairs, 3, "80"),
                                ItemRule(2, {Item("BLACK"), Item("GREY"), Item("WHITE")}, "10")};
  const char* colours[] = {"BLACK", "GREY", "WHITE"};
  for (int i = 0; i < 3; ++i) {
    // The keys run 12, 13 and 14. Both sides name the same item, which makes the oracle treat each
    // colour as a pool and reward its cheapest free units.
    rules.push_back(BuyGetRule(12 + i, {Item(colours[i], 1)}, {Item(colours[i], 1)}, "100", true));
  }
  return rules;
}

inline Currency TotalSaving(const std::vector<TPromotionCandidate>& result) {
  Currency total;
  for (const TPromotionCandidate& c : result) total += c.DiscountAmount;
  return total;
}

// Each application's id and saving, in the order given: two results are the same plan when these are.
inline std::vector<std::string> IdsOf(const std::vector<TPromotionCandidate>& candidates) {
  // Order is kept and not sorted away, so the same applications in a different order compare as
  // different.
  std::vector<std::string> ids;
  for (const TPromotionCandidate& candidate : candidates) ids.push_back(candidate.Id + " " + candidate.DiscountAmount.ToString());
  return ids;
}

// Every unit at most once, every application saving more than zero and at most its units' price.
inline void ExpectValidAllocation(const std::vector<TPromotionCandidate>& result, const std::vector<TPromotionCartUnit>& units) {
  std::set<std::string> seen;
  for (const TPromotionCandidate& c : result) {
    EXPECT_GT(c.DiscountAmount, Currency()) << c.Id;
    Currency price;
    for (const std::string& id : c.UsedUnitIds) {
      // The set spans all candidates, so an id fails whether it repeats within one application or
      // across two.
      EXPECT_TRUE(seen.insert(id).second) << id << " used twice";
      const auto unit = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.UnitId == id; });
      // On an unknown id this returns from the helper before the iterator is dereferenced; the
      // calling test itself continues.
      ASSERT_NE(unit, units.end()) << id;
      price += unit->UnitPrice;
    }
    EXPECT_LE(c.DiscountAmount, price) << c.Id;
  }
}

}  // namespace promotest
