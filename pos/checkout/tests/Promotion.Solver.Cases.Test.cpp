// Recorded carts on which the search once fell short (the shared promotion cases and the checkout
// tests' fixtures).

#include "Promotion.Solver.h"

#include "Promotion.CaseFile.h"
#include "Promotion.Engine.h"
#include "Promotion.Solver.State.h"
#include "Promotion.TestRules.h"

#include <gtest/gtest.h>

using namespace promotest;

namespace {

// Units in several categories each, a same-item buy-X-get-Y and a mix and match: the best plan
// saves one cent more than the one a greedy allocation settles on.
TEST(PromotionSolverCases, TwoRulesOn43UnitsFindTheOptimum) {
  const TPromotionCase cart = LoadPromotionCase("two-rules-43-units.json");
  ASSERT_EQ(cart.Units.size(), 43u);
  bool finished = false;
  const auto result = SolvePromotions(cart.Rules, cart.Units, {}, {}, 60'000, finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(TotalSaving(result), Money("915.40"));
  ExpectValidAllocation(result, cart.Units);
}

// A clock that advances only with the solver's counted work: a loop that runs on without
// counting its work towards the clock and looking at it shows as work past the budget.
struct TWorkClock {
  std::uint64_t Start = PromotionSolverWorkSteps();
  std::int64_t MicrosecondsPerStep = 1;
  std::int64_t Now() const { return std::int64_t(PromotionSolverWorkSteps() - Start) * MicrosecondsPerStep; }
};

// The cart solved on a clock that advances with the solver's work at a microsecond a step, which
// must finish with the plan an unhurried search returns, ties of equal weight included.
std::vector<TPromotionCandidate> ExpectTheUnhurriedPlanOnTheWorkClock(const TPromotionCase& cart) {
  TPromotionEngine unhurried;
  unhurried.SetSearchBudgetMilliseconds(60'000);
  const auto best = unhurried.ChooseBest(cart.Rules, cart.Units, "");
  EXPECT_TRUE(unhurried.LastSearchOptimal());
  TWorkClock clock{PromotionSolverWorkSteps(), 1};
  TPromotionEngine engine(LocalNow, [&clock] { return clock.Now(); });
  const auto result = engine.ChooseBest(cart.Rules, cart.Units, "");
  EXPECT_TRUE(engine.LastSearchOptimal());
  EXPECT_EQ(IdsOf(result), IdsOf(best));
  return result;
}

// Seven rules, two of them shared pools over most of 400 units. Given the time, the search settles
// the best plan; where its work takes longer than the budget, it must stop within the budget (plus
// the 10 ms it may take to wrap up) whatever the budget.
TEST(PromotionSolverCases, FourHundredUnitsFindTheBestGivenTheTime) {
  const TPromotionCase cart = LoadPromotionCase("deadline-400-units.json");
  bool finished = false;
  const auto result = SolvePromotions(cart.Rules, cart.Units, {}, {}, 60'000, finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(TotalSaving(result), Money("6483.43"));
  ExpectValidAllocation(result, cart.Units);
}

TEST(PromotionSolverCases, FourHundredUnitsStopOnTime) {
  const TPromotionCase cart = LoadPromotionCase("deadline-400-units.json");
  ASSERT_EQ(cart.Units.size(), 400u);
  Currency itemDiscounts;  // the fallback: every unit with its best item discount
  for (const TPromotionCartUnit& unit : cart.Units) {
    Currency best;
    for (const TPromotion& rule : cart.Rules) {
      if (rule.Kind != TPromotionKind::pkItemDiscount || !IsUnitEligible(unit, rule)) continue;
      const Currency raw = rule.DiscountPercent > Currency() ? unit.UnitPrice * rule.DiscountPercent / Currency(100)
                                                             : rule.DiscountAmount;
      best = std::max(best, std::min(RoundToCents(raw), unit.UnitPrice));
    }
    itemDiscounts += best;
  }
  struct TRun {
    int BudgetMilliseconds;
    std::int64_t MicrosecondsPerStep;
  };
  // Costs per step at which the search's work takes several times the budget.
  for (const TRun run : {TRun{350, 20}, TRun{350, 40}, TRun{1'000, 40}, TRun{5, 1}}) {
    SCOPED_TRACE(testing::Message() << run.BudgetMilliseconds << " ms at " << run.MicrosecondsPerStep << " us per step");
    TWorkClock clock{PromotionSolverWorkSteps(), run.MicrosecondsPerStep};
    bool finished = true;
    const auto result =
        SolvePromotions(cart.Rules, cart.Units, {}, {}, run.BudgetMilliseconds, finished, [&clock] { return clock.Now(); });
    EXPECT_FALSE(finished);
    EXPECT_LE(clock.Now(), std::int64_t(run.BudgetMilliseconds + 10) * 1000);
    EXPECT_GE(TotalSaving(result), itemDiscounts);
    ExpectValidAllocation(result, cart.Units);
  }
}

// Forty units that nearly all serve nearly every one of nine rules, and a minimum spend. On a clock
// that advances with the solver's work, the search on the lines is stopped at its share's cap for a
// turn of the program after it has shown the best weight. It must be taken up again: a call that
// says it finished returns the plan an unhurried search returns.
TEST(PromotionSolverCases, ASearchStoppedAtItsCapIsTakenUpAgain) {
  const TPromotionCase cart = LoadPromotionFixture("dense-40-units-tie-order.json");
  ASSERT_EQ(cart.Units.size(), 40u);
  ExpectTheUnhurriedPlanOnTheWorkClock(cart);
}

// Eight rules over 40 units and three minimum spends, the dearest of which pays more than the line
// savings it costs. The search on the lines settles nothing within the budget; the plans that keep
// to a minimum spend must still have their turn, on a clock that advances with the solver's work
// as on the till.
TEST(PromotionSolverCases, AMinimumSpendStillHasItsTurnWhereTheLinesAreNotSettled) {
  const TPromotionCase cart = LoadPromotionFixture("dense-40-units-minimum-spend.json");
  ASSERT_EQ(cart.Units.size(), 40u);
  Currency total;
  for (const TPromotionCartUnit& unit : cart.Units) total += unit.UnitPrice;
  TWorkClock clock{PromotionSolverWorkSteps(), 1};
  TPromotionEngine engine(LocalNow, [&clock] { return clock.Now(); });
  const auto result = engine.ChooseBest(cart.Rules, cart.Units, "");
  EXPECT_FALSE(engine.LastSearchOptimal());
  ExpectValidAllocation(result, cart.Units);
  const Currency lines = TotalSaving(result);
  TPromotion bill;
  Currency discount;
  engine.TryGetOrderDiscount(cart.Rules, total - lines, "", bill, discount);
  EXPECT_GE(lines + discount, Money("1481.65"));  // 99.5 % of the best allocation's 1489.10
}

// Forty units and two mixes and matches over one category, sets of three: nearly every plan of the
// best weight has many of equal weight beside it. Once the program has proved that weight, only
// the order of equal plans is left, and moves off the plan in hand mostly still reach it by a
// plan a few sets away. On a clock that advances with the solver's work, the call must settle the
// order within its budget.
TEST(PromotionSolverCases, EqualPlansNearTheOneInHandSettleTheOrderSoon) {
  const TPromotionCase cart = LoadPromotionFixture("dense-40-units-two-mixes.json");
  ASSERT_EQ(cart.Units.size(), 40u);
  EXPECT_EQ(TotalSaving(ExpectTheUnhurriedPlanOnTheWorkClock(cart)), Money("1275.42"));
}

}  // namespace
