#include "Promotion.Solver.Lattice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <utility>

namespace {

// Steps counted towards the budget per this many counts updated: a fraction of a microsecond.
constexpr std::uint64_t CountsPerStep = 64;

// Counts updated between two looks at the deadline: some microseconds' work.
constexpr std::size_t CountsPerLook = 4096;

// Runs of counts at least this long are worth going through one by one rather than under a mask.
constexpr std::size_t LongRun = 64;

// A repeating gap mask covers at least this many counts.
constexpr std::size_t PeriodAtLeast = 256;

// Shortfalls are kept below half of what the values hold, so that adding two never overflows.
template <class TShort>
constexpr std::int64_t MostShortfall = std::int64_t(std::numeric_limits<TShort>::max() / 2 - 1);

// to[i] = min(to[i], from[i] + add) for i below `count`; the two never overlap.
template <class TShort>
[[gnu::always_inline]] inline void LowerBy(TShort* __restrict to, const TShort* __restrict from, std::size_t count, TShort add) {
  for (std::size_t i = 0; i < count; ++i) to[i] = std::min(to[i], TShort(from[i] + add));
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

// Sixteen 16-bit, eight 32-bit or four 64-bit values at once: what one vector instruction compares.
template <class TShort>
struct TLanes;
template <>
struct TLanes<std::int16_t> {
  typedef std::int16_t TVector __attribute__((vector_size(32)));
};
template <>
struct TLanes<std::int32_t> {
  typedef std::int32_t TVector __attribute__((vector_size(32)));
};
template <>
struct TLanes<std::int64_t> {
  typedef std::int64_t TVector __attribute__((vector_size(32)));
};

// LowerPeriodicAs below for one count, `at` its place in the gap mask.
template <class TShort>
[[gnu::always_inline]] inline void LowerOne(TShort* to, std::size_t i, std::size_t offset, TShort add, const TShort* gap,
                                            std::size_t period, std::size_t& at) {
  to[i] = std::min(to[i], std::max(TShort(to[i - offset] + add), gap[at]));
  if (++at == period) at = 0;
}

// As LowerPeriodicAs below, for counts a whole vector at a time as long as they last: the offset
// is at least two vectors' length, so that its sources all lie before the vectors just stored.
// Returns where it stopped.
template <class TVector, class TShort>
[[gnu::always_inline]] inline std::size_t LowerPeriodicByVectors(TShort* to, std::size_t count, std::size_t offset, TShort add,
                                                                 const TShort* gap, std::size_t period, std::size_t& at) {
  constexpr std::size_t Lanes = sizeof(TVector) / sizeof(TShort);
  std::size_t i = 0;
  for (; i + Lanes <= count; i += Lanes) {
    TVector into, from, skip;
    std::memcpy(&into, to + i, sizeof into);
    std::memcpy(&from, to + i - offset, sizeof from);
    std::memcpy(&skip, gap + at, sizeof skip);
    from += add;
    from = from > skip ? from : skip;
    into = into < from ? into : from;
    std::memcpy(to + i, &into, sizeof into);
    at += Lanes;
    if (at >= period) at -= period;
  }
  return i;
}

// The lanes of two vectors, one after the other, from `Offset` back to a vector's length back.
template <class TShort, std::size_t Lanes, std::size_t Offset>
constexpr std::array<TShort, Lanes> ShiftBack() {
  std::array<TShort, Lanes> lanes{};
  for (std::size_t lane = 0; lane < Lanes; ++lane) lanes[lane] = TShort(2 * Lanes - Offset + lane);
  return lanes;
}

// As LowerPeriodicByVectors, where the sources lie one to two vectors back (a fixed `Offset`):
// read from memory they would straddle the two vectors just stored, which the processor cannot
// pass on, so the two are kept in registers and shifted into place instead. The first two
// vectors' worth go one by one. Returns where it stopped.
template <std::size_t Offset, class TVector, class TShort>
[[gnu::always_inline]] inline std::size_t LowerCarriedAs(TShort* to, std::size_t count, TShort add, const TShort* gap,
                                                         std::size_t period, std::size_t& at) {
  constexpr std::size_t Lanes = sizeof(TVector) / sizeof(TShort);
  static_assert(Offset >= Lanes && Offset < 2 * Lanes);
  if (count < 3 * Lanes) return 0;
  std::size_t i = 0;
  for (; i < 2 * Lanes; ++i) LowerOne(to, i, Offset, add, gap, period, at);
  constexpr std::array<TShort, Lanes> lanes = ShiftBack<TShort, Lanes, Offset>();
  TVector shift, older, newer;
  std::memcpy(&shift, lanes.data(), sizeof shift);
  std::memcpy(&older, to + i - 2 * Lanes, sizeof older);
  std::memcpy(&newer, to + i - Lanes, sizeof newer);
  for (; i + Lanes <= count; i += Lanes) {
    TVector into, skip;
    std::memcpy(&into, to + i, sizeof into);
    std::memcpy(&skip, gap + at, sizeof skip);
    TVector from = __builtin_shuffle(older, newer, shift) + add;
    from = from > skip ? from : skip;
    into = into < from ? into : from;
    std::memcpy(to + i, &into, sizeof into);
    older = newer;
    newer = into;
    at += Lanes;
    if (at >= period) at -= period;
  }
  return i;
}

// LowerCarriedAs for an offset one to two vectors back, known only when running.
template <class TVector, class TShort, std::size_t... Beyond>
[[gnu::always_inline]] inline std::size_t LowerCarried(TShort* to, std::size_t count, std::size_t offset, TShort add,
                                                       const TShort* gap, std::size_t period, std::size_t& at,
                                                       std::index_sequence<Beyond...>) {
  constexpr std::size_t Lanes = sizeof...(Beyond);
  std::size_t done = 0;
  (void)((offset == Lanes + Beyond && (done = LowerCarriedAs<Lanes + Beyond, TVector>(to, count, add, gap, period, at), true)) || ...);
  return done;
}

// One by one, for a fixed offset, `Offset` counts at a time: each count depends on the one
// `Offset` back, carried in a register rather than read back from where it was just stored
// (which waits for the store to be passed on).
template <std::size_t Offset, class TShort>
[[gnu::always_inline]] inline void LowerNearAs(TShort* to, std::size_t count, TShort add, const TShort* gap,
                                               std::size_t period, std::size_t at) {
  std::array<TShort, Offset> carried;
  for (std::size_t k = 0; k < Offset; ++k) carried[k] = to[k - Offset];
  std::size_t i = 0;
  for (; i + Offset <= count; i += Offset) {
#pragma GCC unroll 16
    for (std::size_t k = 0; k < Offset; ++k) {
      // The mask runs a vector's length past its period: no wrapping within these few.
      carried[k] = std::min(to[i + k], std::max(TShort(carried[k] + add), gap[at + k]));
      to[i + k] = carried[k];
    }
    at += Offset;
    if (at >= period) at -= period;
  }
  for (; i < count; ++i) LowerOne(to, i, Offset, add, gap, period, at);
}

// LowerNearAs for an offset below a vector's length, known only when running.
template <class TShort, std::size_t... Before>
[[gnu::always_inline]] inline void LowerNear(TShort* to, std::size_t count, std::size_t offset, TShort add,
                                             const TShort* gap, std::size_t period, std::size_t at,
                                             std::index_sequence<Before...>) {
  (void)((offset == Before + 1 && (LowerNearAs<Before + 1>(to, count, add, gap, period, at), true)) || ...);
}

// to[i] = min(to[i], max(to[i - offset] + add, gap[(phase + i) % period])) for i below `count`,
// in ascending order: each source is worked out before it is read, so the column applies as often
// as it fits. `gap` holds `period` + one vector's values, repeating.
template <class TShort>
[[gnu::always_inline]] inline void LowerPeriodicAs(TShort* to, std::size_t count, std::size_t offset, TShort add,
                                                   const TShort* gap, std::size_t period, std::size_t phase) {
  using TVector = typename TLanes<TShort>::TVector;
  std::size_t at = phase;
  std::size_t i = 0;
  constexpr std::size_t Lanes = sizeof(TVector) / sizeof(TShort);
  if (offset >= 2 * Lanes) {
    i = LowerPeriodicByVectors<TVector>(to, count, offset, add, gap, period, at);
  } else if (offset >= Lanes) {
    i = LowerCarried<TVector>(to, count, offset, add, gap, period, at, std::make_index_sequence<Lanes>());
  } else {
    // Half vectors would each read what the one before has just stored, mostly straddling two
    // stores, which the processor cannot pass on: slower than one by one.
    return LowerNear(to, count, offset, add, gap, period, at, std::make_index_sequence<Lanes - 1>());
  }
  for (; i < count; ++i) LowerOne(to, i, offset, add, gap, period, at);
}

// How a column runs through a block of counts: pieces of Piece counts, their sources Offset
// before them, by rows (sources all before the piece; Gap, when given, marking what to leave as it
// is), from one piece to the next as an odometer over the slower groups within the block: per
// group, its stride and how many counts after the first. Or, where the groups it takes within the
// block all run fast, as one stretch through the block (Period set), whose gap mask repeats.
struct TColumnPass {
  std::size_t Offset = 0;
  std::size_t Start = 0;  // its first count past the block's
  std::size_t Piece = 0;
  std::size_t Period = 0;
  std::size_t Phase = 0;
  const void* Gap = nullptr;
  std::vector<std::pair<std::size_t, int>> Odometer;
  std::size_t Counts = 0;  // in all, per block
};

template <class TShort>
[[gnu::always_inline]] inline void RunPassAs(TShort* at, const TColumnPass& pass, TShort add) {
  const std::size_t dims = pass.Odometer.size();
  int digit[32] = {};  // a lattice of at most MostStates (2^23) counts steps through fewer groups
  const TShort* gap = static_cast<const TShort*>(pass.Gap);
  if (pass.Period > 0) return LowerPeriodicAs(at, pass.Piece, pass.Offset, add, gap, pass.Period, pass.Phase);
  for (;;) {
    LowerRowAs(at, pass.Piece, pass.Offset, add, gap);
    std::size_t d = 0;
    for (; d < dims; ++d) {
      const auto [stride, steps] = pass.Odometer[d];
      if (digit[d] < steps) {
        ++digit[d];
        at += stride;
        break;
      }
      at -= std::size_t(digit[d]) * stride;
      digit[d] = 0;
    }
    if (d == dims) return;
  }
}

// Most of the lattice's time goes here: vector units that compare eight values at once, where
// the processor has them, more than halve it.
[[gnu::target_clones("avx2", "default")]] void RunPass(std::int16_t* at, const TColumnPass& pass, std::int16_t add) {
  RunPassAs(at, pass, add);
}

[[gnu::target_clones("avx2", "default")]] void RunPass(std::int32_t* at, const TColumnPass& pass, std::int32_t add) {
  RunPassAs(at, pass, add);
}

[[gnu::target_clones("avx2", "default")]] void RunPass(std::int64_t* at, const TColumnPass& pass, std::int64_t add) {
  RunPassAs(at, pass, add);
}

}  // namespace

bool TLatticeValues::Fits(const std::vector<int>& sizes) {
  std::size_t counts = 1;
  for (const int size : sizes) {
    counts *= std::size_t(size) + 1;
    if (counts > MostStates) return false;
  }
  return true;
}

std::optional<TLatticeValues> TLatticeValues::Plan(const std::vector<int>& sizes, const std::vector<TBoundColumn>& columns,
                                                   const std::vector<TPlanWeight>& prices, TPlanWeight unit,
                                                   TPlanWeight reached, const std::vector<char>& spent) {
  const std::size_t groups = sizes.size();
  if (groups == 0 || unit <= 0) return std::nullopt;
  if (!Fits(sizes)) return std::nullopt;  // before looking at a single column
  std::size_t counts = 1;
  for (const int size : sizes) counts *= std::size_t(size) + 1;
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
  else if (mostShort <= MostShortfall<std::int16_t>) values.FShort = std::vector<std::int16_t>();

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
  }
  DropSameTakes(values.FColumns);
  for (const TColumn& column : values.FColumns) {
    for (const auto& take : column.Takes) ++takers[std::size_t(take.first)];
  }

