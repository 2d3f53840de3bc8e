/*
 * Builds random promotion carts for a benchmark, drawing every choice from the caller's generator.
 * Each maker first settles which goods are on sale, then adds runs of identical units until the
 * requested count is reached, summing their prices as it goes. It then draws rules whose
 * conditions name those goods or their categories, and may finish with order tiers scaled to the
 * summed price. The draws share one generator in sequence, so adding, removing or reordering one
 * changes everything drawn after it, including later carts.
 */
#include "Promotion.BenchCarts.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

struct TCatalogueItem {
  std::string Code;
  std::vector<std::string> Categories;
  Currency Price;
};

const std::vector<TCatalogueItem>& Catalogue() {
  static const std::vector<TCatalogueItem> items = [] {
    // The fixed seed keeps the catalogue apart from the caller's generator, so every cart draws on
    // the same twenty items. Taking remainders of the raw engine output avoids the standard
    // distributions, whose results differ between libraries.
    std::mt19937 random(4242);
    std::vector<TCatalogueItem> list;
    for (int i = 0; i < 20; ++i) {
      // Raw values hold 100 per cent, so prices run from 0.50 to 60.49.
      TCatalogueItem item{"I" + std::to_string(i), {}, Currency::FromRaw(std::int64_t(random() % 6000 + 50) * 100)};
      const int categories = int(random() % 3) + 1;
      while (int(item.Categories.size()) < categories) {
        std::string c = "C" + std::to_string(random() % 6);
        // Duplicates are dropped and drawn again; at most three of six categories are wanted, so
        // the loop can finish.
        if (std::find(item.Categories.begin(), item.Categories.end(), c) == item.Categories.end()) item.Categories.push_back(c);
      }
      list.push_back(item);
    }
    return list;
  }();
  return items;
}

void AddTiers(std::mt19937& random, TBenchCart& cart, Currency total) {
  // Both ends are inclusive, and each call advances the shared generator.
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const int tiers = pick(1, 3);
  for (int t = 1; t <= tiers; ++t) {
    TPromotion tier;
    tier.RuleKey = t;
    tier.GroupCode = "MS" + std::to_string(t);
    tier.Kind = TPromotionKind::pkOrderFixedOff;
    // Thresholds are 25, 50 and 75 percent of the total, cut down to whole currency units. A total
    // of 130.50 gives 32, 65 and 97.
    tier.MinOrderAmount = Currency::FromRaw((total.Raw() * (25 * t) / 100) / 10000 * 10000);
    // A total under 4 rounds the first threshold to zero; that tier is left out while later ones
    // keep their own keys.
    if (tier.MinOrderAmount <= Currency()) continue;
    // Two tiers in three are percentages (5, 8 or 11 by position), half of them capped; the others
    // take a fixed amount that grows with the position.
    if (pick(0, 2)) {
      tier.DiscountPercent = Currency(2 + 3 * t);
      if (pick(0, 1)) tier.MaxDiscountAmount = Currency(pick(5, 60));
    } else {
      tier.DiscountAmount = Currency(pick(2, 20) * t);
    }
    cart.Rules.push_back(tier);
  }
}

}  // namespace

