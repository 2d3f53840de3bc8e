#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr unsigned ProgramStepWork = 64;

// For a divisor above zero, whatever the sign of the dividend.
TPlanWeight DivideRoundingUp(TPlanWeight dividend, TPlanWeight divisor) {
  return dividend / divisor + (dividend % divisor > 0 ? 1 : 0);
}

// Beyond this many recipes GLPK takes longer than a budget to solve even the relaxation, and
// setting the program up is not counted towards the clock.
constexpr std::size_t MostProgramRecipes = 20'000;

// A proof by the program may take this part of the budget at most; a search then goes on instead.
constexpr int ProofsPerBudget = 16;

// Carts up to this many units are solved with the pools' rows of buys above rewards, and from
// GomoryFromUnits with GLPK's Gomory cuts as well (see TAllocationProgram::UseCuts). On carts of
// about a hundred units the cuts prove the best allocation much sooner; on dense carts of forty
// they took GLPK's brief share at the root without an allocation, and the cart then waited for its
// second turn. Larger carts go without either: they slow the search for good allocations.
constexpr int CutsUpToUnits = 120;
constexpr int GomoryFromUnits = 61;

// Carts up to this many units have GLPK's turn for the rank branch by pseudocosts. Where the
// savings are proved and only the rank is left, it settles the rank sooner: on the benchmark's
// dense 40-unit carts of 27 seeds, 14 % fewer were cut short (six runs each way), with no change
// at 25 units; at 100 units 10 % more were cut short.
constexpr int RankByPseudocostsUpToUnits = 60;

// Up to this many units, a question for the program goes first to the program that holds the
// mixes by their units (see TAllocationProgram), with this part of the question's time, and then
// to the program with every set whole if that did not settle it. Larger carts' mixes have too
// many splits to weigh.
constexpr int MixesByUnitsUpToUnits = 120;
constexpr double MixesByUnitsShare = 0.5;
// For the whole cart's best, where it proves the most carts, it has more: on the benchmark's
// 40-unit carts over ten seeds, 0.8 left about one cart in a thousand fewer cut short and two
// fewer past 50 ms than half (five paired runs).
constexpr double ProgrammedByUnitsShare = 0.8;

}  // namespace

TPlan TPromotionSearch::Greedy(TGreedyRank rank, bool poolsLast, std::optional<Currency> most) {
  SortRecipes();
  std::vector<const TRecipe*> chosen;
  Currency lines;
  while (!S.DeadlineReached()) {
    const TRecipe* pick = nullptr;
    const auto consider = [&](const TRecipe* recipe) {
      if (most && lines + recipe->Discount > *most) return;
      if (!pick) pick = recipe;
      else if (rank == TGreedyRank::PerUnit ? SavesMorePerUnit(*recipe, *pick)
               : rank == TGreedyRank::PerPrice ? SavesMorePerPrice(*recipe, *pick)
                                               : recipe->Discount > pick->Discount) {
        pick = recipe;
      }
    };
    TWorkCounter work(S);
    for (const TRecipe* recipe : FSorted) {
      if (work.Step()) break;
      if (Fits(*recipe)) consider(recipe);
    }
    if (work.Done()) break;
    // Pool recipes made for this step; only the one picked, if any, is kept until the call ends.
    std::vector<TRecipePtr> made;
    for (std::size_t p = 0; p < S.Pools.size() && !(poolsLast && pick); ++p) {
      if (S.PoolUsed[p] != 0) continue;
      int available = 0;
      for (int g : S.Pools[p].Groups) available += S.Remaining[g];
      const int most = available / (S.Pools[p].BuyQty + S.Pools[p].RewardQty);
      for (int applications : {1, most}) {
        if (applications < 1) continue;
        if (TRecipePtr recipe = S.CheapestRewardsPoolRecipe(int(p), applications)) {
          consider(recipe.get());
          made.push_back(std::move(recipe));
        }
      }
    }
    if (!pick) break;
    for (TRecipePtr& recipe : made) {
      if (recipe.get() == pick) Keep(std::move(recipe));
    }
    Apply(*pick, +1);
    lines += pick->Discount;
    chosen.push_back(pick);
  }
  TPlan plan;
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
    Apply(**it, -1);
    plan = Extend(plan, *it);
  }
  return plan;
}

void TPromotionSearch::Keep(TRecipePtr recipe) {
  S.CountMemory(sizeof(TRecipe) + 2 * sizeof(int) * recipe->Used.size() + 2 * recipe->Key.size() +
                sizeof(recipe->Takes[0]) * recipe->Takes.size() + 4 * sizeof(void*));
  FGreedyRecipes.push_back(std::move(recipe));
}

