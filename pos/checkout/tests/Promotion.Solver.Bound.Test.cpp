#include "Promotion.Solver.Bound.h"
#include "Promotion.Solver.Branch.h"

#include <glpk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

namespace {

TBoundColumn Column(std::vector<std::pair<int, int>> takes, int value) {
  return {std::move(takes), static_cast<long double>(value), TPlanWeight(value)};
}

TPlanWeight Covered(const TBoundColumn& column, const std::vector<TPlanWeight>& prices) {
  TPlanWeight sum = 0;
  for (const auto& [group, units] : column.Takes) sum += units * prices[std::size_t(group)];
  return sum;
}

// Up to `most` columns over `groups` groups: each group taken with chance 1 in `oneIn`, 1 to
// `units` units; worth 1 to `worth`.
std::vector<TBoundColumn> RandomColumns(std::mt19937& random, int groups, int most, int oneIn, int units, int worth) {
  std::vector<TBoundColumn> columns;
  for (int c = 0; c < 1 + int(random() % unsigned(most)); ++c) {
    std::vector<std::pair<int, int>> takes;
    for (int g = 0; g < groups; ++g) {
      if (random() % unsigned(oneIn) == 0) takes.emplace_back(g, 1 + int(random() % unsigned(units)));
    }
    if (takes.empty()) takes.emplace_back(int(random() % unsigned(groups)), 1);
    columns.push_back(Column(takes, 1 + int(random() % unsigned(worth))));
  }
  return columns;
}

}  // namespace

// max 5a + 8b + 7c with a + b <= 3 and b + 2c <= 2: a = 3, c = 1 for 22; the groups' shadow prices
// are 5 and 3.5, and the mixed application b (worth 8, priced 8.5) is left out.
TEST(PromotionBound, RelaxationFindsTheOptimumAndItsPrices) {
  const std::vector<TBoundColumn> columns{Column({{0, 1}}, 5), Column({{0, 1}, {1, 1}}, 8), Column({{1, 2}}, 7)};
  const TRelaxation relaxation = SolveRelaxation({3, 2}, columns, nullptr);
  ASSERT_EQ(relaxation.Prices.size(), 2u);
  EXPECT_NEAR(double(relaxation.Prices[0]), 5.0, 1e-9);
  EXPECT_NEAR(double(relaxation.Prices[1]), 3.5, 1e-9);
  ASSERT_EQ(relaxation.Amounts.size(), 3u);
  EXPECT_NEAR(double(relaxation.Amounts[0]), 3.0, 1e-9);
  EXPECT_NEAR(double(relaxation.Amounts[1]), 0.0, 1e-9);
  EXPECT_NEAR(double(relaxation.Amounts[2]), 1.0, 1e-9);
}

// On programs that take many pivots, the relaxation ends at an optimum, which duality shows: its
// amounts fit, its prices price every column at its value or more, and both are worth the same.
TEST(PromotionBound, RelaxationOfLargerProgramsIsOptimal) {
  std::mt19937 random(5);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const int groups = 4 + int(random() % 20);
    const std::vector<TBoundColumn> columns = RandomColumns(random, groups, 400, 4, 3, 1000);
    std::vector<long double> capacity;
    for (int g = 0; g < groups; ++g) capacity.push_back(static_cast<long double>(random() % 9));
    const TRelaxation relaxation = SolveRelaxation(capacity, columns, nullptr);
    long double primal = 0, dual = 0;
    std::vector<long double> used(std::size_t(groups), 0);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const long double amount = relaxation.Amounts[c];
      EXPECT_GE(amount, 0);
      primal += amount * columns[c].Value;
      long double priced = 0;
      for (const auto& [group, units] : columns[c].Takes) {
        used[std::size_t(group)] += amount * units;
        priced += units * relaxation.Prices[std::size_t(group)];
      }
      EXPECT_GE(priced, columns[c].Value - 1e-6L) << "column " << c;
    }
    for (int g = 0; g < groups; ++g) {
      EXPECT_LE(used[std::size_t(g)], capacity[std::size_t(g)] + 1e-6L) << "group " << g;
      dual += capacity[std::size_t(g)] * relaxation.Prices[std::size_t(g)];
    }
    EXPECT_NEAR(double(primal), double(dual), 1e-6 * double(1 + dual));
  }
}

