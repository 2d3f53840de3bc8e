#include "Promotion.Solver.MixSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

// A percentage of the total rounded to a cent, as a mix and match's set saves it.
Currency PercentOf(Currency total, int percent) { return RoundToCents(total * Currency(percent) / Currency(100)); }

struct TUnit {
  Currency Price;
  int Item = 0;
};

// The most any split of the units saves: every set that holds the first unit left, tried in turn,
// over the units one by one (no counting by price). With `distinct`, a set holds one unit of an
// item at most.
std::optional<Currency> PlainBest(std::vector<TUnit> units, int setSize, int percent, bool distinct) {
  if (units.empty()) return Currency();
  if (int(units.size()) % setSize != 0) return std::nullopt;
  std::optional<Currency> best;
  const TUnit first = units.front();
  units.erase(units.begin());
  std::vector<int> chosen;
  const auto choose = [&](auto& self, std::size_t from) -> void {
    if (int(chosen.size()) == setSize - 1) {
      Currency total = first.Price;
      std::vector<TUnit> rest;
      std::vector<int> items{first.Item};
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (std::find(chosen.begin(), chosen.end(), int(i)) == chosen.end()) {
          rest.push_back(units[i]);
          continue;
        }
        if (distinct && std::find(items.begin(), items.end(), units[i].Item) != items.end()) return;
        items.push_back(units[i].Item);
        total += units[i].Price;
      }
      if (const std::optional<Currency> after = PlainBest(rest, setSize, percent, distinct)) {
        const Currency saves = PercentOf(total, percent) + *after;
        if (!best || saves > *best) best = saves;
      }
      return;
    }
    for (std::size_t i = from; i < units.size(); ++i) {
      chosen.push_back(int(i));
      self(self, i + 1);
      chosen.pop_back();
    }
  };
  choose(choose, 0);
  return best;
}

}  // namespace

// On units at a few prices whose percentages round every way, the split is the best of every
// split, and its sets are that split: each of the set size, together the units, saving what it
// says. Every other case has an item for each price (some prices share one) and a set may hold
// one unit of an item only.
TEST(PromotionMixSplit, SplitIsTheBestOfEverySplit) {
  std::mt19937 random(20261220);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto never = [] { return false; };
  int distinctSplits = 0;
  for (int i = 0; i < 600; ++i) {
    SCOPED_TRACE(i);
    const bool distinct = i % 2 == 1;
    const int setSize = pick(2, 3);
    const int percent = std::vector<int>{7, 15, 23, 25, 33}[std::size_t(pick(0, 4))];
    std::vector<Currency> prices(std::size_t(pick(1, distinct ? 6 : 4)));
    for (Currency& price : prices) price = Currency::FromRaw(std::int64_t(pick(5, 4000)) * 100);
    std::vector<int> items;
    for (std::size_t k = 0; distinct && k < prices.size(); ++k) items.push_back(pick(0, 5));
    std::vector<int> counts(prices.size());
    std::vector<TUnit> units;
    for (std::size_t k = 0; k < prices.size(); ++k) {
      counts[k] = pick(0, distinct ? 3 : 4);
      units.insert(units.end(), std::size_t(counts[k]), TUnit{prices[k], distinct ? items[k] : 0});
    }
    const std::optional<Currency> expected = PlainBest(units, setSize, percent, distinct);
    TMixSplit split(prices, setSize, [percent](Currency total) { return PercentOf(total, percent); }, items);
    const std::optional<TMixSplit::TSplit> best = split.Best(counts, 1'000'000, never);
    ASSERT_EQ(best.has_value(), expected.has_value());
    if (!best) continue;
    EXPECT_EQ(best->Saves, *expected);
    distinctSplits += distinct && !best->Sets.empty();
    std::vector<int> used(prices.size(), 0);
    Currency saves;
    for (const std::vector<int>& set : best->Sets) {
      Currency total;
      int size = 0;
      std::vector<int> inSet;
      for (std::size_t k = 0; k < set.size(); ++k) {
        used[k] += set[k];
        size += set[k];
        total += Currency(set[k]) * prices[k];
        if (distinct) inSet.insert(inSet.end(), std::size_t(set[k]), items[k]);
      }
      std::sort(inSet.begin(), inSet.end());
      EXPECT_EQ(std::adjacent_find(inSet.begin(), inSet.end()), inSet.end());
      EXPECT_EQ(size, setSize);
      saves += PercentOf(total, percent);
    }
    EXPECT_EQ(used, counts);
    EXPECT_EQ(saves, best->Saves);
  }
  EXPECT_GT(distinctSplits, 30);
}

// It gives up within the sets it may weigh, or when told to stop, and what it remembered of
// an earlier call still serves the next.
TEST(PromotionMixSplit, SplitGivesUpPastItsLimitOrWhenStopped) {
  const std::vector<Currency> prices{Currency::FromRaw(12'3400), Currency::FromRaw(5'6700), Currency::FromRaw(8'9100)};
  const std::vector<int> counts{4, 4, 4};
  const auto saves = [](Currency total) { return PercentOf(total, 23); };
  const auto never = [] { return false; };
  const auto always = [] { return true; };
  TMixSplit split(prices, 3, saves);
  EXPECT_FALSE(split.Best(counts, 10, never).has_value());
  EXPECT_FALSE(split.Best(counts, 1'000'000, always).has_value());
  const std::optional<TMixSplit::TSplit> best = split.Best(counts, 1'000'000, never);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->Sets.size(), 4u);
  const std::optional<TMixSplit::TSplit> again = split.Best(counts, 1, never);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->Saves, best->Saves);
}
