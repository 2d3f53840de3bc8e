#include "Promotion.Solver.Lattice.h"

#include "Promotion.Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

namespace {

// The most the columns weigh within `counts`, each as often as it fits: a plain recursion.
// With groups marked `spent`, only allocations that use every unit of those count (-1 where none
// does).
class TPlainBest {
public:
  explicit TPlainBest(const std::vector<TBoundColumn>& columns, std::vector<char> spent = {})
      : FColumns(columns), FSpent(std::move(spent)) {}

  TPlanWeight At(std::vector<int> counts) {
    if (const auto known = FKnown.find(counts); known != FKnown.end()) return known->second;
    bool leftOk = true;
    for (std::size_t g = 0; g < FSpent.size(); ++g) leftOk = leftOk && (!FSpent[g] || counts[g] == 0);
    TPlanWeight best = leftOk ? 0 : -1;
    for (const TBoundColumn& column : FColumns) {
      if (!std::all_of(column.Takes.begin(), column.Takes.end(), [&](const auto& take) { return counts[take.first] >= take.second; })) continue;
      std::vector<int> after = counts;
      for (const auto& [g, units] : column.Takes) after[std::size_t(g)] -= units;
      const TPlanWeight rest = At(after);
      if (rest >= 0) best = std::max(best, column.Weight + rest);
    }
    FKnown.emplace(counts, best);
    return best;
  }

private:
  const std::vector<TBoundColumn>& FColumns;
  std::vector<char> FSpent;
  std::map<std::vector<int>, TPlanWeight> FKnown;
};

constexpr TPlanWeight Unit = 8;

struct TCase {
  std::vector<int> Sizes;
  std::vector<TBoundColumn> Columns;
  std::vector<TPlanWeight> Prices;  // no column weighs more than the prices of its units
};

// Four or five groups of up to six units (so that some columns step through the lattice by more
// than sixteen counts at a time, others by one), columns over one to three of them, weighing up
// to 400 units times `scale`.
TCase RandomCase(std::mt19937& random, int scale = 1) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  TCase c;
  const int groups = pick(4, 5);
  for (int g = 0; g < groups; ++g) c.Sizes.push_back(pick(1, 6));
  c.Prices.assign(std::size_t(groups), 0);
  const int columns = pick(2, 12);
  for (int k = 0; k < columns; ++k) {
    TBoundColumn column;
    std::vector<int> taken(std::size_t(groups), 0);
    for (int t = pick(1, 3); t > 0; --t) taken[std::size_t(pick(0, groups - 1))] += pick(1, 2);
    int units = 0;
    for (int g = 0; g < groups; ++g) {
      if (taken[std::size_t(g)] == 0) continue;
      column.Takes.emplace_back(g, taken[std::size_t(g)]);
      units += taken[std::size_t(g)];
    }
    column.Weight = TPlanWeight(pick(1, 400)) * scale * Unit;
    // Prices that cover every column: at least each column's weight per unit, in every group,
    // in whole units.
    for (TPlanWeight& price : c.Prices) price = std::max(price, ((column.Weight + units - 1) / units / Unit + pick(1, 3)) * Unit);
    c.Columns.push_back(std::move(column));
  }
  return c;
}

// Every count of the lattice as a list of counts, the full ones last.
std::vector<std::vector<int>> EveryCount(const std::vector<int>& sizes) {
  std::vector<std::vector<int>> every{std::vector<int>(sizes.size(), 0)};
  for (std::size_t g = 0; g < sizes.size(); ++g) {
    const std::size_t before = every.size();
    for (int k = 1; k <= sizes[g]; ++k) {
      for (std::size_t i = 0; i < before; ++i) {
        every.push_back(every[i]);
        every.back()[g] = k;
      }
    }
  }
  return every;
}

