#pragma once

// A bound that knows applications come whole: branch and bound over the linear relaxation of the
// allocation (see Promotion.Solver.Bound.h), splitting on an application the relaxation takes
// part of. Where the relaxation sits above the best whole allocation because of units shared
// between groups, which no per-state price can see, a few dozen branches usually settle it.
// Single applications of a shared pool (TBoundColumn::Pool) are also split by price level: the
// relaxation may reward a dear unit in one application while another buys a cheaper one, which
// the pool, rewarding its cheapest units all at once, never does.

#include "Promotion.Solver.Bound.h"

#include <functional>
#include <vector>

// Whole applications of columns over a set of groups, the units each takes there divided by
// `Divisor` and rounded down, never exceed the groups' units divided by `Divisor` and rounded
// down: a set of two units cannot take one unit of a group with one left and half of another.
// Any such cut holds; the caller names the ones worth adding (the groups of a rule whose every
// application takes the same number of units, that number).
struct TWholeCut {
  std::vector<int> Groups;  // ascending
  int Divisor = 2;
};

struct TBranchedBound {
  TPlanWeight Bound = 0;      // at least the largest Σ Weight·x of whole applications
  bool Settled = false;       // the search ran to the end: Bound is that largest when it reaches the bar
  std::vector<int> Best;      // applications per column of the best whole allocation met; empty if none
};

// Prices of whole allocations at one capacity, as integers: per group a price for each unit left,
// per cut one for each whole set it still holds; every column's Weight is at most the prices of
// what it takes. By weak duality they bound the whole allocations at any capacity (PricedBound),
// and tightly at capacities near the one they were made for: a cheap first bound for states a
// move or two from there.
struct TWholePrices {
  std::vector<TPlanWeight> Groups;
  std::vector<TPlanWeight> Cuts;  // per cut
};

// From the relaxation at `capacity` tightened by `cuts` (as BranchedBound's first one).
TWholePrices WholePrices(const std::vector<int>& capacity, const std::vector<TBoundColumn>& columns,
                         const std::vector<TWholeCut>& cuts, long double weightPerValue, const std::function<bool()>& stop);

// At least the largest Σ Weight·x of whole applications that fit in `capacity`, for columns
// among those the prices were made for that fitted where they were made.
TPlanWeight PricedBound(const TWholePrices& prices, const std::vector<int>& capacity, const std::vector<TWholeCut>& cuts);

// A bound on the largest Σ Weight·x over whole x >= 0 with every group taken at most `capacity`
// times and the applications of each pool sharing a level, the relaxation tightened by `cuts` at
// every branch. Settled, it is that largest whenever that is `atLeast` or more (and below
// `atLeast` otherwise). Every plan's weight is a multiple of `unit`, so bounds are rounded down
// to one. `weightPerValue` converts the columns' Value to Weight. Ends unsettled, with a looser
// bound, when `stop` says so or after about `mostNodes` relaxations; ends early once a whole
// allocation worth `enough` is found. `found`, when given, is told every whole allocation that is
// the best met so far (applications per column) as it is met.
using TAllocationFound = std::function<void(const std::vector<int>&)>;
TBranchedBound BranchedBound(const std::vector<int>& capacity, const std::vector<TBoundColumn>& columns,
                             const std::vector<TWholeCut>& cuts, TPlanWeight unit, long double weightPerValue,
                             TPlanWeight atLeast, TPlanWeight enough, int mostNodes, const std::function<bool()>& stop,
                             const TAllocationFound& found = {});
