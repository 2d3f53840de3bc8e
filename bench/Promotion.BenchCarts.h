#pragma once

// Seeded carts and rule sets for the promotion benchmark, of two families.
//
// MakeBenchCart: items with one to three categories, prices in whole cents, two to twelve rules of
// mixed kinds with overlapping eligibility and, in about half of the carts, minimum-spend tiers;
// at most one shared-pool rule per cart.
//
// MakeDenseBenchCart: about eight items, each in two or three of only three categories and sold
// per unit and, for most, per box at another price, so that nearly every unit can serve nearly
// every rule; two to nine rules, mostly on categories (buy X get Y with and without the same-item
// condition, several shared pools per cart, mix and match with and without the same item, item
// discounts) and, in a third of the carts, minimum-spend tiers.

#include "Promotion.Types.h"

#include <random>
#include <vector>

struct TBenchCart {
  std::vector<TPromotion> Rules;  // minimum-spend tiers included, at distinct thresholds
  std::vector<TPromotionCartUnit> Units;
};

TBenchCart MakeBenchCart(std::mt19937& random, int unitCount);
TBenchCart MakeDenseBenchCart(std::mt19937& random, int unitCount);