// Whatever the estimate (good, rough or none), the integer prices cover every column: the bound
// they give is never below what an application is worth.
TEST(PromotionBound, UnitPricesCoverEveryColumnWhateverTheEstimate) {
  std::mt19937 random(11);
  for (int round = 0; round < 200; ++round) {
    const int groups = 1 + int(random() % 6);
    const std::vector<TBoundColumn> columns = RandomColumns(random, groups, 12, 3, 3, 100000);
    std::vector<long double> capacity(std::size_t(groups), static_cast<long double>(1 + random() % 5));
    const std::vector<long double> exact = SolveRelaxation(capacity, columns, nullptr).Prices;
    std::vector<long double> rough(exact);
    for (long double& price : rough) price *= 0.9L;
    for (const auto& estimate : {exact, rough, std::vector<long double>{}}) {
      const std::vector<TPlanWeight> prices = UnitPrices(std::size_t(groups), estimate, 1, columns);
      for (const TBoundColumn& column : columns) ASSERT_GE(Covered(column, prices), column.Weight) << "round " << round;
    }
  }
}

// The most the columns can give in whole applications within the capacities, by trying every count;
// the applications of one pool all share a level (`levels`: per pool, those still open).
TPlanWeight IntegerOptimum(const std::vector<TBoundColumn>& columns, std::vector<int> capacity, std::size_t from = 0,
                           std::vector<std::pair<int, int>> levels = {{0, 9}, {0, 9}}) {
  if (from == columns.size()) return 0;
  TPlanWeight best = IntegerOptimum(columns, capacity, from + 1, levels);
  const TBoundColumn& column = columns[from];
  if (column.Pool >= 0) {
    auto& [low, high] = levels[std::size_t(column.Pool)];
    low = std::max(low, column.LowLevel);
    high = std::min(high, column.HighLevel);
    if (low > high) return best;
  }
  TPlanWeight gained = 0;
  while (true) {
    for (const auto& [group, units] : column.Takes) capacity[std::size_t(group)] -= units;
    if (std::any_of(capacity.begin(), capacity.end(), [](int left) { return left < 0; })) break;
    gained += column.Weight;
    best = std::max(best, gained + IntegerOptimum(columns, capacity, from + 1, levels));
  }
  return best;
}

// Whatever the split of the columns over their groups ends up as, the bound of the full counts is
// never below the best whole allocation.
TEST(PromotionBound, GroupBoundsNeverFallBelowTheBestAllocation) {
  std::mt19937 random(5);
  for (int round = 0; round < 300; ++round) {
    const int groups = 1 + int(random() % 4);
    std::vector<int> capacity;
    for (int g = 0; g < groups; ++g) capacity.push_back(1 + int(random() % 4));
    const std::vector<TBoundColumn> columns = RandomColumns(random, groups, 5, 2, 2, 1000);
    const std::vector<long double> capacities(capacity.begin(), capacity.end());
    const auto prices = UnitPrices(std::size_t(groups), SolveRelaxation(capacities, columns, nullptr).Prices, 1, columns);
    const auto best = GroupBounds(capacity, prices, columns, 1);
    TPlanWeight bound = 0;
    for (int g = 0; g < groups; ++g) bound += best[std::size_t(g)][std::size_t(capacity[std::size_t(g)])];
    ASSERT_GE(bound, IntegerOptimum(columns, capacity)) << "round " << round;
  }
}

// Units come whole: three units where every application takes two are worth one application, not
// the one and a half the prices alone would allow.
TEST(PromotionBound, GroupBoundsCountWholeApplications) {
  const std::vector<TBoundColumn> columns{Column({{0, 2}}, 10), Column({{0, 1}, {1, 1}}, 4)};
  const std::vector<TPlanWeight> prices{5, 0};
  const auto best = GroupBounds({3, 1}, prices, columns, 1);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0], (std::vector<TPlanWeight>{0, 4, 10, 14}));  // a lone unit gets the mixed one's share
  EXPECT_EQ(best[1], (std::vector<TPlanWeight>{0, 0}));          // priced nothing, given nothing
  const auto pairsOnly = GroupBounds({3}, {5}, {Column({{0, 2}}, 10)}, 1);
  EXPECT_EQ(pairsOnly[0], (std::vector<TPlanWeight>{0, 0, 10, 10}));
}