TPlan TPromotionSearch::Allocated(const std::vector<int>& counts) {
  std::vector<long double> recipes, pools;
  SplitAmounts({counts.begin(), counts.end()}, recipes, pools);
  TPlan rounded = RoundedFrom(recipes, pools, true);
  TPlan byColumns = PlanOfColumns(counts);
  return IsBetterPlan(byColumns, rounded) ? byColumns : rounded;
}

TPlan TPromotionSearch::RoundedFrom(const std::vector<long double>& recipeAmounts,
                                    const std::vector<long double>& poolAmounts, bool poolsLast, int lastPool) {
  std::vector<const TRecipe*> chosen;
  const auto take = [&](const TRecipe* recipe) {
    Apply(*recipe, +1);
    chosen.push_back(recipe);
  };
  std::vector<std::size_t> poolOrder(S.Pools.size());
  for (std::size_t p = 0; p < poolOrder.size(); ++p) poolOrder[p] = p;
  if (lastPool >= 0) std::rotate(poolOrder.begin() + lastPool, poolOrder.begin() + lastPool + 1, poolOrder.end());
  const auto takePools = [&] {
    for (const std::size_t p : poolOrder) {
      std::vector<int> buyOrder = S.Pools[p].Groups;
      std::stable_sort(buyOrder.begin(), buyOrder.end(),
                       [&](int a, int b) { return FPrices[std::size_t(a)] < FPrices[std::size_t(b)]; });
      for (int applications = int(poolAmounts[p] + 1e-6L); applications > 0; --applications) {
        if (TRecipePtr recipe = S.CheapestRewardsPoolRecipe(int(p), applications, buyOrder)) {
          take(recipe.get());
          Keep(std::move(recipe));
          break;
        }
      }
    }
  };
  if (!poolsLast) takePools();
  std::vector<std::size_t> order(recipeAmounts.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return recipeAmounts[a] > recipeAmounts[b]; });
  for (std::size_t i : order) {
    for (int n = int(recipeAmounts[i] + 1e-6L); n > 0 && Fits(*FSorted[i]); --n) take(FSorted[i]);
  }
  if (poolsLast) takePools();
  return Unwind(chosen, Greedy(TGreedyRank::PerUnit, poolsLast));
}

TPlan TPromotionSearch::Unwind(const std::vector<const TRecipe*>& applied, TPlan rest) {
  for (auto it = applied.rbegin(); it != applied.rend(); ++it) {
    Apply(**it, -1);
    rest = Extend(rest, *it);
  }
  return rest;
}

TPlan TPromotionSearch::PoolLast(double share) {
  // One entry per pool and price its rewards may reach.
  struct TLevel {
    std::size_t Pool;
    Currency Top;
    int Most;      // applications the pool's units allow at this level
    int Within;    // applications on the units at the level and dearer alone
    int Step;      // between the numbers of applications tried so far
    int Best = 0;  // the number of applications of the best plan so far
    TPlan Plan;
  };
  std::vector<TLevel> levels;
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    const TSharedPool& pool = S.Pools[p];
    int available = 0;
    for (int g : pool.Groups) available += S.Remaining[std::size_t(g)];
    const int most = available / (pool.BuyQty + pool.RewardQty);
    // A pool over a single group rewards the same units whatever applies before it; the others'
    // tries allocate it with the other rules.
    if (most <= 0 || pool.Groups.size() == 1) continue;
    // Dearest level first: the other quick plans put the pools' rewards on the cheapest units.
    for (std::size_t level = pool.Groups.size(); level-- > 0;) {
      const Currency top = S.Groups[std::size_t(pool.Groups[level])].Price();
      if (level + 1 < pool.Groups.size() && S.Groups[std::size_t(pool.Groups[level + 1])].Price() == top) continue;
      // Buys cost at least the dearest reward, and rewards at most it.
      int notCheaper = 0, notDearer = 0;
      for (int g : pool.Groups) {
        const Currency price = S.Groups[std::size_t(g)].Price();
        if (price >= top) notCheaper += S.Remaining[std::size_t(g)];
        if (price <= top) notDearer += S.Remaining[std::size_t(g)];
      }
      const int mostAt = std::min({most, notCheaper / pool.BuyQty, notDearer / pool.RewardQty});
      if (mostAt <= 0) continue;
      levels.push_back({p, top, mostAt, notCheaper / (pool.BuyQty + pool.RewardQty), std::max(1, (mostAt + 7) / 8), 0, {}});
    }
  }
  // A large cart allows each pool a hundred numbers of applications and more, too many to try
  // them all at every level. First, at every level, the applications its units and the dearer
  // ones make on their own, every cheaper unit going to other rules (where a pool that gives its
  // dearest units away pays most, that is mostly the best plan). Then level by level, the best
  // of those first: every eighth of the range, then halving steps around the best number. Each
  // try is a small branch and bound, and a cart with several pools and many price levels can
  // spend most of the budget on them: they stop at their share, leaving the rest to the search,
  // and the levels most likely to pay have had theirs by then.
  const auto enough = [&] { return S.DeadlineReached() || S.BudgetShareSpent(share); };
  TPlan best;
  const auto tryAt = [&](TLevel& level, int applications) {
    TPlan plan = PoolLastAt(level.Pool, level.Top, applications);
    if (level.Best == 0 || IsBetterPlan(plan, level.Plan)) {
      level.Plan = plan;
      level.Best = applications;
    }
    if (IsBetterPlan(plan, best)) best = plan;
  };
  for (TLevel& level : levels) {
    if (level.Within < 1) continue;
    if (enough()) return best;
    tryAt(level, level.Within);
  }
  std::stable_sort(levels.begin(), levels.end(), [](const TLevel& a, const TLevel& b) { return IsBetterPlan(a.Plan, b.Plan); });
  for (TLevel& level : levels) {
    for (int applications = level.Most; applications > 0; applications -= level.Step) {
      if (applications == level.Within) continue;
      if (enough()) return best;
      tryAt(level, applications);
    }
    for (int step = level.Step / 2; step > 0; step /= 2) {
      const int around = level.Best;
      for (const int applications : {around + step, around - step}) {
        if (applications < 1 || applications > level.Most) continue;
        if (enough()) return best;
        tryAt(level, applications);
      }
    }
  }
  return best;
}

