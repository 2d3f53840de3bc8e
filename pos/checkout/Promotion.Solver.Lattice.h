#pragma once

// Whether whole applications reach a weight from a count of the groups, for every count at once:
// dynamic programming over the lattice of counts (every group from 0 to its size), each column
// applied any number of times. Where the lattice is small it settles in milliseconds what a
// branch and bound over the relaxation cannot: carts whose many near-equal allocations keep the
// relaxation a little above the best one.
//
// It keeps, per count, how far the best allocation falls short of the unit prices of the count
// (every column is worth at most the prices of its units), and only up to a plan in hand: what
// falls shorter cannot beat that plan. So four bytes a count mostly suffice, two where the plan
// falls short of the prices by little, eight where by far. Internal to the solver.

#include "Promotion.Solver.Bound.h"
#include "Promotion.Solver.State.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// What working a lattice out costs: the counts it updates in all, and the memory its values take
// (past the processor's caches, every pass through them waits for memory).
struct TLatticeWork {
  std::uint64_t Steps = 0;
  std::size_t Bytes = 0;
};

class TLatticeValues {
public:
  // Counts of more than this many states are left to the other bounds (2 to 8 bytes each).
  static constexpr std::size_t MostStates = std::size_t(1) << 23;
  // Whether the counts of `sizes` (per group) are few enough.
  static bool Fits(const std::vector<int>& sizes);
  // Nor is a lattice worked out whose columns would take more steps than this in all (a step
  // takes a nanosecond or two).
  static constexpr std::uint64_t MostSteps = 150'000'000;

  // Over `sizes` (per group), with `columns` (Takes and Weight) and `prices` per group, such that no
  // column weighs more than the prices of its units. `unit` divides every weight (a weight is a
  // whole number of applications' worth). Only what allocations that weigh `reached` or more from
  // the full counts pass through is kept exactly. Nothing when the lattice or its work is too
  // large or the shortfall allowed does not fit. The values are worked out by Fill. Groups marked
  // in `spent` (when given) are never left with units unused: an allocation within a count uses
  // every unit of them there.
  static std::optional<TLatticeValues> Plan(const std::vector<int>& sizes, const std::vector<TBoundColumn>& columns,
                                            const std::vector<TPlanWeight>& prices, TPlanWeight unit, TPlanWeight reached,
                                            const std::vector<char>& spent = {});

  // How many counts Fill updates in all: its work.
  std::uint64_t Steps() const { return FSteps; }

  // The memory its values take once filled (Fill counts it).
  std::size_t Bytes() const {
    return std::visit([this](const auto& shortfall) { return FCounts * sizeof(shortfall[0]); }, FShort);
  }

  TLatticeWork Work() const { return {FSteps, Bytes()}; }

  // Works the values out, its steps counted towards the budget of `state`, in blocks of counts
  // of at most `blockBytes` where the lattice is larger (half the second-level cache of most
  // processors; tests make them small). False when the budget runs out first.
  static constexpr std::size_t BlockBytes = std::size_t(256) << 10;
  bool Fill(TPromotionSolverState& state, std::size_t blockBytes = BlockBytes);

  // Whether the columns weigh `weight` or more in whole applications within `counts` (each at
  // most its size). Exact where a plan from the full counts that weighs `reached` or more passes
  // through `counts` and leaves the rest to weigh `weight`: that is, where `weight` is what is left
  // of a target of at least `reached` once the columns applied on the way are taken off. Elsewhere
  // a false answer still holds: the columns do not weigh that much there.
  bool Reaches(const std::vector<int>& counts, TPlanWeight weight) const;

  // At most what the columns weigh in whole applications within `counts`, wherever the lattice
  // is; exactly that where Reaches is exact.
  TPlanWeight MostWithin(const std::vector<int>& counts) const;

  // The most the columns weigh in whole applications within the full counts (after Fill).
  TPlanWeight Best() const { return FBest; }

  // An allocation within the full counts that weighs Best (after Fill): how often each of the
  // columns given to Plan applies.
  std::vector<int> BestAllocation() const;

private:
  TLatticeValues() = default;

  struct TColumn {
    std::vector<std::pair<int, int>> Takes;
    std::size_t Given;   // its index among the columns given to Plan
    std::int64_t Short;  // how far it falls short of the prices of its units, in units
  };

  // Of columns that take the same units, only the first of those that fall least short: the
  // others change no value and no best allocation, and would only add to the work.
  static void DropSameTakes(std::vector<TColumn>& columns);

  template <class TShort>
  bool FillAs(std::vector<TShort>& shortfall, TPromotionSolverState& state, std::size_t blockBytes);

  std::int64_t ShortAt(std::size_t index) const {
    return std::visit([index](const auto& shortfall) { return std::int64_t(shortfall[index]); }, FShort);
  }

  std::vector<int> FSizes;
  std::vector<char> FSpent;          // per group
  std::size_t FGiven = 0;            // columns given to Plan
  std::size_t FCounts = 0;           // of the lattice
  std::vector<TColumn> FColumns;     // those a plan of `reached` may apply
  std::vector<std::size_t> FOrder;   // the groups, fastest through the index first
  std::vector<std::size_t> FRank;    // per group, its place in FOrder
  std::uint64_t FSteps = 0;
  TPlanWeight FUnit = 1;
  std::vector<std::size_t> FStride;   // per group
  std::vector<TPlanWeight> FPrices;   // per group, in units, each rounded up to a whole unit
  // Per count, in units, at most FMostShort + 1.
  std::variant<std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<std::int16_t>> FShort;
  std::int64_t FMostShort = 0;        // what a plan of `reached` falls short at most
  TPlanWeight FPricedTop = 0;       // the prices of the full counts, in units
  TPlanWeight FBest = 0;
};