// Branching settles what neither the relaxation nor the per-group bound can: the best whole
// allocation exactly, whether or not it reaches the bar it is asked about, and whatever cuts it is
// given (they only drop fractional allocations), along with such an allocation when it reaches
// the bar; and however early the search is stopped, or ended by an allocation worth enough, never
// a bound below that best. As in the search, weights are whole multiples of a unit larger than
// the units in all groups, which keeps the rounding of the prices from showing. Some columns are
// applications of one of two shared pools, whose applications in an allocation must share a
// price level: the best is then the best such allocation, often below the best without levels.
TEST(PromotionBound, BranchedBoundGivesTheBestWholeAllocation) {
  std::mt19937 random(23);
  const std::function<bool()> never = [] { return false; };
  const TPlanWeight unit = 32;
  const TPlanWeight plenty = TPlanWeight(1) << 100;
  int heldByLevels = 0;
  for (int round = 0; round < 300; ++round) {
    const int groups = 1 + int(random() % 4);
    std::vector<int> capacity;
    for (int g = 0; g < groups; ++g) capacity.push_back(1 + int(random() % 5));
    std::vector<TBoundColumn> columns = RandomColumns(random, groups, 6, 2, 3, 1000);
    for (TBoundColumn& column : columns) column.Weight *= unit;
    const TPlanWeight unleveled = IntegerOptimum(columns, capacity);
    if (round % 2 == 1) {
      for (TBoundColumn& column : columns) {
        if (random() % 3 == 0) continue;
        column.Pool = int(random() % 2);
        column.LowLevel = int(random() % 4);
        column.HighLevel = column.LowLevel + int(random() % 2);
      }
    }
    const TPlanWeight best = IntegerOptimum(columns, capacity);
    heldByLevels += best < unleveled;
    std::vector<int> some;
    for (int g = 0; g < groups; ++g) {
      if (random() % 2 == 0) some.push_back(g);
    }
    const std::vector<TWholeCut> cuts{{some, 2}, {some, 3}, {{0}, 2}};
    // What an allocation is worth, -1 where it does not fit in the capacities.
    const auto worthWithin = [&](const std::vector<int>& allocation) {
      if (allocation.size() != columns.size()) return TPlanWeight(-1);
      std::vector<int> left(capacity);
      TPlanWeight worth = 0;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        for (const auto& [group, units] : columns[c].Takes) left[std::size_t(group)] -= allocation[c] * units;
        worth += allocation[c] * columns[c].Weight;
      }
      return std::all_of(left.begin(), left.end(), [](int n) { return n >= 0; }) ? worth : TPlanWeight(-1);
    };
    for (const TPlanWeight atLeast : {TPlanWeight(0), best, best + 1}) {
      for (const auto& withCuts : {std::vector<TWholeCut>{}, cuts}) {
        std::vector<TPlanWeight> told;
        const TAllocationFound found = [&](const std::vector<int>& allocation) { told.push_back(worthWithin(allocation)); };
        const TBranchedBound settled =
            BranchedBound(capacity, columns, withCuts, unit, unit, atLeast, plenty, 1000, never, found);
        ASSERT_TRUE(settled.Settled) << "round " << round;
        ASSERT_EQ(settled.Bound, best) << "round " << round;
        if (atLeast > best) continue;
        // The allocation it reports is one of the best, within the capacities; each it told of as
        // it met them fits and is worth more than the one before, the last being that one.
        ASSERT_EQ(worthWithin(settled.Best), best) << "round " << round;
        ASSERT_FALSE(told.empty()) << "round " << round;
        ASSERT_GE(told.front(), 0) << "round " << round;
        ASSERT_EQ(std::adjacent_find(told.begin(), told.end(), std::greater_equal<>()), told.end()) << "round " << round;
        ASSERT_EQ(told.back(), best) << "round " << round;
      }
    }
    int calls = 0;
    const std::function<bool()> soon = [&calls] { return ++calls > 3; };
    ASSERT_GE(BranchedBound(capacity, columns, {}, unit, unit, 0, plenty, 1000, soon).Bound, best) << "round " << round;
    ASSERT_GE(BranchedBound(capacity, columns, {}, unit, unit, 0, best / 2, 1000, never).Bound, best) << "round " << round;
  }
  EXPECT_GT(heldByLevels, 10);  // the levels do hold some allocations back
}

// The same by GLPK, for carts too large to try every count (no pools).
TPlanWeight GlpkOptimum(const std::vector<TBoundColumn>& columns, const std::vector<int>& capacity) {
  glp_prob* program = glp_create_prob();
  glp_set_obj_dir(program, GLP_MAX);
  glp_add_rows(program, int(capacity.size()));
  for (std::size_t g = 0; g < capacity.size(); ++g) glp_set_row_bnds(program, int(g) + 1, GLP_UP, 0, capacity[g]);
  glp_add_cols(program, int(columns.size()));
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const int column = int(c) + 1;
    glp_set_col_kind(program, column, GLP_IV);
    glp_set_col_bnds(program, column, GLP_LO, 0, 0);
    glp_set_obj_coef(program, column, double(columns[c].Weight));
    std::vector<int> rows{0};  // GLPK's arrays start at 1
    std::vector<double> units{0};
    for (const auto& [group, count] : columns[c].Takes) {
      rows.push_back(group + 1);
      units.push_back(count);
    }
    glp_set_mat_col(program, column, int(rows.size()) - 1, rows.data(), units.data());
  }
  glp_iocp parameters;
  glp_init_iocp(&parameters);
  parameters.presolve = GLP_ON;
  parameters.msg_lev = GLP_MSG_OFF;
  EXPECT_EQ(glp_intopt(program, &parameters), 0);
  EXPECT_EQ(glp_mip_status(program), GLP_OPT);
  const TPlanWeight best = TPlanWeight(std::llround(glp_mip_obj_val(program)));
  glp_delete_prob(program);
  return best;
}