TPlan TPromotionSearch::PoolLastAt(std::size_t p, Currency top, int applications) {
  const TSharedPool& pool = S.Pools[p];
  const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
  // Worth more than any plan: every reward and buy held back, every cheap pool unit taken.
  const TPlanWeight bonus = TPlanWeight(S.CartTotal.Raw() + 1) * FScoreScale;
  const int rewardRow = int(S.Groups.size());
  const int buyRow = rewardRow + 1;
  std::vector<char> cheap(S.Groups.size(), 0);
  for (int g : pool.Groups) cheap[std::size_t(g)] = S.Groups[std::size_t(g)].Price() < top;
  std::vector<TBoundColumn> columns(FColumns.begin(), FColumns.begin() + std::ptrdiff_t(FSorted.size()));
  // The other pools over a single group (as a rule on the same item code makes them) reward the
  // same units whatever they apply after: their columns are exact, and they go before this pool.
  std::vector<std::size_t> singleGroupColumns;  // their columns of FColumns, after the recipes'
  for (std::size_t c = FSorted.size(); c < FColumns.size(); ++c) {
    const std::size_t other = std::size_t(FColumnPool[c]);
    if (other == p || S.Pools[other].Groups.size() != 1) continue;
    singleGroupColumns.push_back(c);
    columns.push_back(FColumns[c]);
  }
  for (TBoundColumn& column : columns) {
    for (const auto& [g, units] : column.Takes) {
      if (cheap[std::size_t(g)]) column.Weight += units * bonus;
    }
  }
  for (int g : pool.Groups) {
    const Currency price = S.Groups[std::size_t(g)].Price();
    if (price <= top) {
      const TPlanWeight saving = TPlanWeight(TPromotionSolverState::RewardDiscountFor(rule, price).Raw()) * FScoreScale;
      columns.push_back({{{g, 1}, {rewardRow, 1}}, 0, saving + bonus + (cheap[std::size_t(g)] ? bonus : 0)});
    }
    if (price >= top) columns.push_back({{{g, 1}, {buyRow, 1}}, 0, bonus});
  }
  for (TBoundColumn& column : columns) column.Value = ValueOf(column.Weight);
  std::vector<int> capacity(S.Remaining);
  capacity.push_back(applications * pool.RewardQty);
  capacity.push_back(applications * pool.BuyQty);
  const TBranchedBound allocation = BranchedBound(capacity, columns, FCuts, FAppScale, static_cast<long double>(FScoreScale) * 100,
                                                  0, Unbounded, 40, [this] { return S.DeadlineReached(); });
  if (allocation.Best.empty()) return {};
  std::vector<long double> amounts(FColumns.size(), 0);
  std::copy_n(allocation.Best.begin(), FSorted.size(), amounts.begin());
  for (std::size_t i = 0; i < singleGroupColumns.size(); ++i) amounts[singleGroupColumns[i]] = allocation.Best[FSorted.size() + i];
  std::vector<long double> recipes, pools;
  SplitAmounts(amounts, recipes, pools);
  pools[p] = applications;
  return RoundedFrom(recipes, pools, true, int(p));
}

