#pragma once

// Seeded carts and rule sets for the promotion benchmark: items with one to three categories,
// prices in whole cents, two to twelve rules of mixed kinds with overlapping eligibility and, in
// about half of the carts, minimum-spend tiers. At most one shared-pool rule per cart, so that the
// exact optimum of the integer program stays exact.

#include "Promotion.Types.h"

#include <random>
#include <vector>

struct TBenchCart {
  std::vector<TPromotion> Rules;  // minimum-spend tiers included, at distinct thresholds
  std::vector<TPromotionCartUnit> Units;
};

TBenchCart MakeBenchCart(std::mt19937& random, int unitCount);
