#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Orders of the pools an allocation applies that are tried when it is turned into a plan.
constexpr int MostPoolOrders = 24;

// The lattices kept for the search take no more memory than this.
constexpr std::size_t MostKeptBytes = std::size_t(64) << 20;

// Before a lattice is filled, the prices of at most this many choices of level are looked at to
// see whether choosing first bounds them tighter.
constexpr int MostLevelsAhead = 64;
// Below the first lattice, choosing first is worth it where it takes at least a quarter off what
// the lattice could gain over the plan in hand; less, and the lattice itself (its allocation
// showing where to look next) mostly settles more for its work. The first lattice is the largest
// and seldom settles where choosing a level bounds tighter at all: there any tightening will do.
constexpr TPlanWeight TighterByShare = 4;

}  // namespace

std::vector<TPromotionSearch::TLevelPool> TPromotionSearch::LevelPools() const {
  std::vector<TLevelPool> pools;
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    const TSharedPool& pool = S.Pools[p];
    if (pool.Groups.size() < 2) continue;
    // Pools priced per unit have no single applications to choose among: they stay as they are.
    const auto first = std::find(FColumnPool.begin(), FColumnPool.end(), int(p));
    if (first == FColumnPool.end() || FColumns[std::size_t(first - FColumnPool.begin())].Pool != int(p)) continue;
    TLevelPool levels{int(p), 0, std::vector<int>(S.Groups.size(), -1)};
    const auto price = [&](std::size_t at) { return S.Groups[std::size_t(pool.Groups[at])].Price(); };
    for (std::size_t i = 0; i < pool.Groups.size(); ++i) {
      if (i > 0 && price(i) != price(i - 1)) ++levels.Levels;
      levels.LevelOf[std::size_t(pool.Groups[i])] = levels.Levels;
    }
    ++levels.Levels;
    pools.push_back(std::move(levels));
  }
  if (pools.size() > 64) pools.clear();  // the kept lattices tell their pools apart by bits
  return pools;
}

std::vector<std::uint64_t> TPromotionSearch::SpentBy(const std::vector<int>& chosen) const {
  std::vector<std::uint64_t> spentBy(S.Groups.size(), 0);
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) {
    if (chosen[i] < 0) continue;
    for (std::size_t g = 0; g < S.Groups.size(); ++g) {
      const int level = FLevelPools[i].LevelOf[g];
      if (level >= 0 && level < chosen[i]) spentBy[g] |= std::uint64_t(1) << i;
    }
  }
  return spentBy;
}

std::optional<TPromotionSearch::TLevelColumns> TPromotionSearch::LevelColumns(const std::vector<int>& chosen) const {
  if (!TLatticeValues::Fits(S.Remaining)) return std::nullopt;  // before its prices are worked out
  TLevelColumns level;
  level.Spent.assign(S.Groups.size(), 0);
  const std::vector<std::uint64_t> spentBy = SpentBy(chosen);
  for (std::size_t g = 0; g < level.Spent.size(); ++g) level.Spent[g] = spentBy[g] != 0;
  std::vector<int> levelOf(S.Pools.size(), -1);  // per pool, its chosen level
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) levelOf[std::size_t(FLevelPools[i].Pool)] = chosen[i];
  // With no group spent, the columns another one takes the place of can go; else they stay, as
  // the one in their place may leave a unit unused that has to be spent.
  const bool anySpent = std::find(level.Spent.begin(), level.Spent.end(), 1) != level.Spent.end();
  const std::vector<TBoundColumn>& from = anySpent ? FColumns : FBoundColumns;
  level.Columns.reserve(from.size());
  for (std::size_t c = 0; c < from.size(); ++c) {
    const TBoundColumn& column = from[c];
    const int at = column.Pool >= 0 ? levelOf[std::size_t(column.Pool)] : -1;
    if (at >= 0 && (column.LowLevel > at || column.HighLevel < at)) continue;
    level.Columns.push_back(column);
    level.Columns.back().Weight = InCents(column.Weight);
    level.Origin.push_back(anySpent ? c : FBoundOrigin[c]);
  }
  // Prices of these columns alone: closer to what they weigh, they leave fewer columns within
  // reach of the plan in hand and shortfalls small enough for four bytes.
  std::vector<long double> capacity(S.Remaining.begin(), S.Remaining.end());
  const TRelaxation relaxation = SolveRelaxation(capacity, level.Columns, [this] { return S.DeadlineReached(); });
  const long double perValue = static_cast<long double>(FScoreScale) * (FInCents ? 1 : 100);
  level.Prices = UnitPrices(S.Groups.size(), relaxation.Prices, perValue, level.Columns);
  TPlanWeight priced = 0;
  for (std::size_t g = 0; g < level.Prices.size(); ++g) priced += S.Remaining[g] * level.Prices[g];
  level.Bound = FromCents(priced);
  return level;
}