std::vector<TPlan> TPromotionSearch::Programmed(const std::vector<Currency>& thresholds, double share, const TPlan* inHand,
                                                std::optional<double> rankShare) {
  SortRecipes();
  std::vector<TPlan> plans;
  if (S.BudgetShareSpent(share) || FSorted.size() > MostProgramRecipes) return plans;
  // GLPK asks between its steps (nodes of its branch and bound): each counts as work.
  const auto stopAt = [&](double until) {
    return [this, until] { return S.DeadlineReached(ProgramStepWork) || S.BudgetShareSpent(until); };
  };
  const std::function<bool()> stop = stopAt(share);
  // Its rank as well: where GLPK proves it, the search is left only the order among equal plans.
  std::optional<TProgramBest> held;
  if (inHand) held = TProgramBest{std::nullopt, TProgramBest::TProof::None, inHand->Score.Raw(), RankOf(*inHand)};
  const int rankMilliseconds = rankShare ? std::max(1, int(*rankShare * S.BudgetMilliseconds())) : INT_MAX;
  const auto solve = [&](TAllocationProgram& program, double until) {
    TuneBySize(program);
    std::optional<TProgramBest> best = program.SolveBest(FPriorityScale / FAppScale, S.MillisecondsUntilShare(until),
                                                         stopAt(until), held ? &*held : nullptr, rankMilliseconds);
    // Every turn of the program is over the whole cart: a turn before solved the same relaxation
    // (which is the same with the mixes by units).
    if (!FProgramRelaxed) NoteRelaxation(program);
    return best;
  };
  std::optional<TAllocationProgram> program;
  std::optional<TProgramBest> best;
  bool byUnits = MixesByUnitsServe();
  if (byUnits) {
    program.emplace(S, FSorted, true);
    best = solve(*program, S.ShareSpent() + (share - S.ShareSpent()) * ProgrammedByUnitsShare);
  }
  if (!best || best->Proof == TProgramBest::TProof::None) {
    program.emplace(S, FSorted);
    byUnits = false;
    std::optional<TProgramBest> whole = solve(*program, share);
    if (whole && (!best || whole->Proof != TProgramBest::TProof::None || whole->LinesRaw >= best->LinesRaw)) best = whole;
  }
  if (!best) return plans;
  // Without an allocation, none ranks above the plan in hand.
  plans.push_back(best->Allocation ? PlanOf(*best->Allocation, true) : *inHand);
  FProgramProves = best->Proof != TProgramBest::TProof::None;
  FProgramPlanSavesMost = FProgramProves && plans.front().Score.Raw() == best->LinesRaw;
  FProgramBound = Unbounded;
  FProgramPlan.reset();
  if (best->Proof == TProgramBest::TProof::Lines) FProgramBound = BelowSavings(best->LinesRaw);
  if (best->Proof == TProgramBest::TProof::Whole) {
    FProgramBound = WeightOf(*best);
    FProgramPlan = best->Allocation ? ProvedPlan(*best) : *inHand;
  }
  // Held to what a threshold leaves to save, the fractions of a mix's sets can take units whose
  // best split into sets saves more: that plan then pays less than the threshold. The plans under
  // the thresholds come from whole sets.
  const auto worth = [&](Currency t) { return ThresholdWorthTrying(t, plans.front().Score); };
  if (byUnits && FOrderDiscount && std::any_of(thresholds.begin(), thresholds.end(), worth)) {
    program.emplace(S, FSorted);
    TuneBySize(*program);
  }
  AddPlansUnderThresholds(*program, thresholds, plans.front().Score, share, stop, plans);
  return plans;
}

std::vector<TPlan> TPromotionSearch::ProgrammedUnderThresholds(const std::vector<Currency>& thresholds,
                                                               Currency lineSavings, double share) {
  SortRecipes();
  std::vector<TPlan> plans;
  const auto worth = [&](Currency t) { return ThresholdWorthTrying(t, lineSavings); };
  if (!FOrderDiscount || std::none_of(thresholds.begin(), thresholds.end(), worth)) return plans;
  if (S.BudgetShareSpent(share) || FSorted.size() > MostProgramRecipes) return plans;
  TAllocationProgram program(S, FSorted);
  TuneBySize(program);
  const auto stop = [&] { return S.DeadlineReached(ProgramStepWork) || S.BudgetShareSpent(share); };
  AddPlansUnderThresholds(program, thresholds, lineSavings, share, stop, plans);
  return plans;
}