// Kept for every allocation (a plan in hand weighing nothing), the lattice tells at every count
// whether each weight is reached, exactly, whether worked out whole or in blocks, in two bytes a
// count or four. Kept only for allocations as heavy as the best one, it still gives the best
// weight of the full counts, is exact wherever a weight lies within what such an allocation may
// fall short of the prices, and is never wrong when it says a weight is not reached.
TEST(PromotionLattice, ReachesWhatThePlainRecursionReaches) {
  std::mt19937 random(20261219);
  TPromotionSolverState state({}, 60'000, SteadyClockMicroseconds);
  std::map<std::size_t, int> byWidth;  // lattices kept for every allocation, by bytes a count
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const TCase c = RandomCase(random, i % 3 == 0 ? 16 : 1);
    TPlainBest plain(c.Columns);
    const TPlanWeight best = plain.At(c.Sizes);

    std::optional<TLatticeValues> every = TLatticeValues::Plan(c.Sizes, c.Columns, c.Prices, Unit, 0);
    ASSERT_TRUE(every);
    // Every other lattice in blocks of a few counts.
    ASSERT_TRUE(every->Fill(state, i % 2 == 0 ? TLatticeValues::BlockBytes : std::size_t(4 << (i % 9))));
    EXPECT_EQ(every->Best(), best);
    ++byWidth[every->Bytes() / EveryCount(c.Sizes).size()];
    for (const std::vector<int>& counts : EveryCount(c.Sizes)) {
      const TPlanWeight most = plain.At(counts);
      EXPECT_TRUE(every->Reaches(counts, most));
      EXPECT_FALSE(every->Reaches(counts, most + 1));
    }

    std::optional<TLatticeValues> tight = TLatticeValues::Plan(c.Sizes, c.Columns, c.Prices, Unit, best);
    ASSERT_TRUE(tight);
    ASSERT_TRUE(tight->Fill(state));
    EXPECT_EQ(tight->Best(), best);
    const auto priced = [&](const std::vector<int>& counts) {
      TPlanWeight sum = 0;
      for (std::size_t g = 0; g < counts.size(); ++g) sum += c.Prices[g] * counts[g];
      return sum;
    };
    const TPlanWeight mostShort = priced(c.Sizes) - best;
    int exact = 0;
    for (const std::vector<int>& counts : EveryCount(c.Sizes)) {
      const TPlanWeight most = plain.At(counts);
      EXPECT_TRUE(tight->Reaches(counts, most));
      if (priced(counts) - (most + Unit) <= mostShort) {
        EXPECT_FALSE(tight->Reaches(counts, most + Unit));
        ++exact;
      }
    }
    EXPECT_GT(exact, 0);
  }
  EXPECT_FALSE(state.DeadlineHit());
  EXPECT_GT(byWidth[2], 50);
  EXPECT_GT(byWidth[4], 50);
}

// With groups that must be spent, and with prices so far above the weights that shortfalls need
// eight bytes, the best weight is still the plain recursion's, and the best allocation fits in the
// counts, spends those groups and weighs that much.
TEST(PromotionLattice, SpentGroupsAndTheBestAllocation) {
  std::mt19937 random(20261220);
  TPromotionSolverState state({}, 60'000, SteadyClockMicroseconds);
  int spentSome = 0, wide = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    TCase c = RandomCase(random);
    std::vector<char> spent(c.Sizes.size(), 0);
    for (char& flag : spent) flag = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    const bool widen = i % 3 == 0;
    if (widen) {
      for (TPlanWeight& price : c.Prices) price <<= 28;
    }
    TPlainBest plain(c.Columns, spent);
    const TPlanWeight best = plain.At(c.Sizes);
    if (best < 0) continue;  // no allocation spends them
    spentSome += std::find(spent.begin(), spent.end(), 1) != spent.end();

    std::optional<TLatticeValues> values = TLatticeValues::Plan(c.Sizes, c.Columns, c.Prices, Unit, best, spent);
    ASSERT_TRUE(values);
    std::size_t counts = 1;
    for (const int size : c.Sizes) counts *= std::size_t(size) + 1;
    wide += values->Bytes() == counts * sizeof(std::int64_t);
    ASSERT_TRUE(values->Fill(state, i % 2 == 0 ? TLatticeValues::BlockBytes : std::size_t(8 << (i % 9))));
    EXPECT_EQ(values->Best(), best);
    EXPECT_TRUE(values->Reaches(c.Sizes, best));
    EXPECT_FALSE(values->Reaches(c.Sizes, best + Unit));

    const std::vector<int> applied = values->BestAllocation();
    ASSERT_EQ(applied.size(), c.Columns.size());
    std::vector<int> used(c.Sizes.size(), 0);
    TPlanWeight weight = 0;
    for (std::size_t k = 0; k < applied.size(); ++k) {
      weight += applied[k] * c.Columns[k].Weight;
      for (const auto& [g, units] : c.Columns[k].Takes) used[std::size_t(g)] += applied[k] * units;
    }
    EXPECT_EQ(weight, best);
    for (std::size_t g = 0; g < used.size(); ++g) {
      EXPECT_LE(used[g], c.Sizes[g]);
      if (spent[g]) {
        EXPECT_EQ(used[g], c.Sizes[g]);
      }
    }
  }
  EXPECT_GT(spentSome, 50);
  EXPECT_GT(wide, 50);
}

