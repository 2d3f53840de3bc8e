#include "Promotion.Solver.Lattice.h"

#include <algorithm>
#include <limits>

namespace {

// Steps counted towards the budget per this many counts updated: a fraction of a microsecond.
constexpr std::uint64_t CountsPerStep = 64;

// Shortfalls are kept below half of what the values hold, so that adding two never overflows.
template <class TShort>
constexpr std::int64_t MostShortfall = std::int64_t(std::numeric_limits<TShort>::max() / 2 - 1);

// to[i] = min(to[i], from[i] + add) for i below `count`; the two never overlap.
template <class TShort>
[[gnu::always_inline]] inline void LowerBy(TShort* __restrict to, const TShort* __restrict from, std::size_t count, TShort add) {
  for (std::size_t i = 0; i < count; ++i) to[i] = std::min(to[i], TShort(from[i] + add));
}

// to[i] = min(to[i], to[i - offset] + add) for i below `stretch`, in ascending order. A piece no
// longer than the offset takes all of its sources from before it.
template <class TShort>
[[gnu::always_inline]] inline void LowerStretchAs(TShort* to, std::size_t stretch, std::size_t offset, TShort add) {
  if (offset >= 16) {
    for (std::size_t done = 0; done < stretch; done += offset) {
      LowerBy(to + done, to + done - offset, std::min(offset, stretch - done), add);
    }
  } else {
    for (std::size_t i = 0; i < stretch; ++i) to[i] = std::min(to[i], TShort(to[i - offset] + add));
  }
}

// to[i] = min(to[i], max(to[i - offset] + add, gap[i])) for i below `count`, where the offset is
// at least the count: the sources all lie before. `gap` (when given) is the largest value where a
// count lies outside the column's and 0 elsewhere, so that those are left as they are.
template <class TShort>
[[gnu::always_inline]] inline void LowerRowAs(TShort* to, std::size_t count, std::size_t offset, TShort add,
                                              const TShort* __restrict gap) {
  if (!gap) return LowerBy(to, to - offset, count, add);
  TShort* __restrict into = to;
  const TShort* __restrict from = to - offset;
  for (std::size_t i = 0; i < count; ++i) into[i] = std::min(into[i], std::max(TShort(from[i] + add), gap[i]));
}

// Most of the lattice's time goes here: vector units that compare eight values at once, where
// the processor has them, more than halve it.
[[gnu::target_clones("avx2", "default")]] void LowerRow(std::int32_t* to, std::size_t count, std::size_t offset,
                                                        std::int32_t add, const std::int32_t* gap) {
  LowerRowAs(to, count, offset, add, gap);
}

[[gnu::target_clones("avx2", "default")]] void LowerRow(std::int64_t* to, std::size_t count, std::size_t offset,
                                                        std::int64_t add, const std::int64_t* gap) {
  LowerRowAs(to, count, offset, add, gap);
}

[[gnu::target_clones("avx2", "default")]] void LowerStretch(std::int32_t* to, std::size_t stretch, std::size_t offset,
                                                            std::int32_t add) {
  LowerStretchAs(to, stretch, offset, add);
}

[[gnu::target_clones("avx2", "default")]] void LowerStretch(std::int64_t* to, std::size_t stretch, std::size_t offset,
                                                            std::int64_t add) {
  LowerStretchAs(to, stretch, offset, add);
}

}  // namespace

std::optional<TLatticeValues> TLatticeValues::Plan(const std::vector<int>& sizes, const std::vector<TBoundColumn>& columns,
                                                   const std::vector<TPlanWeight>& prices, TPlanWeight unit,
                                                   TPlanWeight reached, const std::vector<char>& spent) {
  const std::size_t groups = sizes.size();
  if (groups == 0 || unit <= 0) return std::nullopt;
  std::size_t counts = 1;
  for (const int size : sizes) {
    counts *= std::size_t(size) + 1;
    if (counts > MostStates) return std::nullopt;  // before looking at a single column
  }
  TLatticeValues values;
  values.FSizes = sizes;
  values.FSpent = spent;
  values.FSpent.resize(groups, 0);
  values.FCounts = counts;
  values.FUnit = unit;
  values.FPrices.resize(groups);
  TPlanWeight top = 0;
  for (std::size_t g = 0; g < groups; ++g) {
    values.FPrices[g] = (std::max<TPlanWeight>(prices[g], 0) + unit - 1) / unit;
    top += values.FPrices[g] * sizes[g];
  }
  const TPlanWeight mostShort = top - reached / unit;
  if (mostShort < 0 || mostShort > MostShortfall<std::int64_t>) return std::nullopt;
  values.FMostShort = std::int64_t(mostShort);
  values.FPricedTop = top;
  if (mostShort > MostShortfall<std::int32_t>) values.FShort = std::vector<std::int64_t>();

  // The columns a plan of `reached` may apply: none falls shorter than the plan.
  std::vector<std::size_t> takers(groups, 0);
  values.FGiven = columns.size();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const TBoundColumn& column = columns[c];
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
    values.FColumns.push_back({column.Takes, c, std::int64_t(shortfall)});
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
  return std::visit([&](auto& shortfall) { return FillAs(shortfall, state); }, FShort);
}