  // Groups few columns take run fastest through the index: a column's counts then lie in long
  // stretches, over every count of the groups before the first one it takes.
  values.FOrder.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) values.FOrder[g] = g;
  std::stable_sort(values.FOrder.begin(), values.FOrder.end(), [&](std::size_t a, std::size_t b) { return takers[a] < takers[b]; });
  values.FRank.assign(groups, 0);
  for (std::size_t r = 0; r < groups; ++r) values.FRank[values.FOrder[r]] = r;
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

void TLatticeValues::DropSameTakes(std::vector<TColumn>& columns) {
  // The shared pools' single applications at their levels often take the same unit as others.
  std::vector<std::vector<std::pair<int, int>>> takes;
  takes.reserve(columns.size());
  for (const TColumn& column : columns) {
    takes.push_back(column.Takes);
    std::sort(takes.back().begin(), takes.back().end());
  }
  std::vector<std::size_t> order(columns.size());
  for (std::size_t c = 0; c < order.size(); ++c) order[c] = c;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (takes[a] != takes[b]) return takes[a] < takes[b];
    return columns[a].Short < columns[b].Short;
  });
  std::vector<char> dropped(columns.size(), 0);
  for (std::size_t i = 1; i < order.size(); ++i) dropped[order[i]] = takes[order[i]] == takes[order[i - 1]];
  std::vector<TColumn> kept;
  kept.reserve(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (!dropped[c]) kept.push_back(std::move(columns[c]));
  }
  columns = std::move(kept);
}