TBenchCart MakeBenchCart(std::mt19937& random, int unitCount) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto& catalogue = Catalogue();
  TBenchCart cart;

  // A few lines with quantities, from a per-cart choice of items, so that units repeat.
  std::vector<int> choice;
  const int distinct = pick(6, 14);
  // Repeats are rejected; at most 14 of the 20 catalogue items are needed, so this ends.
  while (int(choice.size()) < distinct) {
    const int i = pick(0, int(catalogue.size()) - 1);
    if (std::find(choice.begin(), choice.end(), i) == choice.end()) choice.push_back(i);
  }
  Currency total;
  for (int line = 1; int(cart.Units.size()) < unitCount; ++line) {
    const TCatalogueItem& item = catalogue[choice[pick(0, distinct - 1)]];
    // A line holds at most an eighth of the cart, but at least one unit is allowed, and it never
    // overshoots the remainder. With 30 units a line has one to three, and the last is cut to land
    // exactly on 30.
    const int qty = std::min(pick(1, std::max(1, unitCount / 8)), unitCount - int(cart.Units.size()));
    for (int k = 1; k <= qty; ++k) {
      cart.Units.push_back({std::to_string(line) + "#" + std::to_string(k), item.Code, item.Categories, "UNIT", item.Price});
      total += item.Price;
    }
  }

  const auto anyItem = [&] { return catalogue[choice[pick(0, distinct - 1)]].Code; };
  const auto anyCategory = [&] { return "C" + std::to_string(pick(0, 5)); };
  // Two conditions in three name a category, the rest one of the cart's own items.
  const auto requirement = [&](int qty) {
    return pick(0, 2) ? TPromotionRequirement{"", anyCategory(), "", qty} : TPromotionRequirement{anyItem(), "", "", qty};
  };
  bool pooled = false;
  const int ruleCount = pick(2, 12);
  for (int r = 0; r < ruleCount; ++r) {
    TPromotion rule;
    rule.RuleKey = pick(1, 20);  // keys repeat across kinds
    rule.GroupCode = "R" + std::to_string(r);
    rule.Priority = pick(0, 2);
    const int kind = pick(0, 9);
    // Ten equally likely values split 4:3:3 between item discounts, mix and match, and buy X get
    // Y.
    if (kind < 4) {
      rule.Kind = TPromotionKind::pkItemDiscount;
      rule.EligibleRequirements = {requirement(0)};
      if (pick(0, 1)) rule.DiscountPercent = Currency(pick(5, 50));
      else rule.DiscountAmount = Currency::FromRaw(std::int64_t(pick(50, 500)) * 100);
    } else if (kind < 7) {
      rule.Kind = TPromotionKind::pkMixAndMatch;
      rule.EligibleRequirements = {requirement(0)};
      if (pick(0, 1)) rule.EligibleRequirements.push_back(requirement(0));
      rule.MixMatchQty = pick(2, 3);
      rule.MNMAllowsSameItem = pick(0, 9) < 7;
      if (pick(0, 2)) {
        rule.DiscountPercent = Currency(pick(10, 40));
      } else {
        rule.HasBundlePrice = true;
        // The price scales with the set size: three units at 12 each make a bundle of 36.
        rule.BundlePrice = Currency(rule.MixMatchQty * pick(5, 40));
      }
    } else {
      rule.Kind = TPromotionKind::pkBuyXGetY;
      rule.RewardDiscountPercent = Currency(pick(0, 1) ? 100 : 50);
      // Once a pool exists the short circuit also skips the second draw, so later values come from
      // a different point in the sequence.
      if (!pooled && pick(0, 1)) {
        pooled = true;
        // One requirement is drawn and copied, because drawing twice would rarely give equal
        // conditions. Only the quantities differ, and the integer program ignores those when it
        // recognises a pool.
        const TPromotionRequirement same = requirement(0);
        rule.BuyRequirements = {same};
        rule.RewardRequirements = {same};
        rule.BuyRequirements[0].Qty = pick(1, 2);
        rule.RewardRequirements[0].Qty = 1;
        rule.BXDXRequiresSameItemCode = pick(0, 1);
      } else {
        rule.BuyRequirements = {TPromotionRequirement{anyItem(), "", "", pick(1, 2)}};
        rule.RewardRequirements = {TPromotionRequirement{"", anyCategory(), "", 1}};
      }
    }
    cart.Rules.push_back(rule);
  }

  if (pick(0, 1)) AddTiers(random, cart, total);
  return cart;
}