// Of columns that take the same units (listed in any order), the lattice works only with the
// heaviest: no more steps than for that one alone, and the best allocation applies it.
TEST(PromotionLattice, ColumnsThatTakeTheSameUnitsCountOnce) {
  TPromotionSolverState state({}, 60'000, SteadyClockMicroseconds);
  const std::vector<TPlanWeight> prices{5 * Unit, 5 * Unit, 5 * Unit};
  const std::vector<TBoundColumn> heaviest{{{{0, 1}, {2, 2}}, 0, 12 * Unit}};
  const std::vector<TBoundColumn> columns{{{{2, 2}, {0, 1}}, 0, 9 * Unit}, heaviest[0], {{{0, 1}, {2, 2}}, 0, 12 * Unit},
                                          {{{1, 1}}, 0, 4 * Unit}};
  std::optional<TLatticeValues> one = TLatticeValues::Plan({4, 3, 6}, heaviest, prices, Unit, 0);
  std::optional<TLatticeValues> values = TLatticeValues::Plan({4, 3, 6}, columns, prices, Unit, 0);
  std::optional<TLatticeValues> single = TLatticeValues::Plan({4, 3, 6}, {columns[3]}, prices, Unit, 0);
  ASSERT_TRUE(one && values && single);
  EXPECT_EQ(values->Steps(), one->Steps() + single->Steps() - 5 * 4 * 7);  // the counts once
  ASSERT_TRUE(values->Fill(state));
  EXPECT_EQ(values->Best(), 3 * 12 * Unit + 3 * 4 * Unit);
  EXPECT_EQ(values->BestAllocation(), (std::vector<int>{0, 3, 0, 3}));
}

// Columns the prices do not cover, or too large a lattice, give no values; a budget already spent
// leaves them unfinished.
TEST(PromotionLattice, RefusesWhatItCannotBound) {
  TPromotionSolverState state({}, 60'000, SteadyClockMicroseconds);
  const std::vector<TBoundColumn> columns{{{{0, 1}, {1, 1}}, 0, 10 * Unit}};
  EXPECT_FALSE(TLatticeValues::Plan({3, 3}, columns, {4 * Unit, 5 * Unit}, Unit, 0));  // 9 units of price for 10
  EXPECT_TRUE(TLatticeValues::Plan({3, 3}, columns, {5 * Unit, 5 * Unit}, Unit, 0));
  EXPECT_FALSE(TLatticeValues::Plan(std::vector<int>(8, 9), columns, std::vector<TPlanWeight>(8, 5 * Unit), Unit, 0));

  std::int64_t now = 0;
  TPromotionSolverState late({}, 1, [&now] { return now += 1000; });
  std::optional<TLatticeValues> values = TLatticeValues::Plan({6, 6, 6, 6}, columns, {5 * Unit, 5 * Unit, 5 * Unit, 5 * Unit}, Unit, 0);
  ASSERT_TRUE(values);
  EXPECT_FALSE(values->Fill(late));
  EXPECT_TRUE(late.DeadlineHit());
}

// A million counts take milliseconds to set out before any column runs through them: on a clock
// that advances with the counted work, a budget of one millisecond still ends within a tenth of
// a millisecond of its deadline.
TEST(PromotionLattice, ALargeLatticeKeepsAShortBudget) {
  const std::uint64_t start = PromotionSolverWorkSteps();
  const auto now = [start] { return std::int64_t(PromotionSolverWorkSteps() - start); };  // a microsecond a step
  TPromotionSolverState state({}, 1, now);
  const std::vector<TBoundColumn> columns{{{{0, 1}, {4, 1}}, 0, 8 * Unit}};
  std::optional<TLatticeValues> values =
      TLatticeValues::Plan(std::vector<int>(5, 15), columns, std::vector<TPlanWeight>(5, 5 * Unit), Unit, 0);
  ASSERT_TRUE(values);
  EXPECT_FALSE(values->Fill(state));
  EXPECT_LE(now(), 1'100);
}

}  // namespace