template <class TShort>
bool TLatticeValues::FillAs(std::vector<TShort>& values, TPromotionSolverState& state) {
  const std::size_t groups = FSizes.size();
  const std::size_t counts = FCounts;
  state.CountMemory(counts * sizeof(TShort));

  // Applying nothing falls short by the prices of every unit, one group after the other; a
  // spent group's units cannot be left so.
  const TShort cap = TShort(FMostShort + 1);
  values.assign(counts, 0);
  TShort* shortfall = values.data();
  for (const std::size_t g : FOrder) {
    const std::size_t stride = FStride[g];
    for (int k = 1; k <= FSizes[g]; ++k) {
      const TPlanWeight add = FPrices[g] * k;
      for (std::size_t i = 0; i < stride; ++i) {
        shortfall[std::size_t(k) * stride + i] = FSpent[g] ? cap : TShort(std::min<TPlanWeight>(cap, shortfall[i] + add));
      }
    }
  }
  if (state.DeadlineReached(unsigned(counts / CountsPerStep) + 1)) return false;

  std::vector<std::size_t> rank(groups);
  for (std::size_t i = 0; i < groups; ++i) rank[FOrder[i]] = i;
  std::vector<int> least(groups), digit(groups);
  std::vector<TShort> gap;
  std::uint64_t pending = 0;
  for (const TColumn& column : FColumns) {
    std::fill(least.begin(), least.end(), 0);
    std::size_t offset = 0;
    std::size_t first = groups;  // the fastest group the column takes, by rank
    std::size_t last = 0;        // and the slowest
    for (const auto& [group, units] : column.Takes) {
      const std::size_t g = std::size_t(group);
      least[g] = units;
      offset += std::size_t(units) * FStride[g];
      first = std::min(first, rank[g]);
      last = std::max(last, rank[g]);
    }
    const TShort add = TShort(column.Short);
    // Through the column's counts so that a count's shortfall already counts the column as often
    // as it fits there (applications repeat): the counts of its slowest group one after the other,
    // each a row of the faster groups' counts whose sources all lie in the rows before; the rows
    // then run through at once, those of the faster groups' counts the column does not take as
    // they are. Where the rows are short, stretches of the counts through its fastest group in
    // ascending index instead, the slower groups as an odometer.
    const std::size_t row = FStride[FOrder[last]];
    const bool byRows = row >= 16;
    std::size_t piece = 0;
    std::size_t slower = 0;  // the ranks of the odometer start here
    if (byRows) {
      const std::size_t lead = offset - std::size_t(least[FOrder[last]]) * row;  // the row's first count
      piece = row - lead;
      slower = last;
      if (first < last) {
        gap.assign(row, 0);
        for (std::size_t i = first; i < last; ++i) {
          const std::size_t g = FOrder[i];
          const std::size_t period = FStride[g] * std::size_t(FSizes[g] + 1);
          for (std::size_t start = 0; start < row; start += period) {
            std::fill_n(gap.begin() + std::ptrdiff_t(start), std::size_t(least[g]) * FStride[g], std::numeric_limits<TShort>::max());
          }
        }
      }
    } else {
      const std::size_t lead = FOrder[first];
      piece = FStride[lead] * std::size_t(FSizes[lead] - least[lead] + 1);
      slower = first + 1;
    }
    const TShort* gapAt = byRows && first < last ? gap.data() + (row - piece) : nullptr;
    std::size_t base = offset;
    for (std::size_t i = slower; i < groups; ++i) digit[FOrder[i]] = least[FOrder[i]];
    for (;;) {
      if (byRows) LowerRow(shortfall + base, piece, offset, add, gapAt);
      else LowerStretch(shortfall + base, piece, offset, add);
      pending += piece;
      if (pending >= 4096) {
        if (state.DeadlineReached(unsigned(pending / CountsPerStep))) return false;
        pending %= CountsPerStep;
      }
      std::size_t i = slower;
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
  const std::int64_t atTop = values.back();
  if (atTop > FMostShort) return false;  // not even the plan in hand: prices and weights disagree
  FBest = (FPricedTop - atTop) * FUnit;
  return true;
}

TPlanWeight TLatticeValues::MostWithin(const std::vector<int>& counts) const {
  std::size_t index = 0;
  TPlanWeight priced = 0;
  for (std::size_t g = 0; g < counts.size(); ++g) {
    index += std::size_t(counts[g]) * FStride[g];
    priced += FPrices[g] * counts[g];
  }
  return (priced - ShortAt(index)) * FUnit;
}

bool TLatticeValues::Reaches(const std::vector<int>& counts, TPlanWeight weight) const {
  return MostWithin(counts) >= weight;
}

std::vector<int> TLatticeValues::BestAllocation() const {
  std::vector<int> applied(FGiven, 0);
  std::vector<int> counts = FSizes;
  std::size_t index = FCounts - 1;
  // Back from the full counts: a count's shortfall is that of its units left unused, or that of
  // a column added to the shortfall of the count before it.
  for (;;) {
    const std::int64_t here = ShortAt(index);
    TPlanWeight unused = 0;
    bool spent = false;
    for (std::size_t g = 0; g < counts.size(); ++g) {
      unused += FPrices[g] * counts[g];
      spent = spent || (FSpent[g] && counts[g] > 0);
    }
    if (!spent && unused == here) return applied;
    const auto taken = std::find_if(FColumns.begin(), FColumns.end(), [&](const TColumn& column) {
      std::size_t offset = 0;
      for (const auto& [group, units] : column.Takes) {
        if (counts[std::size_t(group)] < units) return false;
        offset += std::size_t(units) * FStride[std::size_t(group)];
      }
      return ShortAt(index - offset) + column.Short == here;
    });
    if (taken == FColumns.end()) return {};  // only before a Fill
    ++applied[taken->Given];
    for (const auto& [group, units] : taken->Takes) {
      counts[std::size_t(group)] -= units;
      index -= std::size_t(units) * FStride[std::size_t(group)];
    }
  }
}