void TPromotionSearch::AddPlansUnderThresholds(TAllocationProgram& program, const std::vector<Currency>& thresholds,
                                               Currency lineSavings, double share, const std::function<bool()>& stop,
                                               std::vector<TPlan>& plans) {
  if (!FOrderDiscount) return;
  std::vector<Currency> worthKeeping;
  for (const Currency t : thresholds) {
    if (ThresholdWorthTrying(t, lineSavings)) worthKeeping.push_back(t);
  }
  std::sort(worthKeeping.begin(), worthKeeping.end());
  for (std::size_t i = 0; i < worthKeeping.size() && !stop(); ++i) {
    // What is left of the time, shared among the thresholds still to try.
    const int milliseconds = S.MillisecondsUntilShare(share) / int(worthKeeping.size() - i);
    const std::optional<TProgramBest> kept = program.Solve(S.CartTotal - worthKeeping[i], milliseconds, stop);
    if (!kept) continue;
    if (kept->Proof == TProgramBest::TProof::Lines) NoteThresholdProof(worthKeeping[i], Currency::FromRaw(kept->LinesRaw));
    plans.push_back(PlanOf(*kept->Allocation, false));
  }
}

void TPromotionSearch::NoteThresholdProof(Currency threshold, Currency mostLines) {
  const Currency least = S.CartTotal - mostLines;
  for (auto at = FThresholds.begin(); at != FThresholds.end(); ++at) {
    if (at->Amount != threshold) continue;
    // Where every such plan leaves the next threshold to pay as well, this stretch has none: its
    // bound is then the next one's, which keeps the thresholds' Least in order.
    const auto next = std::find_if(at, FThresholds.end(), [&](const TThreshold& t) { return t.Amount > threshold; });
    const Currency most = next == FThresholds.end() ? least : std::min(least, next->Amount);
    if (most <= at->Least) continue;
    at->Least = most;
    at->AtLeast = OrderDiscountOf(most);
  }
}

void TPromotionSearch::PrepareProgramProofs() {
  SortRecipes();
  if (FSorted.size() > MostProgramRecipes) return;
  if (!FProgramRelaxed) {
    TAllocationProgram program(S, FSorted);
    TuneBySize(program);
    NoteRelaxation(program);
  }
  FProgramProves = true;
}

void TPromotionSearch::TuneBySize(TAllocationProgram& program) const {
  program.UseCuts(UnitsLeft() <= CutsUpToUnits, UnitsLeft() >= GomoryFromUnits);
  program.RankByPseudocosts(UnitsLeft() <= RankByPseudocostsUpToUnits);
}

void TPromotionSearch::NoteRelaxation(TAllocationProgram& program) {
  FProgramRelaxed = program.Relaxed(S.MillisecondsUntilShare(1.0) / ProofsPerBudget);
  FProgramRecipe.clear();
  for (std::size_t i = 0; i < FSorted.size(); ++i) FProgramRecipe.emplace(FSorted[i], i);
}

bool TPromotionSearch::ThresholdWorthTrying(Currency threshold, Currency lineSavings) const {
  const Currency remainder = std::max(Currency(), S.CartTotal - lineSavings);
  const Currency pays = remainder - OrderDiscountOf(remainder);
  return threshold > remainder && threshold <= S.CartTotal && threshold - OrderDiscountOf(threshold) <= pays;
}

std::optional<TPromotionSearch::TProofTime> TPromotionSearch::ProofTime() {
  if (FSorted.size() > MostProgramRecipes || S.DeadlineReached(unsigned(FSorted.size() + S.Groups.size()))) {
    return std::nullopt;
  }
  const int milliseconds = std::min(S.MillisecondsUntilShare(1.0), S.BudgetMilliseconds() / ProofsPerBudget);
  return TProofTime{milliseconds, S.ShareSpent() + double(milliseconds) / std::max(1, S.BudgetMilliseconds())};
}

std::optional<TPromotionSearch::TProgramProof> TPromotionSearch::ProgramProof(TPlanWeight target) {
  const std::optional<TProofTime> time = ProofTime();
  if (!time) return std::nullopt;
  const bool byUnits = ByUnitsFirst();
  std::optional<TAllocationProgram> program(std::in_place, S, FSorted, byUnits);
  // The relaxation is the same with the mixes by units.
  if (const std::optional<std::int64_t> relaxed = program->MostLinesRelaxed(time->Milliseconds);
      relaxed && BelowSavings(*relaxed) < target) {
    return TProgramProof{BelowSavings(*relaxed), false, {}};
  }
  return ProveByUnitsFirst(program, byUnits, target, time->Until,
                           [&](TAllocationProgram& asked, double by) { return ReachProof(asked, target, by); });
}

std::optional<TPromotionSearch::TProgramProof> TPromotionSearch::ProveByUnitsFirst(std::optional<TAllocationProgram>& program,
                                                                                   bool byUnits, TPlanWeight target,
                                                                                   double until, const TProve& prove) {
  double last = until;
  if (byUnits) {
    const double started = S.ShareSpent();
    std::optional<TProgramProof> proof = prove(*program, started + (until - started) * MixesByUnitsShare);
    // A bound at or above the target settles nothing: the program with whole sets may.
    const bool settled = proof && (proof->Bound < target || proof->Reached);
    NoteByUnits(settled);
    if (settled) return proof;
    last = std::min(1.0, until + (S.ShareSpent() - started));
  }
  if (byUnits || !program) program.emplace(S, FSorted);
  return prove(*program, last);
}

