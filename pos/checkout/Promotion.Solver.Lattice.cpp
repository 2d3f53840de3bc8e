#include "Promotion.Solver.Lattice.h"

#include <algorithm>

namespace {

// Steps counted towards the budget per this many counts updated: a fraction of a microsecond.
constexpr std::uint64_t CountsPerStep = 64;

// Shortfalls are kept below this, so that adding two never overflows.
constexpr std::int64_t MostShortfall = (std::int64_t(1) << 30) - 2;

// to[i] = min(to[i], from[i] + add) for i below `count`; the two never overlap.
void LowerBy(std::int32_t* __restrict to, const std::int32_t* __restrict from, std::size_t count, std::int32_t add) {
  for (std::size_t i = 0; i < count; ++i) to[i] = std::min(to[i], from[i] + add);
}

}  // namespace

std::optional<TLatticeValues> TLatticeValues::Plan(const std::vector<int>& sizes, const std::vector<TBoundColumn>& columns,
                                                   const std::vector<TPlanWeight>& prices, TPlanWeight unit,
                                                   TPlanWeight reached) {
  const std::size_t groups = sizes.size();
  if (groups == 0 || unit <= 0) return std::nullopt;
  std::size_t counts = 1;
  for (const int size : sizes) {
    counts *= std::size_t(size) + 1;
    if (counts > MostStates) return std::nullopt;  // before looking at a single column
  }
  TLatticeValues values;
  values.FSizes = sizes;
  values.FCounts = counts;
  values.FUnit = unit;
  values.FPrices.resize(groups);
  TPlanWeight top = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    values.FPrices[g] = (std::max<TPlanWeight>(prices[g], 0) + unit - 1) / unit;
    top += values.FPrices[g] * sizes[g];
  }
  const TPlanWeight mostShort = top - reached / unit;
  if (mostShort < 0 || mostShort > MostShortfall) return std::nullopt;
  values.FMostShort = std::int32_t(mostShort);
  values.FPricedTop = top;

  // The columns a plan of `reached` may apply: none falls shorter than the plan.
  std::vector<std::size_t> takers(groups, 0);
  for (const TBoundColumn& column : columns) {
    if (column.Takes.empty() || column.Weight % unit != 0) return std::nullopt;
    TPlanWeight priced = 0;
    bool fits = true;
    for (const auto& [group, units] : column.Takes) {
      priced += values.FPrices[std::size_t(group)] * units;
      fits = fits && units <= sizes[std::size_t(group)];
    }
    const TPlanWeight shortfall = priced - column.Weight / unit;
    if (shortfall < 0) return std::nullopt;  // the prices do not cover it: no bound to keep
    if (!fits || shortfall > mostShort) continue;
    values.FColumns.push_back({column.Takes, std::int32_t(shortfall)});
    for (const auto& take : column.Takes) ++takers[std::size_t(take.first)];
  }

  // Groups few columns take run fastest through the index: a column's counts then lie in long
  // stretches, over every count of the groups before the first one it takes.
  values.FOrder.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) values.FOrder[g] = g;
  std::stable_sort(values.FOrder.begin(), values.FOrder.end(), [&](std::size_t a, std::size_t b) { return takers[a] < takers[b]; });
  values.FStride.assign(groups, 0);
  std::size_t stride = 1;
  for (const std::size_t g : values.FOrder) {
    values.FStride[g] = stride;
    stride *= std::size_t(sizes[g]) + 1;
  }
  values.FSteps = counts;
  for (const TColumn& column : values.FColumns) {
    std::uint64_t box = counts;
    for (const auto& [group, units] : column.Takes) {
      const int size = sizes[std::size_t(group)];
      box = box / std::uint64_t(size + 1) * std::uint64_t(size - units + 1);
    }
    values.FSteps += box;
  }
  if (values.FSteps > MostSteps) return std::nullopt;
  return values;
}

