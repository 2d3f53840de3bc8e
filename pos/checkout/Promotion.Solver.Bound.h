#pragma once

// Upper bounds for the promotion search. Every unit of a group gets a price such that no
// application of any rule is worth more than the prices of the units it takes; the value still
// reachable from a search state is then at most the prices of its remaining units, and that sum
// changes by a constant per recipe applied.
//
// Good prices come from the linear relaxation of the allocation (the shadow prices of the
// groups at its optimum); they are then made exact in integers, so rounding in the relaxation can
// only loosen the bound, never make it wrong.

#include <functional>
#include <utility>
#include <vector>

using TPlanWeight = __int128;

// One application as a column of the relaxation: units taken per group and what it is worth.
struct TBoundColumn {
  std::vector<std::pair<int, int>> Takes;  // (group, units), units above zero
  long double Value = 0;                   // nearly, for the relaxation
  TPlanWeight Weight = 0;                  // exactly, for the prices
  // A single application of a shared pool: the pool, and the price levels (ranks of the pool's
  // distinct prices) from its dearest reward to its cheapest buy. A pool applies all at once with
  // its rewards on the cheapest units, so one level lies within every application it makes.
  int Pool = -1;
  int LowLevel = 0;
  int HighLevel = 0;
};

struct TRelaxation {
  std::vector<long double> Prices;   // per group, its shadow price
  std::vector<long double> Amounts;  // per column, how many applications
};

// Maximises the columns' values with every group used at most `capacity` times (fractional
// applications allowed). Gives up early, returning the solution reached so far, when `stop`
// says so.
TRelaxation SolveRelaxation(const std::vector<long double>& capacity, const std::vector<TBoundColumn>& columns,
                            const std::function<bool()>& stop);

// Integer prices per group, each at least 0, such that every column's Weight is at most the
// prices of the units it takes: `estimate` (per group, in Value units) times `weightPerValue`
// rounded up, then raised where a column is still short.
std::vector<TPlanWeight> UnitPrices(std::size_t groups, const std::vector<long double>& estimate, long double weightPerValue,
                                    const std::vector<TBoundColumn>& columns);

// A second bound that knows units come whole: every column's Weight is split over the groups it
// takes, in proportion to the prices of its units, and each group's units are worth at most the
// best combination of their shares that fits in their count (per group, for every count up to
// `sizes`; a column no more often than the groups it takes allow). The remaining units of a state
// are then worth at most the sum over the groups. `weightPerValue` converts Value to Weight.
std::vector<std::vector<TPlanWeight>> GroupBounds(const std::vector<int>& sizes, const std::vector<TPlanWeight>& prices,
                                                  const std::vector<TBoundColumn>& columns, long double weightPerValue);