std::optional<TPromotionSearch::TProgramProof> TPromotionSearch::ReachProof(TAllocationProgram& program, TPlanWeight target,
                                                                            double until) {
  // The least savings a plan of the target's weight can have, and the rank it then needs. Nothing
  // saves more than that: it would weigh more than the target.
  const TPlanWeight lines = DivideRoundingUp(target - FRankHigh, FScoreScale);
  const std::int64_t linesFrom = std::int64_t(lines);
  const std::int64_t rank = std::int64_t(DivideRoundingUp(target - lines * FScoreScale, FAppScale));
  const auto stop = [&] { return S.DeadlineReached(ProgramStepWork) || S.BudgetShareSpent(until); };
  const TProgramReach reach =
      program.Reach(FPriorityScale / FAppScale, linesFrom, rank, S.MillisecondsUntilShare(until), stop);
  if (reach.Proof == TProgramReach::TProof::NoneSaves) return TProgramProof{BelowSavings(linesFrom - 1), false, {}};
  if (reach.Allocation) {
    TPlan plan = PlanOf(*reach.Allocation, false);
    if (WeightOf(plan) >= target) return TProgramProof{target, true, std::move(plan)};
  }
  if (reach.Proof != TProgramReach::TProof::Highest) return std::nullopt;
  return TProgramProof{std::max(BelowSavings(linesFrom - 1), ProgramWeight(linesFrom, reach.Rank)), false, {}};
}

bool TPromotionSearch::PoolBoxRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to, TPlanWeight target) {
  if (FBillMode || !FProgramProves) return false;
  const std::optional<TProofTime> time = ProofTime();
  if (!time) return false;
  const std::size_t groups = S.Groups.size();
  TPoolBox box{moves[from].Recipe->PoolIndex, INT_MAX, 0, std::vector<int>(groups, INT_MAX), std::vector<int>(groups, 0),
               std::vector<int>(groups, INT_MAX), std::vector<int>(groups, 0)};
  TWorkCounter work(S);
  for (std::size_t i = from; i < to; ++i) {
    if (work.Step()) return false;
    const TRecipe& move = *moves[i].Recipe;
    box.LeastApplications = std::min(box.LeastApplications, move.Applications);
    box.MostApplications = std::max(box.MostApplications, move.Applications);
    for (std::size_t g = 0; g < groups; ++g) {
      box.LeastRewards[g] = std::min(box.LeastRewards[g], move.Rewards[g]);
      box.MostRewards[g] = std::max(box.MostRewards[g], move.Rewards[g]);
      box.LeastUsed[g] = std::min(box.LeastUsed[g], move.Used[g]);
      box.MostUsed[g] = std::max(box.MostUsed[g], move.Used[g]);
    }
  }
  if (work.Done()) return false;
  const bool out = HeldRuledOut(target, time->Until, [&](TAllocationProgram& asked) { return asked.HoldPool(box); });
  FPoolBoxesRuledOut += out;
  return out;
}

bool TPromotionSearch::RecipesBoxRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to,
                                          TPlanWeight target, double share) {
  if (FBillMode || !FProgramProves) return false;
  const std::optional<TProofTime> time = ProofTime();
  if (!time) return false;
  std::vector<std::size_t> recipes;
  for (std::size_t i = from; i < to; ++i) {
    const auto found = FProgramRecipe.find(moves[i].Recipe);
    if (found == FProgramRecipe.end()) return false;
    recipes.push_back(found->second);
  }
  return HeldRuledOut(target, std::min(time->Until, S.ShareSpent() + share),
                      [&](TAllocationProgram& asked) { return asked.HoldAnyOf(recipes); });
}

bool TPromotionSearch::HeldRuledOut(TPlanWeight target, double until, const std::function<bool(TAllocationProgram&)>& hold) {
  const bool byUnits = ByUnitsFirst();
  std::optional<TAllocationProgram> program(std::in_place, S, FSorted, byUnits);
  // Each program asked is one of this question's alone.
  const std::optional<TProgramProof> proof =
      ProveByUnitsFirst(program, byUnits, target, until, [&](TAllocationProgram& asked, double by) -> std::optional<TProgramProof> {
        TuneBySize(asked);
        if (!hold(asked)) return std::nullopt;
        return ReachProof(asked, target, by);
      });
  return proof && proof->Bound < target && !S.DeadlineHit();
}

