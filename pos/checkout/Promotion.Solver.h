#pragma once

#include "Promotion.Types.h"

#include <cstdint>
#include <functional>
#include <vector>

// The bill discount the best reached minimum-spend rule gives for an order total (0 when none is
// reached). Must be deterministic and cheap: the search calls it once per state in its bill pass.
// Between two thresholds it never falls as the total grows, nor grows faster than the total (a
// share of the total of at most all of it, a fixed amount, either with a cap): the search bounds
// the bill pass by that.
using TOrderDiscountFunction = std::function<Currency(Currency orderTotal)>;

// A monotonic clock in microseconds from any fixed start; the search measures its budget on it.
using TPromotionTicks = std::function<std::int64_t()>;
std::int64_t SteadyClockMicroseconds();

// The steps of work the solver has counted on the calling thread since it started: one per move
// collected or sorted, pool state enumerated, bound round and the like. The budget clock is read
// between such steps, so a test clock that advances with them checks that no loop runs on
// without looking at the clock.
std::uint64_t PromotionSolverWorkSteps();

// Allocates the cart units to applications of the line rules (item discount, buy X discount Y,
// mix and match) so that the customer saves the most, within `budgetMilliseconds` (at least 1).
//
// With `orderDiscount` set, the search also weighs the bill discount reachable at each of the
// `thresholds`: it picks the line applications that lead to the lowest final bill. The bill
// discount itself is not part of the result.
//
// `finished` is true when the search ran to its end; false when the budget ran out, and the
// result is then the best valid allocation found, never worse than per-unit item discounts. The
// call returns within a few milliseconds of the budget, whatever the size of the cart.
// Ties are broken by fixed rules, so the result does not depend on the order of rules or units.
// Every unit is used by one application at most; every application saves more than zero and at
// most the price of its units, spread over its discounted units to the cent.
std::vector<TPromotionCandidate> SolvePromotions(const std::vector<TPromotion>& rules,
                                                 const std::vector<TPromotionCartUnit>& units,
                                                 const TOrderDiscountFunction& orderDiscount,
                                                 const std::vector<Currency>& thresholds,
                                                 int budgetMilliseconds, bool& finished,
                                                 const TPromotionTicks& ticks = SteadyClockMicroseconds);