TBenchCart MakeDenseBenchCart(std::mt19937& random, int unitCount) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto cents = [](int c) { return Currency::FromRaw(std::int64_t(c) * 100); };
  const std::vector<std::string> categories{"C1", "C2", "C3"};
  struct TLine {
    std::string Item;
    std::vector<std::string> Categories;
    std::string Uom;
    Currency Price;
  };
  // The cart's items, each per unit and most also per box at another price.
  std::vector<TLine> sold;
  std::vector<std::string> items;
  const int itemCount = pick(6, 9);
  for (int i = 0; i < itemCount; ++i) {
    const std::string code(1, char('A' + i));
    items.push_back(code);
    std::vector<std::string> in = categories;
    // Shuffling and then truncating gives two or three distinct categories without redrawing.
    std::shuffle(in.begin(), in.end(), random);
    in.resize(std::size_t(pick(2, 3)));
    const int unitCents = pick(200, 9000);
    sold.push_back({code, in, "UNIT", cents(unitCents)});
    // Three items in four also come as a box, at three to six unit prices less up to one. A unit
    // at 1000 cents, factor 4 and reduction 300 gives 3700, so a box costs at least two units.
    if (pick(0, 3)) sold.push_back({code, in, "BOX", cents(unitCents * pick(3, 6) - pick(0, unitCents))});
  }
  TBenchCart cart;
  Currency total;
  // A shuffled permutation makes the identifiers unique while their order says nothing about the
  // order of units in the cart.
  std::vector<int> ids(static_cast<std::size_t>(unitCount));
  for (int i = 0; i < unitCount; ++i) ids[std::size_t(i)] = i;
  std::shuffle(ids.begin(), ids.end(), random);
  while (int(cart.Units.size()) < unitCount) {
    const TLine& line = sold[std::size_t(pick(0, int(sold.size()) - 1))];
    const int qty = std::min(pick(1, std::max(1, unitCount / 8)), unitCount - int(cart.Units.size()));
    for (int k = 0; k < qty; ++k) {
      char id[16];
      // The index is the cart size before the push, so each identifier is used once. The buffer
      // has room for any int.
      std::snprintf(id, sizeof id, "u%03d", ids[cart.Units.size()]);
      cart.Units.push_back({id, line.Item, line.Categories, line.Uom, line.Price});
      total += line.Price;
    }
  }

  const auto anyCategory = [&] { return categories[std::size_t(pick(0, 2))]; };
  const auto anyItem = [&] { return items[std::size_t(pick(0, int(items.size()) - 1))]; };
  const int ruleCount = pick(2, 9);
  for (int r = 0; r < ruleCount; ++r) {
    TPromotion rule;
    // Each rule has its own block of ten keys: 10 to 19, then 21 to 30, and so on. All lie above
    // the tier keys 1 to 3.
    rule.RuleKey = 10 + 11 * r + pick(0, 9);  // unique in the cart
    rule.GroupCode = "R" + std::to_string(r);
    rule.Priority = pick(0, 3);
    const int kind = pick(0, 9);
    if (kind < 4) {
      rule.Kind = TPromotionKind::pkBuyXGetY;
      // Two rewards in three are percentages, and half of those make the reward free.
      if (pick(0, 2)) rule.RewardDiscountPercent = Currency(pick(0, 1) ? 100 : pick(10, 50));
      else rule.RewardDiscountAmount = cents(pick(100, 3000));
      if (pick(0, 4)) {  // a shared pool: the same condition on both sides
        const TPromotionRequirement same = pick(0, 4) ? TPromotionRequirement{"", anyCategory(), "", 0}
                                                      : TPromotionRequirement{anyItem(), "", "UNIT", 0};
        rule.BuyRequirements = {same};
        rule.RewardRequirements = {same};
        rule.BuyRequirements[0].Qty = pick(1, 2);
        rule.RewardRequirements[0].Qty = pick(1, 2);
        rule.BXDXRequiresSameItemCode = pick(0, 9) < 6;
      } else {
        rule.BuyRequirements = {TPromotionRequirement{anyItem(), "", "", pick(1, 2)}};
        rule.RewardRequirements = {TPromotionRequirement{"", anyCategory(), "", 1}};
        rule.BXDXRequiresSameItemCode = pick(0, 3) == 0;
      }
    } else if (kind < 7) {
      rule.Kind = TPromotionKind::pkMixAndMatch;
      rule.EligibleRequirements = {TPromotionRequirement{"", anyCategory(), "", 0}};
      // The second category may equal the first, which leaves two identical conditions.
      if (pick(0, 2) == 0) rule.EligibleRequirements.push_back({"", anyCategory(), "", 0});
      if (pick(0, 4) == 0) rule.EligibleRequirements[0].Uom = "UNIT";
      rule.MixMatchQty = pick(2, 3);
      rule.MNMAllowsSameItem = pick(0, 1);
      if (pick(0, 3)) {
        rule.DiscountPercent = Currency(pick(5, 30));
      } else {
        rule.HasBundlePrice = true;
        rule.BundlePrice = cents(rule.MixMatchQty * pick(500, 6000));
      }
    } else {
      rule.Kind = TPromotionKind::pkItemDiscount;
      rule.EligibleRequirements = {pick(0, 3) ? TPromotionRequirement{"", anyCategory(), "", 0}
                                              : TPromotionRequirement{anyItem(), "", pick(0, 1) ? "UNIT" : "BOX", 0}};
      if (pick(0, 1)) rule.DiscountPercent = Currency(pick(5, 25));
      else rule.DiscountAmount = cents(pick(50, 2500));
    }
    cart.Rules.push_back(rule);
  }
  if (pick(0, 2) == 0) AddTiers(random, cart, total);
  return cart;
}