std::optional<TLatticeValues> TPromotionSearch::LevelLattice(const std::vector<int>& chosen, TPlanWeight reached,
                                                             std::vector<std::size_t>& origin, bool& below,
                                                             TPlanWeight& bound) const {
  below = false;
  std::optional<TLevelColumns> level = LevelColumns(chosen);
  if (!level) return std::nullopt;
  origin = std::move(level->Origin);
  bound = level->Bound;
  below = Whole(bound) < reached;
  if (below) return std::nullopt;
  return TLatticeValues::Plan(S.Remaining, level->Columns, level->Prices, FAppScale, InCents(reached), level->Spent);
}

std::optional<std::vector<std::vector<int>>> TPromotionSearch::TighterLevels(const std::vector<int>& chosen,
                                                                             TPlanWeight bound,
                                                                             TPlanWeight reached) const {
  int levels = 0;
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) {
    if (chosen[i] < 0) levels += FLevelPools[i].Levels;
  }
  if (levels == 0 || levels > MostLevelsAhead) return std::nullopt;
  const bool atRoot = std::all_of(chosen.begin(), chosen.end(), [](int level) { return level < 0; });
  std::optional<std::vector<std::vector<int>>> tightest;
  TPlanWeight tightestBound = bound;
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) {
    if (chosen[i] >= 0) continue;
    std::vector<std::pair<TPlanWeight, std::vector<int>>> choices;
    TPlanWeight most = -Unbounded;
    for (int level = 0; level < FLevelPools[i].Levels && most < tightestBound; ++level) {
      if (S.DeadlineReached()) return std::nullopt;
      std::vector<int> choice = chosen;
      choice[i] = level;
      const std::optional<TLevelColumns> columns = LevelColumns(choice);
      if (!columns) return std::nullopt;
      most = std::max(most, columns->Bound);
      if (Whole(columns->Bound) >= reached) choices.emplace_back(columns->Bound, std::move(choice));
    }
    if (most >= tightestBound || (!atRoot && (bound - most) * TighterByShare < bound - reached)) continue;
    std::stable_sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    tightest.emplace();
    for (auto& [weight, choice] : choices) tightest->push_back(std::move(choice));
    tightestBound = most;
  }
  return tightest;
}

