#pragma once

// The exact optimum of a promotion allocation as an integer program (GLPK), for the benchmark:
// every application a rule can make on the cart's groups of identical units is a column, shared
// pools are counts of rewards and buys with the till's cheapest-reward rule as constraints, and
// the minimum-spend tiers are tried one at a time as ranges of the remaining total.
// Written independently of the solver. Pools of several rules may share units: they apply in an
// order the program chooses, each one's rewards on its cheapest units left by the pools before
// it and by the line applications.
// Given `above`, the saving of an allocation known to exist, the program looks only for one
// saving more; proving there is none is often much quicker than finding the optimum unaided.

#include "Promotion.Types.h"

#include <functional>
#include <optional>
#include <vector>

struct TIntegerOptimum {
  Currency Saving;     // line savings plus the bill discount on what remains
  bool Proven = true;  // false when GLPK stopped at its time limit in some minimum-spend range
  int Columns = 0;
};

TIntegerOptimum IntegerProgramOptimum(const std::vector<TPromotion>& rules,
                                      const std::vector<TPromotionCartUnit>& units,
                                      const std::function<Currency(Currency)>& orderDiscount,
                                      int timeLimitMilliseconds = 60000,
                                      std::optional<Currency> above = std::nullopt);