bool TPromotionSearch::MixesByUnitsServe() {
  SortRecipes();
  if (UnitsLeft() > MixesByUnitsUpToUnits) return false;
  if (!FHasMixByUnits) {
    // Each such mix's units must come at few enough prices (or kinds) for its split to count them:
    // one that cannot be split leaves the program by units nothing to prove.
    std::vector<int> mixes;
    bool split = true;
    for (const TRecipe* recipe : FSorted) {
      const TPromotion& rule = S.Rules[std::size_t(recipe->RuleIndex)];
      if (!TAllocationProgram::AggregatesMix(rule) || std::find(mixes.begin(), mixes.end(), recipe->RuleIndex) != mixes.end()) continue;
      mixes.push_back(recipe->RuleIndex);
      split = split && TAllocationProgram::MixKinds(S, rule) <= TMixSplit::MostPrices;
    }
    FHasMixByUnits = !mixes.empty() && split;
  }
  return *FHasMixByUnits;
}

bool TPromotionSearch::ByUnitsFirst() {
  return MixesByUnitsServe() && FByUnitsMisses <= FByUnitsSettles;
}

void TPromotionSearch::NoteByUnits(bool settled) { ++(settled ? FByUnitsSettles : FByUnitsMisses); }

std::optional<TPromotionSearch::TProgramProof> TPromotionSearch::BillProgramProof(Currency savings, TPlanWeight target,
                                                                                   std::optional<double> share) {
  if (FSorted.size() > MostProgramRecipes || S.DeadlineReached(unsigned(FSorted.size() + S.Groups.size()))) {
    return std::nullopt;
  }
  const double until = share.value_or(S.ShareSpent() + 1.0 / ProofsPerBudget);
  const bool byUnits = ByUnitsFirst();
  std::optional<TAllocationProgram> program;
  if (byUnits) program.emplace(S, FSorted, true);
  return ProveByUnitsFirst(program, byUnits, target, until,
                           [&](TAllocationProgram& asked, double by) { return BillReachProof(asked, savings, target, by); });
}

std::optional<TPromotionSearch::TProgramProof> TPromotionSearch::BillReachProof(TAllocationProgram& program, Currency savings,
                                                                                TPlanWeight target, double until) {
  const auto stop = [&] { return S.DeadlineReached(ProgramStepWork) || S.BudgetShareSpent(until); };
  const std::int64_t toPay = (S.CartTotal - savings).Raw();
  const auto score = [&](std::int64_t saved) { return saved + OrderDiscountOf(Currency::FromRaw(toPay - saved)).Raw(); };
  // Ranks in the program's terms, each application's within its rule's priority less one.
  const std::int64_t rankHigh = std::int64_t(FRankHigh / FAppScale);
  const std::int64_t rankLow = -rankHigh - UnitsLeft();
  // The least score that reaches the target at any rank, and at the highest. They differ by one
  // at most: the ranks span less than one score step.
  const auto scoreFor = [&](std::int64_t rank) {
    return std::int64_t(DivideRoundingUp(target - TPlanWeight(rank) * FAppScale, FScoreScale));
  };
  const std::int64_t anyRank = scoreFor(rankLow);
  const std::int64_t someRank = scoreFor(rankHigh);
  bool settled = true;
  // Whether some allocation saving from `from` to `to` reaches the target at a rank of `rank` or
  // more; settled stays true only where the program proves that none does.
  const auto reaches = [&](std::int64_t from, std::int64_t to, std::int64_t rank) -> std::optional<TPlan> {
    if (from > to) return std::nullopt;
    const int milliseconds = std::min(S.MillisecondsUntilShare(1.0), S.MillisecondsUntilShare(until));
    const TProgramReach reach = program.Reach(FPriorityScale / FAppScale, from, rank, milliseconds, stop, to);
    if (reach.Allocation) {
      TPlan plan = PlanOf(*reach.Allocation, false);
      plan.Score += OrderDiscountOf(Currency::FromRaw(toPay) - plan.Score);
      if (WeightOf(plan) >= target) return plan;
    }
    const bool none = reach.Proof == TProgramReach::TProof::NoneSaves ||
                      (reach.Proof == TProgramReach::TProof::Highest && reach.Rank < rank);
    settled = settled && none;
    return std::nullopt;
  };
  // The stretches of what is left to pay, from the top: [from, to) each.
  std::vector<std::pair<std::int64_t, std::int64_t>> stretches;
  std::int64_t to = toPay + 1;
  for (auto it = FThresholds.rbegin(); it != FThresholds.rend(); ++it) {
    if (it->Amount.Raw() >= to) continue;
    stretches.emplace_back(it->Least.Raw(), to);
    to = it->Amount.Raw();
  }
  stretches.emplace_back(0, to);
  // What a plan saves from here is a whole number of the program's savings step. Between two
  // such amounts the bill discount, rounded to cents, can fall by more than the savings rise.
  const std::int64_t step = program.SavingsStep();
  for (const auto& [payFrom, payTo] : stretches) {
    if (toPay - payFrom < 0) continue;
    const std::int64_t least = (std::max<std::int64_t>(0, toPay - payTo + 1) + step - 1) / step * step;
    const std::int64_t most = (toPay - payFrom) / step * step;
    if (least > most) continue;
    // The least savings of the stretch whose score is at least `wanted`: within a stretch the
    // score never falls from one whole number of steps to the next.
    const auto savingsFor = [&](std::int64_t wanted) {
      std::int64_t low = 0, high = (most - least) / step + 1;
      while (low < high) {
        const std::int64_t middle = low + (high - low) / 2;
        if (score(least + middle * step) >= wanted) high = middle;
        else low = middle + 1;
      }
      return least + low * step;
    };
    const std::int64_t fromAny = savingsFor(anyRank);
    if (std::optional<TPlan> plan = reaches(fromAny, most, rankLow)) return TProgramProof{target, true, std::move(*plan)};
    if (someRank < anyRank) {
      const std::int64_t needed = std::int64_t(DivideRoundingUp(target - TPlanWeight(someRank) * FScoreScale, FAppScale));
      if (std::optional<TPlan> plan = reaches(savingsFor(someRank), fromAny - 1, needed)) {
        return TProgramProof{target, true, std::move(*plan)};
      }
    }
    if (!settled || S.DeadlineHit()) return std::nullopt;
  }
  return TProgramProof{target - 1, false, {}};
}