bool TLatticeValues::Fill(TPromotionSolverState& state, std::size_t blockBytes) {
  return std::visit([&](auto& shortfall) { return FillAs(shortfall, state, blockBytes); }, FShort);
}

template <class TShort>
bool TLatticeValues::FillAs(std::vector<TShort>& values, TPromotionSolverState& state, std::size_t blockBytes) {
  const std::size_t groups = FSizes.size();
  const std::size_t counts = FCounts;
  state.CountMemory(counts * sizeof(TShort));

  // The values take up to tens of megabytes, and bringing in their pages takes milliseconds: they
  // are set out a piece at a time, each counted, so that a short budget is kept here too.
  std::uint64_t pending = 0;  // counts updated and not yet counted towards the budget
  const auto counted = [&](std::size_t updated) {
    pending += updated;
    if (pending < CountsPerLook) return false;
    const bool reached = state.DeadlineReached(unsigned(pending / CountsPerStep));
    pending %= CountsPerStep;
    return reached;
  };
  const TShort cap = TShort(FMostShort + 1);
  values.clear();
  values.reserve(counts);
  while (values.size() < counts) {
    const std::size_t piece = std::min(CountsPerLook, counts - values.size());
    values.resize(values.size() + piece);
    if (counted(piece)) return false;
  }
  // Applying nothing falls short by the prices of every unit, one group after the other; a
  // spent group's units cannot be left so.
  TShort* shortfall = values.data();
  for (const std::size_t g : FOrder) {
    const std::size_t stride = FStride[g];
    for (int k = 1; k <= FSizes[g]; ++k) {
      // Both terms at most the cap, which is below half of what the values hold: in their width.
      const TShort add = FSpent[g] ? cap : TShort(std::min<TPlanWeight>(cap, FPrices[g] * k));
      for (std::size_t at = 0; at < stride; at += CountsPerLook) {
        const std::size_t piece = std::min(CountsPerLook, stride - at);
        TShort* __restrict into = shortfall + std::size_t(k) * stride + at;
        const TShort* __restrict from = shortfall + at;
        for (std::size_t i = 0; i < piece; ++i) into[i] = std::min(cap, TShort(from[i] + add));
        if (counted(piece)) return false;
      }
    }
  }
  if (state.DeadlineReached(unsigned(pending / CountsPerStep) + 1)) return false;
  pending = 0;

  // Blocks: the counts of the slower groups one after the other, each block all counts of the
  // faster ones, small enough to stay in the cache while every column runs through it. A
  // column's sources lie in its block or the ones before, which are done by then: the values are
  // the same as column after column through the whole lattice.
  const auto blockOf = [&](std::size_t ranks) { return ranks == groups ? counts : FStride[FOrder[ranks]]; };
  std::size_t inner = groups;  // ranks below this lie within a block
  while (inner > 1 && blockOf(inner) * sizeof(TShort) > blockBytes) --inner;
  const std::size_t block = blockOf(inner);

  // How each column runs through a block: the same in every block.
  std::vector<TColumnPass> passes;
  passes.reserve(FColumns.size());
  std::map<std::vector<std::pair<std::size_t, int>>, std::vector<TShort>> gaps;  // by the faster groups' takes
  std::map<std::vector<std::pair<std::size_t, int>>, std::vector<TShort>> periodicGaps;  // by the groups' takes
  for (const TColumn& column : FColumns) {
    TColumnPass pass;
    std::vector<int> least(groups, 0);  // per group, what the column takes
    std::size_t first = inner;  // the fastest group within the block the column takes, by rank
    std::size_t last = 0;       // and the slowest
    bool within = false;
    for (const auto& [group, units] : column.Takes) {
      const std::size_t g = std::size_t(group);
      const std::size_t r = FRank[g];
      least[g] = units;
      pass.Offset += std::size_t(units) * FStride[g];
      if (r >= inner) continue;
      pass.Start += std::size_t(units) * FStride[g];
      first = std::min(first, r);
      last = std::max(last, r);
      within = true;
    }
    std::size_t slower = inner;  // the odometer's groups, by rank, start here
    if (!within) {  // the whole block, its sources all in blocks before
      pass.Piece = block;
    } else if (const std::size_t run = FStride[FOrder[first]] * std::size_t(FSizes[FOrder[first]] - least[FOrder[first]] + 1);
               first < last && run >= LongRun) {
      // Runs through the fastest group the column takes, over the counts it takes enough of: a
      // slower group it takes puts their sources all before them, and there is no mask to read.
      pass.Piece = run;
      slower = first + 1;
    } else if (FStride[FOrder[last]] >= 16) {
      // Rows of the slowest group's counts within the block, their sources in the rows before;
      // counts of the faster groups the column takes too few of are left out by a gap mask.
      const std::size_t row = FStride[FOrder[last]];
      pass.Piece = row - (pass.Start - std::size_t(least[FOrder[last]]) * row);
      slower = last;
      if (first < last) {
        std::vector<std::pair<std::size_t, int>> key;
        for (std::size_t r = first; r < last; ++r) key.emplace_back(r, least[FOrder[r]]);
        std::vector<TShort>& gap = gaps[key];
        if (gap.empty()) {
          gap.assign(row, 0);
          for (std::size_t r = first; r < last; ++r) {
            const std::size_t g = FOrder[r];
            const std::size_t period = FStride[g] * std::size_t(FSizes[g] + 1);
            for (std::size_t start = 0; start < row; start += period) {
              std::fill_n(gap.begin() + std::ptrdiff_t(start), std::size_t(least[g]) * FStride[g],
                          std::numeric_limits<TShort>::max());
            }
          }
        }
        pass.Gap = gap.data() + (row - pass.Piece);
      }
    } else {
      // Rows that short would leave the vector units idle: one stretch through the block instead,
      // the counts of the groups the column takes too few of left out by a mask that repeats
      // with the slowest one's counts (many times over, so that it seldom starts again).
      const std::size_t cycle = FStride[FOrder[last]] * std::size_t(FSizes[FOrder[last]] + 1);
      const std::size_t period = cycle * ((PeriodAtLeast + cycle - 1) / cycle);
      std::vector<std::pair<std::size_t, int>> key;
      for (std::size_t r = first; r <= last; ++r) key.emplace_back(r, least[FOrder[r]]);
      std::vector<TShort>& gap = periodicGaps[key];
      if (gap.empty()) {
        gap.assign(period + sizeof(typename TLanes<TShort>::TVector) / sizeof(TShort), 0);
        for (std::size_t i = 0; i < gap.size(); ++i) {
          for (std::size_t r = first; r <= last; ++r) {
            const std::size_t g = FOrder[r];
            if (int(i / FStride[g] % std::size_t(FSizes[g] + 1)) < least[g]) gap[i] = std::numeric_limits<TShort>::max();
          }
        }
      }
      pass.Piece = block - pass.Start;
      pass.Period = period;
      pass.Phase = pass.Start % period;
      pass.Gap = gap.data();
    }
    pass.Counts = pass.Piece;
    for (std::size_t r = slower; r < inner; ++r) {
      const std::size_t g = FOrder[r];
      if (FSizes[g] == least[g]) continue;  // one count only: nothing to step through
      pass.Odometer.emplace_back(FStride[g], FSizes[g] - least[g]);
      pass.Counts *= std::size_t(FSizes[g] - least[g] + 1);
    }
    passes.push_back(std::move(pass));
  }

  std::vector<int> outer(groups, 0);
  std::size_t blockBase = 0;
  for (;;) {
    for (std::size_t c = 0; c < passes.size(); ++c) {
      const auto& takes = FColumns[c].Takes;
      // Where the slower groups' counts are too few for the column, it does not apply.
      if (!std::all_of(takes.begin(), takes.end(), [&](const auto& take) {
            const std::size_t g = std::size_t(take.first);
            return FRank[g] < inner || outer[g] >= take.second;
          })) {
        continue;
      }
      RunPass(shortfall + blockBase + passes[c].Start, passes[c], TShort(FColumns[c].Short));
      if (counted(passes[c].Counts)) return false;
    }
    std::size_t r = inner;
    for (; r < groups; ++r) {
      const std::size_t g = FOrder[r];
      if (outer[g] < FSizes[g]) {
        ++outer[g];
        blockBase += FStride[g];
        break;
      }
      blockBase -= std::size_t(outer[g]) * FStride[g];
      outer[g] = 0;
    }
    if (r >= groups) break;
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
