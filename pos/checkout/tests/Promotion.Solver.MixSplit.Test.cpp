#include "Promotion.Solver.MixSplit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

// A percentage of the total rounded to a cent, as a mix and match's set saves it.
Currency PercentOf(Currency total, int percent) { return RoundToCents(total * Currency(percent) / Currency(100)); }

// The most any split of the units saves: every set that holds the first unit left, tried in turn,
// over the units one by one (no counting by price).
std::optional<Currency> PlainBest(std::vector<Currency> units, int setSize, int percent) {
  if (units.empty()) return Currency();
  if (int(units.size()) % setSize != 0) return std::nullopt;
  std::optional<Currency> best;
  const Currency first = units.front();
  units.erase(units.begin());
  std::vector<int> chosen;
  const auto choose = [&](auto& self, std::size_t from) -> void {
    if (int(chosen.size()) == setSize - 1) {
      Currency total = first;
      std::vector<Currency> rest;
      for (std::size_t i = 0; i < units.size(); ++i) {
        if (std::find(chosen.begin(), chosen.end(), int(i)) != chosen.end()) total += units[i];
        else rest.push_back(units[i]);
      }
      if (const std::optional<Currency> after = PlainBest(rest, setSize, percent)) {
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
// says.
TEST(PromotionMixSplit, SplitIsTheBestOfEverySplit) {
  std::mt19937 random(20261220);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto never = [] { return false; };
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const int setSize = pick(2, 3);
    const int percent = std::vector<int>{7, 15, 23, 25, 33}[std::size_t(pick(0, 4))];
    std::vector<Currency> prices(std::size_t(pick(1, 4)));
    for (Currency& price : prices) price = Currency::FromRaw(std::int64_t(pick(5, 4000)) * 100);
    std::vector<int> counts(prices.size());
    std::vector<Currency> units;
    for (std::size_t k = 0; k < prices.size(); ++k) {
      counts[k] = pick(0, 4);
      units.insert(units.end(), std::size_t(counts[k]), prices[k]);
    }
    const std::optional<Currency> expected = PlainBest(units, setSize, percent);
    TMixSplit split(prices, setSize, [percent](Currency total) { return PercentOf(total, percent); });
    const std::optional<TMixSplit::TSplit> best = split.Best(counts, 1'000'000, never);
    ASSERT_EQ(best.has_value(), expected.has_value());
    if (!best) continue;
    EXPECT_EQ(best->Saves, *expected);
    std::vector<int> used(prices.size(), 0);
    Currency saves;
    for (const std::vector<int>& set : best->Sets) {
      Currency total;
      int size = 0;
      for (std::size_t k = 0; k < set.size(); ++k) {
        used[k] += set[k];
        size += set[k];
        total += Currency(set[k]) * prices[k];
      }
      EXPECT_EQ(size, setSize);
      saves += PercentOf(total, percent);
    }
    EXPECT_EQ(used, counts);
    EXPECT_EQ(saves, best->Saves);
  }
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