std::optional<TPlan> TPromotionSearch::ProvedPlan(const TProgramBest& best) {
  TPlan plan = PlanOf(*best.Allocation, false);
  if (WeightOf(plan) != WeightOf(best)) return std::nullopt;
  return plan;
}

TPlan TPromotionSearch::PlanOf(const TProgramAllocation& allocation, bool complete) {
  std::vector<const TRecipe*> chosen;
  bool fits = true;
  const auto take = [&](const TRecipe* recipe) {
    Apply(*recipe, +1);
    chosen.push_back(recipe);
  };
  for (std::size_t i = 0; i < allocation.Recipes.size() && fits; ++i) {
    for (int n = allocation.Recipes[i]; n > 0 && fits; --n) {
      fits = Fits(*FSorted[i]);
      if (fits) take(FSorted[i]);
    }
  }
  for (const TProgramPool& part : allocation.Pools) {
    if (!fits) break;
    TRecipePtr recipe = S.PoolRecipeWith(part.Pool, part.Rewards, part.Buys);
    fits = recipe != nullptr;
    if (fits) {
      take(recipe.get());
      Keep(std::move(recipe));
    }
  }
  if (fits) return Unwind(chosen, complete ? Greedy(TGreedyRank::PerUnit) : TPlan{});
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) Apply(**it, -1);
  return {};
}

TPlan TPromotionSearch::Incumbent() {
  std::vector<const TRecipe*> chosen;
  for (std::size_t g = 0; g < S.Groups.size(); ++g) {
    const TRecipe* best = nullptr;
    for (const TRecipePtr& recipe : S.RecipeList) {
      if (recipe->Used[g] != 1) continue;
      if (!best || recipe->Discount > best->Discount ||
          (recipe->Discount == best->Discount && PriorityOf(*recipe) > PriorityOf(*best))) {
        best = recipe.get();
      }
    }
    if (best) chosen.insert(chosen.end(), S.Groups[g].Units.size(), best);
  }
  TPlan plan;
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) plan = Extend(plan, *it);
  return plan;
}

int TPromotionSearch::UnitsOf(const TRecipe& recipe) {
  int units = 0;
  for (const auto& take : recipe.Takes) units += take.second;
  return units;
}

int TPromotionSearch::UnitsLeft() const {
  int units = 0;
  for (const int count : S.Remaining) units += count;
  return units;
}

bool TPromotionSearch::SavesMorePerUnit(const TRecipe& a, const TRecipe& b) {
  return __int128(a.Discount.Raw()) * UnitsOf(b) > __int128(b.Discount.Raw()) * UnitsOf(a);
}

Currency TPromotionSearch::PriceOf(const TRecipe& recipe) const {
  Currency price;
  for (const auto& [g, count] : recipe.Takes) price += Currency(count) * S.Groups[g].Price();
  return price;
}

bool TPromotionSearch::SavesMorePerPrice(const TRecipe& a, const TRecipe& b) const {
  return __int128(a.Discount.Raw()) * PriceOf(b).Raw() > __int128(b.Discount.Raw()) * PriceOf(a).Raw();
}