bool TLatticeValues::Fill(TPromotionSolverState& state) {
  const std::size_t groups = FSizes.size();
  const std::size_t counts = FCounts;
  state.CountMemory(counts * sizeof(std::int32_t));

  // Applying nothing falls short by the prices of every unit, one group after the other.
  const std::int32_t cap = FMostShort + 1;
  FShort.assign(counts, 0);
  std::int32_t* shortfall = FShort.data();
  for (const std::size_t g : FOrder) {
    const std::size_t stride = FStride[g];
    for (int k = 1; k <= FSizes[g]; ++k) {
      const TPlanWeight add = FPrices[g] * k;
      for (std::size_t i = 0; i < stride; ++i) {
        shortfall[std::size_t(k) * stride + i] = std::int32_t(std::min<TPlanWeight>(cap, shortfall[i] + add));
      }
    }
  }
  if (state.DeadlineReached(unsigned(counts / CountsPerStep) + 1)) return false;

  std::vector<std::size_t> rank(groups);
  for (std::size_t i = 0; i < groups; ++i) rank[FOrder[i]] = i;
  std::vector<int> least(groups), digit(groups);
  std::uint64_t pending = 0;
  for (const TColumn& column : FColumns) {
    std::fill(least.begin(), least.end(), 0);
    std::size_t offset = 0;
    std::size_t first = groups;  // the fastest group the column takes, by rank
    for (const auto& [group, units] : column.Takes) {
      const std::size_t g = std::size_t(group);
      least[g] = units;
      offset += std::size_t(units) * FStride[g];
      first = std::min(first, rank[g]);
    }
    // Through the column's counts in ascending index, so that a count's shortfall already
    // counts the column as often as it fits there (applications repeat): one stretch per count
    // of the slower groups, those as an odometer. A piece of a stretch no longer than the offset
    // takes all of its sources from before it.
    const std::size_t lead = FOrder[first];
    const std::size_t stretch = FStride[lead] * std::size_t(FSizes[lead] - least[lead] + 1);
    std::size_t base = std::size_t(least[lead]) * FStride[lead];
    for (std::size_t i = first + 1; i < groups; ++i) {
      digit[FOrder[i]] = least[FOrder[i]];
      base += std::size_t(least[FOrder[i]]) * FStride[FOrder[i]];
    }
    for (;;) {
      std::int32_t* to = shortfall + base;
      if (offset >= 16) {
        for (std::size_t done = 0; done < stretch; done += offset) {
          LowerBy(to + done, to + done - offset, std::min(offset, stretch - done), column.Short);
        }
      } else {
        for (std::size_t i = 0; i < stretch; ++i) to[i] = std::min(to[i], to[i - offset] + column.Short);
      }
      pending += stretch;
      if (pending >= 4096) {
        if (state.DeadlineReached(unsigned(pending / CountsPerStep))) return false;
        pending %= CountsPerStep;
      }
      std::size_t i = first + 1;
      for (; i < groups; ++i) {
        const std::size_t g = FOrder[i];
        if (digit[g] < FSizes[g]) {
          ++digit[g];
          base += FStride[g];
          break;
        }
        base -= std::size_t(digit[g] - least[g]) * FStride[g];
        digit[g] = least[g];
      }
      if (i == groups) break;
    }
  }
  if (state.DeadlineReached(unsigned(pending / CountsPerStep) + 1)) return false;
  const std::int32_t atTop = FShort.back();
  if (atTop > FMostShort) return false;  // not even the plan in hand: prices and weights disagree
  FBest = (FPricedTop - atTop) * FUnit;
  return true;
}

bool TLatticeValues::Reaches(const std::vector<int>& counts, TPlanWeight weight) const {
  std::size_t index = 0;
  TPlanWeight priced = 0;
  for (std::size_t g = 0; g < counts.size(); ++g) {
    index += std::size_t(counts[g]) * FStride[g];
    priced += FPrices[g] * counts[g];
  }
  return (priced - FShort[index]) * FUnit >= weight;
}