TPlan TPromotionSearch::PlanOfColumns(const std::vector<int>& applied) {
  std::vector<const TRecipe*> chosen;
  const auto take = [&](const TRecipe* recipe) {
    Apply(*recipe, +1);
    chosen.push_back(recipe);
  };
  for (std::size_t c = 0; c < FSorted.size(); ++c) {
    for (int n = applied[c]; n > 0 && Fits(*FSorted[c]); --n) take(FSorted[c]);
  }
  // Each pool's applications as one recipe over the units its columns take, its rewards on the
  // cheapest: one pool may have to spend another's cheap units first, so their orders are tried.
  std::vector<std::vector<int>> takes(S.Pools.size(), std::vector<int>(S.Groups.size(), 0));
  std::vector<int> applications(S.Pools.size(), 0);
  std::vector<int> order;
  for (std::size_t c = FSorted.size(); c < FColumns.size(); ++c) {
    const int pool = FColumns[c].Pool;
    if (applied[c] == 0 || pool < 0) continue;
    if (applications[std::size_t(pool)] == 0) order.push_back(pool);
    applications[std::size_t(pool)] += applied[c];
    for (const auto& [group, units] : FColumns[c].Takes) takes[std::size_t(pool)][std::size_t(group)] += units * applied[c];
  }
  std::sort(order.begin(), order.end());
  const std::size_t before = chosen.size();
  int orders = 0;
  do {
    bool all = true;
    for (const int p : order) {
      const TSharedPool& pool = S.Pools[std::size_t(p)];
      std::vector<int> rewards(S.Groups.size(), 0), buys = takes[std::size_t(p)];
      int left = applications[std::size_t(p)] * pool.RewardQty;
      for (const int g : pool.Groups) {
        rewards[std::size_t(g)] = std::min(buys[std::size_t(g)], left);
        buys[std::size_t(g)] -= rewards[std::size_t(g)];
        left -= rewards[std::size_t(g)];
      }
      TRecipePtr recipe = S.PoolRecipeWith(p, rewards, buys);
      if (!recipe) {
        all = false;
        break;
      }
      take(recipe.get());
      Keep(std::move(recipe));
    }
    if (all) break;
    while (chosen.size() > before) {
      Apply(*chosen.back(), -1);
      chosen.pop_back();
    }
  } while (++orders < MostPoolOrders && std::next_permutation(order.begin(), order.end()));
  return Unwind(chosen, Greedy(TGreedyRank::PerUnit, true));
}

std::optional<TPromotionSearch::TLevelBranch> TPromotionSearch::LevelBranch(const std::vector<int>& chosen,
                                                                          const std::vector<int>& applied) const {
  std::vector<int> used(S.Groups.size(), 0);
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    for (const auto& [group, units] : FColumns[c].Takes) used[std::size_t(group)] += units * applied[c];
  }
  std::optional<TLevelBranch> branch;
  int most = -1;  // applications of the pool branched on; a pool that holds as it is counts as none
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) {
    if (chosen[i] >= 0) continue;
    const TLevelPool& pool = FLevelPools[i];
    int applications = 0, low = 0, high = pool.Levels - 1;
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      if (applied[c] == 0 || FColumns[c].Pool != pool.Pool) continue;
      applications += applied[c];
      low = std::max(low, FColumns[c].LowLevel);
      high = std::min(high, FColumns[c].HighLevel);
    }
    bool holds = low <= high;
    for (std::size_t g = 0; g < S.Groups.size() && holds; ++g) {
      holds = pool.LevelOf[g] < 0 || pool.LevelOf[g] >= low || used[g] == S.Remaining[std::size_t(g)];
    }
    const int weight = holds || applications == 0 ? 0 : applications;
    if (weight > most) {
      most = weight;
      branch = TLevelBranch{i, low};
    }
  }
  return branch;
}

std::optional<TLatticeWork> TPromotionSearch::PlanPoolLevels(TPlanWeight reached) {
  FLevelPools = LevelPools();
  if (FLevelPools.empty() || S.DeadlineHit()) return std::nullopt;
  std::vector<std::size_t> origin;
  bool below = false;
  TPlanWeight bound = 0;
  const std::optional<TLatticeValues> lattice =
      LevelLattice(std::vector<int>(FLevelPools.size(), -1), reached, origin, below, bound);
  if (below) return TLatticeWork{};
  if (!lattice) return std::nullopt;
  return lattice->Work();
}