// Searches that run long enough to split by what earlier branches cost the bound still end at the
// best whole allocation, with or without cuts. Sets of two or three units, worth nearly the same
// per unit, over groups of odd sizes leave the relaxation many fractional applications, as a
// dense cart's sets do.
TEST(PromotionBound, LongBranchedSearchesGiveTheBestWholeAllocation) {
  std::mt19937 random(41);
  const std::function<bool()> never = [] { return false; };
  // Above every unit the groups hold, four times over, as the search's own weights are: the
  // prices' rounding then never lifts a bound by a whole step.
  const TPlanWeight unit = 1024;
  const TPlanWeight plenty = TPlanWeight(1) << 100;
  int longSearches = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const int groups = 12 + int(random() % 7);
    std::vector<int> capacity;
    for (int g = 0; g < groups; ++g) capacity.push_back(3 + 2 * int(random() % 3));
    std::vector<TBoundColumn> columns;
    for (int c = 0; c < 5 * groups; ++c) {
      const int a = int(random() % unsigned(groups)), b = (a + 1 + int(random() % unsigned(groups - 1))) % groups;
      std::vector<std::pair<int, int>> takes{{std::min(a, b), 1}, {std::max(a, b), 1}};
      const int third = int(random() % unsigned(groups));
      if (third != a && third != b) takes.emplace_back(third, 1);
      if (random() % 2 == 0) takes = {{a, 2 + int(random() % 2)}};  // or two or three units of one
      std::sort(takes.begin(), takes.end());
      int units = 0;
      for (const auto& take : takes) units += take.second;
      columns.push_back(Column(takes, 100 * units + int(random() % 20)));
      columns.back().Weight *= unit;
    }
    const std::vector<TWholeCut> cuts = round % 3 == 0 ? std::vector<TWholeCut>{{{0, 1, 2}, 2}} : std::vector<TWholeCut>{};
    const TPlanWeight best = GlpkOptimum(columns, capacity);
    if (BranchedBound(capacity, columns, cuts, unit, unit, best + 1, plenty, 60, never).Settled) continue;
    ++longSearches;
    const TBranchedBound settled = BranchedBound(capacity, columns, cuts, unit, unit, best, plenty, 1'000'000, never);
    ASSERT_TRUE(settled.Settled);
    ASSERT_EQ(settled.Bound, best);
  }
  EXPECT_GT(longSearches, 10);  // past the nodes that split the most fractional amount
}

// Prices made at one capacity bound the best whole allocation there and at every capacity below
// it (as after any move), with or without cuts, and however early their relaxation is stopped.
TEST(PromotionBound, WholePricesBoundEveryCapacityBelowTheirs) {
  std::mt19937 random(29);
  const std::function<bool()> never = [] { return false; };
  int calls = 0;
  const std::function<bool()> soon = [&calls] { return ++calls % 3 == 0; };
  int tight = 0;
  for (int round = 0; round < 300; ++round) {
    const int groups = 1 + int(random() % 4);
    std::vector<int> capacity;
    for (int g = 0; g < groups; ++g) capacity.push_back(1 + int(random() % 5));
    const std::vector<TBoundColumn> columns = RandomColumns(random, groups, 6, 2, 3, 1000);
    std::vector<int> some;
    for (int g = 0; g < groups; ++g) {
      if (random() % 2 == 0) some.push_back(g);
    }
    const std::vector<TWholeCut> cuts{{some, 2}, {{0}, 3}};
    for (const auto& withCuts : {std::vector<TWholeCut>{}, cuts}) {
      for (const std::function<bool()>* stop : {&never, &soon}) {
        const TWholePrices prices = WholePrices(capacity, columns, withCuts, 1, *stop);
        std::vector<int> below(capacity);
        for (int step = 0; step < 4; ++step) {
          const TPlanWeight best = IntegerOptimum(columns, below);
          const TPlanWeight bound = PricedBound(prices, below, withCuts);
          ASSERT_GE(bound, best) << "round " << round << ", step " << step;
          tight += step == 0 && bound == best;
          int& left = below[random() % unsigned(groups)];
          left = std::max(0, left - 1 - int(random() % 2));
        }
      }
    }
  }
  EXPECT_GT(tight, 100);  // and they are often exact where they were made
}