bool TPromotionSearch::SettleByPoolLevels(TPlan& best, double share) {
  if (FLevelPools.empty() || S.DeadlineHit()) return false;
  // Every loop below reads the deadline; none runs past the share.
  S.CapShare(share);
  struct TLiftCap {
    TPromotionSolverState& State;
    ~TLiftCap() { State.LiftShareCap(); }
  } lift{S};
  // Depth first over the choices of each pool's dearest reward level, every pool free at first.
  // A lattice bounds every choice below it; where it weighs no more than the best plan met, the
  // plans as heavy as that one below it are all within its values, which are kept for the search.
  std::vector<std::vector<int>> open{std::vector<int>(FLevelPools.size(), -1)};
  std::vector<TLevelLattice> kept;
  std::size_t keptBytes = 0;
  bool keepAll = true;
  const auto forgetKept = [&] {
    for (const TLevelLattice& lattice : kept) S.UncountMemory(lattice.Values.Bytes());
    kept.clear();
    keptBytes = 0;
  };
  const bool proved = [&] {
    while (!open.empty()) {
      if (S.DeadlineReached()) return false;
      const std::vector<int> chosen = std::move(open.back());
      open.pop_back();
      const TPlanWeight reached = WeightOf(best);
      if (Whole(FBound) < reached) continue;  // the prices alone show it
      std::vector<std::size_t> origin;
      bool below = false;
      TPlanWeight priced = 0;
      std::optional<TLatticeValues> lattice = LevelLattice(chosen, reached, origin, below, priced);
      if (below) continue;  // so do the prices of its columns
      if (!lattice) return false;
      // Where a pool's levels bound every choice tighter than this lattice could, its choices
      // are searched without filling it.
      if (std::optional<std::vector<std::vector<int>>> tighter = TighterLevels(chosen, priced, reached)) {
        for (std::vector<int>& choice : *tighter) open.push_back(std::move(choice));
        continue;
      }
      if (S.DeadlineHit()) return false;
      if (!lattice->Fill(S)) {
        S.UncountMemory(lattice->Bytes());
        if (S.DeadlineHit()) return false;
        continue;  // lighter than the plan in hand throughout
      }
      const TPlanWeight bound = FromCents(lattice->Best());
      std::vector<int> applied(FColumns.size(), 0);
      if (bound > reached) {
        const std::vector<int> allocation = lattice->BestAllocation();
        for (std::size_t c = 0; c < allocation.size(); ++c) applied[origin[c]] += allocation[c];
        const TPlan plan = PlanOfColumns(applied);
        if (IsBetterPlan(plan, best)) {
          best = plan;
          // The lattices kept for a lighter plan no longer serve.
          if (WeightOf(best) > reached) forgetKept();
        }
      }
      if (bound <= WeightOf(best)) {
        keepAll = keepAll && keptBytes + lattice->Bytes() <= MostKeptBytes;
        if (keepAll) {
          keptBytes += lattice->Bytes();
          kept.push_back({SpentBy(chosen), std::move(*lattice)});
        } else {
          S.UncountMemory(lattice->Bytes());
        }
        continue;
      }
      S.UncountMemory(lattice->Bytes());
      const std::optional<TLevelBranch> branch = LevelBranch(chosen, applied);
      if (!branch) return false;  // the pools spend each other's units: a bound only
      // The level nearest the allocation's is tried first.
      std::vector<int> levels(std::size_t(FLevelPools[branch->At].Levels));
      for (std::size_t level = 0; level < levels.size(); ++level) levels[level] = int(level);
      std::stable_sort(levels.begin(), levels.end(), [&](int a, int b) {
        return std::abs(a - branch->Level) > std::abs(b - branch->Level);
      });
      for (const int level : levels) {
        open.push_back(chosen);
        open.back()[branch->At] = level;
      }
    }
    return true;
  }();
  if (!proved || !keepAll) forgetKept();
  if (!proved) return false;
  FLevelsBound = WeightOf(best);
  FLevelLattices = std::move(kept);
  return true;
}

TPlanWeight TPromotionSearch::LevelsBound() const {
  std::uint64_t unused = 0;
  for (std::size_t i = 0; i < FLevelPools.size(); ++i) {
    if (S.PoolUsed[std::size_t(FLevelPools[i].Pool)] == 0) unused |= std::uint64_t(1) << i;
  }
  // Plans lighter than the best one are not in the lattices.
  TPlanWeight most = FLevelsBound - FPathWeight - FAppScale;
  for (const TLevelLattice& lattice : FLevelLattices) {
    // A unit left that only a pool already applied had to spend: no plan of the lattice passes here.
    bool passes = true;
    for (std::size_t g = 0; g < S.Groups.size() && passes; ++g) {
      passes = lattice.SpentBy[g] == 0 || S.Remaining[g] == 0 || (lattice.SpentBy[g] & unused) != 0;
    }
    if (passes) most = std::max(most, FromCents(lattice.Values.MostWithin(S.Remaining)));
  }
  return most;
}
