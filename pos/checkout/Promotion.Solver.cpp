#include "Promotion.Solver.h"

#include "Promotion.Solver.Bound.h"
#include "Promotion.Solver.Branch.h"
#include "Promotion.Solver.Memo.h"
#include "Promotion.Solver.Plan.h"
#include "Promotion.Solver.State.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

namespace {

constexpr TPlanWeight Unbounded = TPlanWeight(1) << 120;

// A recipe ready for the search: what it adds to a plan's weight, and by how much more than that
// the bound falls when it is applied (never below zero). Every plan through the recipe stays at
// least that far below the bound of the state it starts from.
struct TMove {
  const TRecipe* Recipe;
  TPlanWeight Weight;
  TPlanWeight Slack;
};

// What the search knows of a state: its best plan weighs at least Low (reached by applying Move
// first, or by applying nothing when Move is null) and at most High; Low == High when known.
struct TStateValue {
  TPlanWeight Low;
  TPlanWeight High;
  const TRecipe* Move;
};

// Finds the best plan in two steps. First the best weight: savings, then priority, then fewer
// applications, folded into one number so that a branch and bound can skip every state that
// cannot beat the plans in hand, equal ones included. Then, from the start, the first recipe in
// key order through which that weight is still reachable, again and again: since no recipe key is
// the start of another, that gives the plan with the smallest key among the best ones without
// comparing plans of equal weight one by one.
class TSearch {
public:
  TSearch(TPromotionSolverState& state, const TOrderDiscountFunction& orderDiscount,
          const std::vector<Currency>& thresholds)
      : S(state), FOrderDiscount(orderDiscount) {
    int units = 0;
    for (const TUnitGroup& group : S.Groups) units += int(group.Units.size());
    TPlanWeight priority = 1;
    for (const TPromotion& rule : S.Rules) priority = std::max(priority, rule.Priority < 0 ? -TPlanWeight(rule.Priority) : TPlanWeight(rule.Priority));
    // Each rank gets room for every value of the ranks below it; an application counts FAppScale
    // rather than 1, so that rounding the unit prices up cannot hide a difference of one. A power
    // of two, so that rounding a bound down to it is a mask.
    FAppScale = 1;
    while (FAppScale < 4 * (TPlanWeight(units) + 1)) FAppScale *= 2;
    FPriorityScale = FAppScale * (units + 1);
    FScoreScale = (2 * priority * units + 1) * FPriorityScale + FAppScale;
    if (FOrderDiscount) PrepareBillBound(thresholds);
  }

  TPlanWeight WeightOf(const TPlan& plan) const {
    return TPlanWeight(plan.Score.Raw()) * FScoreScale + TPlanWeight(plan.Priority) * FPriorityScale -
           plan.Applications * FAppScale;
  }

  // Prices the groups' units once every rule is prepared (see Promotion.Solver.Bound.h).
  void PreparePrices() {
    SortRecipes();
    const std::size_t groups = S.Groups.size();
    std::vector<TBoundColumn> columns;
    for (const TRecipe* recipe : FSorted) {
      const TPlanWeight weight = RecipeWeight(*recipe);
      columns.push_back({{recipe->Takes.begin(), recipe->Takes.end()}, ValueOf(weight), weight});
    }
    FColumnPool.assign(columns.size(), -1);
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      AddPoolColumns(S.Pools[p], columns);
      FColumnPool.resize(columns.size(), int(p));
    }
    std::vector<long double> capacity(S.Remaining.begin(), S.Remaining.end());
    const TRelaxation relaxation = SolveRelaxation(capacity, columns, [this] { return S.DeadlineReached(); });
    FPrices = UnitPrices(groups, relaxation.Prices, static_cast<long double>(FScoreScale) * 100, columns);
    FColumns = std::move(columns);
    PrepareCuts();
    SplitAmounts(relaxation.Amounts, FRelaxedRecipes, FRelaxedPools);
    for (const TRecipe* recipe : FSorted) FMoves.push_back(MoveOf(recipe));
    std::stable_sort(FMoves.begin(), FMoves.end(), MoveBefore);
    FBound = 0;
    for (std::size_t g = 0; g < groups; ++g) FBound += S.Remaining[g] * FPrices[g];
    PrepareStateHash();
  }

  // The whole-unit bound (see GroupBounds), its split aimed at `reached`, the weight of a plan in
  // hand. After PreparePrices.
  void PrepareGroupBound(TPlanWeight reached) {
    FGroupBest = GroupBounds(S.Remaining, FPrices, FColumns, static_cast<long double>(FScoreScale) * 100,
                             ValueOf(reached), [this] { return S.DeadlineReached(); });
    FGroupBound = 0;
    for (std::size_t g = 0; g < S.Groups.size(); ++g) FGroupBound += FGroupBest[g][std::size_t(S.Remaining[g])];
  }

  // The best plan from the current counts when it weighs more than `above`; nothing when no plan
  // does. When the budget runs out, the best plan met so far above `above`, if any.
  std::optional<TPlan> Run(bool billMode, TPlanWeight above) {
    FBillMode = billMode;
    FMemo = std::make_unique<TStateMemo<TStateValue>>(&FArena);
    const TPlanWeight bill = BillBound(Currency());
    const TBranchedBound whole = WholeBound(above + 1 - bill, Unbounded);
    const TPlanWeight reachable = Whole(whole.Bound + bill);
    if (reachable <= above) return std::nullopt;
    std::optional<TPlan> found;
    if (!billMode && !whole.Best.empty()) {
      TPlan allocated = Allocated(whole.Best);
      if (WeightOf(allocated) > above) {
        above = WeightOf(allocated) - 1;
        found = std::move(allocated);
      }
    }
    // When a plan in hand meets the bound, or the bound is settled without shared pools (whose
    // columns in the relaxation stand for more plans than there are) and outside the bill pass
    // (whose discount is only bounded), the bound is the best plan's weight: only the order of
    // equal plans is left to settle.
    if ((reachable == above + 1 || (whole.Settled && S.Pools.empty() && !billMode)) && !S.DeadlineHit()) {
      TPlan plan;
      if (Descend(Currency(), reachable, plan)) return plan;
      if (S.DeadlineHit()) return found;
    }
    AddState(Currency(), reachable);
    const TPlanWeight best = Search(Currency(), above, Unbounded);
    if (!S.DeadlineHit()) {
      if (best <= above) return found;
      TPlan plan;
      if (Descend(Currency(), best, plan)) return plan;
    }
    const TStateValue* root = FindState(Currency());
    if (!root || root->Low <= above) return found;
    return Witness(Currency());
  }

  // How a quick allocation ranks the applications that fit.
  enum class TGreedyRank { PerUnit, PerPrice, Whole };

  // A quick allocation over every kind: again and again the fitting application that saves the
  // most per unit it takes, per amount of the price it takes, or in all. With `poolsLast`, shared
  // pools only once nothing else fits: other rules then take the cheap units first, and the pools'
  // rewards fall on dearer ones. A fallback for a search cut short by the budget; a finished
  // search never ranks below it.
  TPlan Greedy(TGreedyRank rank, bool poolsLast = false) {
    SortRecipes();
    std::vector<const TRecipe*> chosen;
    while (!S.DeadlineReached()) {
      const TRecipe* pick = nullptr;
      const auto consider = [&](const TRecipe* recipe) {
        if (!pick) pick = recipe;
        else if (rank == TGreedyRank::PerUnit ? SavesMorePerUnit(*recipe, *pick)
                 : rank == TGreedyRank::PerPrice ? SavesMorePerPrice(*recipe, *pick)
                                                 : recipe->Discount > pick->Discount) {
          pick = recipe;
        }
      };
      for (const TRecipe* recipe : FSorted) {
        if (Fits(*recipe)) consider(recipe);
      }
      for (std::size_t p = 0; p < S.Pools.size() && !(poolsLast && pick); ++p) {
        if (S.PoolUsed[p] != 0) continue;
        int available = 0;
        for (int g : S.Pools[p].Groups) available += S.Remaining[g];
        const int most = available / (S.Pools[p].BuyQty + S.Pools[p].RewardQty);
        for (int applications : {1, most}) {
          if (applications < 1) continue;
          if (TRecipePtr recipe = S.CheapestRewardsPoolRecipe(int(p), applications)) {
            consider(recipe.get());
            FGreedyRecipes.push_back(std::move(recipe));
          }
        }
      }
      if (!pick) break;
      Apply(*pick, +1);
      chosen.push_back(pick);
    }
    TPlan plan;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
      Apply(**it, -1);
      plan = Extend(plan, *it);
    }
    return plan;
  }

  // The relaxation's solution rounded down and completed by the quick allocation. Shared pools
  // go first (their rewards on the cheapest units still free, their buys on the units the
  // relaxation prices lowest) or, with `poolsLast`, after the other rules took their units. Close
  // to the best plan on large carts, where the search has no time to prove anything.
  TPlan Rounded(bool poolsLast) { return RoundedFrom(FRelaxedRecipes, FRelaxedPools, poolsLast); }

  // The whole allocation the whole-application bound met, as a plan: its recipes, then each shared
  // pool's applications as one recipe on the units left, then the quick allocation.
  TPlan Allocated(const std::vector<int>& counts) {
    std::vector<long double> recipes, pools;
    SplitAmounts({counts.begin(), counts.end()}, recipes, pools);
    return RoundedFrom(recipes, pools, true);
  }

  // A cut per rule (per shared pool) whose every column takes the same number of units, two or more.
  void PrepareCuts() {
    std::map<int, std::pair<std::set<int>, std::set<int>>> byOwner;  // groups, units per column
    for (std::size_t c = 0; c < FColumns.size(); ++c) {
      const int owner = c < FSorted.size() ? FSorted[c]->RuleIndex : int(S.Rules.size()) + FColumnPool[c];
      auto& [groups, sizes] = byOwner[owner];
      int units = 0;
      for (const auto& [g, count] : FColumns[c].Takes) {
        groups.insert(g);
        units += count;
      }
      sizes.insert(units);
    }
    for (const auto& [owner, sets] : byOwner) {
      if (sets.second.size() == 1 && *sets.second.begin() >= 2) {
        FCuts.push_back({{sets.first.begin(), sets.first.end()}, *sets.second.begin()});
      }
    }
  }

  // Applications per column of FColumns as applications per recipe of FSorted and per shared pool.
  void SplitAmounts(const std::vector<long double>& amounts, std::vector<long double>& recipes,
                    std::vector<long double>& pools) const {
    recipes.assign(amounts.begin(), amounts.begin() + std::ptrdiff_t(FSorted.size()));
    pools.assign(S.Pools.size(), 0);
    for (std::size_t c = FSorted.size(); c < amounts.size(); ++c) {
      int units = 0;
      for (const auto& take : FColumns[c].Takes) units += take.second;
      const TSharedPool& pool = S.Pools[std::size_t(FColumnPool[c])];
      pools[std::size_t(FColumnPool[c])] += amounts[c] * units / (pool.BuyQty + pool.RewardQty);
    }
  }

  // Applications per recipe of FSorted and per shared pool rounded down, then completed by the
  // quick allocation; shared pools before or after the recipes.
  TPlan RoundedFrom(const std::vector<long double>& recipeAmounts, const std::vector<long double>& poolAmounts,
                    bool poolsLast) {
    std::vector<const TRecipe*> chosen;
    const auto take = [&](const TRecipe* recipe) {
      Apply(*recipe, +1);
      chosen.push_back(recipe);
    };
    const auto takePools = [&] {
      for (std::size_t p = 0; p < S.Pools.size(); ++p) {
        std::vector<int> buyOrder = S.Pools[p].Groups;
        std::stable_sort(buyOrder.begin(), buyOrder.end(),
                         [&](int a, int b) { return FPrices[std::size_t(a)] < FPrices[std::size_t(b)]; });
        for (int applications = int(poolAmounts[p] + 1e-6L); applications > 0; --applications) {
          if (TRecipePtr recipe = S.CheapestRewardsPoolRecipe(int(p), applications, buyOrder)) {
            take(recipe.get());
            FGreedyRecipes.push_back(std::move(recipe));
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
    TPlan plan = Greedy(TGreedyRank::PerUnit, poolsLast);
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) {
      Apply(**it, -1);
      plan = Extend(plan, *it);
    }
    return plan;
  }

  // Quick plans for carts with shared pools. A pool's rewards fall on the cheapest of its units
  // still free when it applies, so good plans often leave the pool's cheap units to other rules.
  // For every pool, number of its applications and price its rewards may reach: the other rules
  // allocated by the whole-application bound with the pool's rewards and buys held back and every
  // pool unit cheaper than that price taken, then replayed as a plan with the pool last.
  TPlan PoolLast() {
    TPlan best;
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      const TSharedPool& pool = S.Pools[p];
      int available = 0;
      for (int g : pool.Groups) available += S.Remaining[std::size_t(g)];
      for (std::size_t level = 0; level < pool.Groups.size(); ++level) {
        const Currency top = S.Groups[std::size_t(pool.Groups[level])].Price();
        if (level > 0 && S.Groups[std::size_t(pool.Groups[level - 1])].Price() == top) continue;
        for (int applications = available / (pool.BuyQty + pool.RewardQty); applications > 0; --applications) {
          if (S.DeadlineReached()) return best;
          TPlan plan = PoolLastAt(p, top, applications);
          if (IsBetterPlan(plan, best)) best = plan;
        }
      }
    }
    return best;
  }

  TPlan PoolLastAt(std::size_t p, Currency top, int applications) {
    const TSharedPool& pool = S.Pools[p];
    const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
    // Worth more than any plan: every reward and buy held back, every cheap pool unit taken.
    const TPlanWeight bonus = TPlanWeight(S.CartTotal.Raw() + 1) * FScoreScale;
    const int rewardRow = int(S.Groups.size());
    const int buyRow = rewardRow + 1;
    std::vector<char> cheap(S.Groups.size(), 0);
    for (int g : pool.Groups) cheap[std::size_t(g)] = S.Groups[std::size_t(g)].Price() < top;
    std::vector<TBoundColumn> columns(FColumns.begin(), FColumns.begin() + std::ptrdiff_t(FSorted.size()));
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
    std::vector<long double> recipes(allocation.Best.begin(), allocation.Best.begin() + std::ptrdiff_t(FSorted.size()));
    std::vector<long double> pools(S.Pools.size(), 0);
    pools[p] = applications;
    return RoundedFrom(recipes, pools, true);
  }

  TPlan Incumbent() {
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

  Currency OrderDiscountOf(Currency total) const { return FOrderDiscount(std::max(Currency(), total)); }

private:
  void SortRecipes() {
    if (!FSorted.empty()) return;
    for (const TRecipePtr& recipe : S.RecipeList) FSorted.push_back(recipe.get());
    std::sort(FSorted.begin(), FSorted.end(), CandidateBefore);
  }

  static int UnitsOf(const TRecipe& recipe) {
    int units = 0;
    for (const auto& take : recipe.Takes) units += take.second;
    return units;
  }

  static bool SavesMorePerUnit(const TRecipe& a, const TRecipe& b) {
    return __int128(a.Discount.Raw()) * UnitsOf(b) > __int128(b.Discount.Raw()) * UnitsOf(a);
  }

  Currency PriceOf(const TRecipe& recipe) const {
    Currency price;
    for (const auto& [g, count] : recipe.Takes) price += Currency(count) * S.Groups[g].Price();
    return price;
  }

  bool SavesMorePerPrice(const TRecipe& a, const TRecipe& b) const {
    return __int128(a.Discount.Raw()) * PriceOf(b).Raw() > __int128(b.Discount.Raw()) * PriceOf(a).Raw();
  }

  static bool CandidateBefore(const TRecipe* a, const TRecipe* b) {
    if (a->Discount != b->Discount) return a->Discount > b->Discount;
    if (a->RuleIndex != b->RuleIndex) return a->RuleIndex < b->RuleIndex;
    if (a->UsedText != b->UsedText) return a->UsedText < b->UsedText;
    return a->RewardsText < b->RewardsText;
  }

  int PriorityOf(const TRecipe& recipe) const { return S.Rules[recipe.RuleIndex].Priority; }

  TPlan Extend(const TPlan& rest, const TRecipe* recipe) {
    TPlan plan;
    plan.Score = rest.Score + recipe->Discount;
    plan.Priority = rest.Priority + recipe->Applications * PriorityOf(*recipe);
    plan.Applications = rest.Applications + recipe->Applications;
    plan.Recipes = new (FArena.allocate(sizeof(TPlanNode), alignof(TPlanNode))) TPlanNode{recipe, rest.Recipes};
    return plan;
  }

  bool Fits(const TRecipe& recipe) const {
    return std::all_of(recipe.Takes.begin(), recipe.Takes.end(),
                       [&](const auto& take) { return S.Remaining[take.first] >= take.second; });
  }

  // FGroupBound once the recipe is applied.
  TPlanWeight GroupBoundAfter(const TRecipe& recipe) const {
    TPlanWeight after = FGroupBound;
    for (const auto& [g, count] : recipe.Takes) {
      const std::vector<TPlanWeight>& best = FGroupBest[std::size_t(g)];
      const int remaining = S.Remaining[std::size_t(g)];
      after -= best[std::size_t(remaining)] - best[std::size_t(remaining - count)];
    }
    return after;
  }

  // What the remaining units and unused pools are worth at most, by the whole-application bound
  // (Promotion.Solver.Branch.h).
  TBranchedBound WholeBound(TPlanWeight atLeast, TPlanWeight enough) {
    std::vector<TBoundColumn> columns;
    const std::vector<TBoundColumn>* open = &FColumns;
    if (std::any_of(S.PoolUsed.begin(), S.PoolUsed.end(), [](int used) { return used != 0; })) {
      for (std::size_t c = 0; c < FColumns.size(); ++c) {
        if (FColumnPool[c] < 0 || S.PoolUsed[std::size_t(FColumnPool[c])] == 0) columns.push_back(FColumns[c]);
      }
      open = &columns;
    }
    // Most programs settle within a few thousand relaxations; the rest is left to the search.
    return BranchedBound(S.Remaining, *open, FCuts, FAppScale, static_cast<long double>(FScoreScale) * 100, atLeast, enough,
                         20000, [this] { return S.DeadlineReached(); });
  }

  // Every plan weighs a whole number of applications' worth: a bound can be rounded down to one.
  TPlanWeight Whole(TPlanWeight weight) const { return weight & ~(FAppScale - 1); }

  TPlanWeight RecipeWeight(const TRecipe& recipe) const {
    return TPlanWeight(recipe.Discount.Raw()) * FScoreScale +
           TPlanWeight(recipe.Applications) * PriorityOf(recipe) * FPriorityScale - recipe.Applications * FAppScale;
  }

  // A weight in cents for the relaxation, priority and applications still in its last digits.
  long double ValueOf(TPlanWeight weight) const {
    return static_cast<long double>(weight) / static_cast<long double>(FScoreScale * 100);
  }

  TMove MoveOf(const TRecipe* recipe) const {
    TPlanWeight priced = 0;
    for (const auto& [g, count] : recipe->Takes) priced += count * FPrices[std::size_t(g)];
    const TPlanWeight weight = RecipeWeight(*recipe);
    return {recipe, weight, std::max(TPlanWeight(0), priced - weight)};
  }

  static bool MoveBefore(const TMove& a, const TMove& b) {
    if (a.Slack != b.Slack) return a.Slack < b.Slack;
    return CandidateBefore(a.Recipe, b.Recipe);
  }

  // Single applications of a shared pool as columns: rewards on units no dearer than any unit
  // bought. Pools with too many of them are priced per unit instead: an application rewards its
  // cheapest units, so it saves at most RewardQty / (BuyQty + RewardQty) of its units' rewards.
  void AddPoolColumns(const TSharedPool& pool, std::vector<TBoundColumn>& columns) const {
    const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
    const int n = int(pool.Groups.size());
    const std::size_t first = columns.size();
    const std::size_t limit = first + 20000;
    std::vector<int> rewards(std::size_t(n), 0), buys(std::size_t(n), 0);
    const auto price = [&](int pos) { return S.Groups[std::size_t(pool.Groups[std::size_t(pos)])].Price(); };
    const auto reward = [&](int pos) { return TPromotionSolverState::RewardDiscountFor(rule, price(pos)); };
    bool tooMany = false;
    const auto emit = [&] {
      TBoundColumn column;
      Currency saving;
      for (int pos = 0; pos < n; ++pos) {
        const int units = rewards[std::size_t(pos)] + buys[std::size_t(pos)];
        if (units > 0) column.Takes.emplace_back(pool.Groups[std::size_t(pos)], units);
        saving += Currency(rewards[std::size_t(pos)]) * reward(pos);
      }
      if (saving <= Currency()) return;
      column.Weight = TPlanWeight(saving.Raw()) * FScoreScale + TPlanWeight(rule.Priority) * FPriorityScale - FAppScale;
      column.Value = ValueOf(column.Weight);
      columns.push_back(std::move(column));
      tooMany = columns.size() > limit;
    };
    std::function<void(int, int, int)> placeBuys = [&](int pos, int left, int lowest) {
      if (tooMany) return;
      if (left == 0) return emit();
      if (pos < lowest) return;
      const int g = pool.Groups[std::size_t(pos)];
      for (int b = std::min(S.Remaining[std::size_t(g)] - rewards[std::size_t(pos)], left); b >= 0; --b) {
        buys[std::size_t(pos)] = b;
        placeBuys(pos - 1, left - b, lowest);
      }
      buys[std::size_t(pos)] = 0;
    };
    std::function<void(int, int, int)> placeRewards = [&](int pos, int left, int dearest) {
      if (tooMany) return;
      if (left == 0) {
        int lowest = dearest;  // buys cost at least as much as the dearest reward
        while (lowest > 0 && price(lowest - 1) == price(dearest)) --lowest;
        return placeBuys(n - 1, pool.BuyQty, lowest);
      }
      if (pos >= n) return;
      const int g = pool.Groups[std::size_t(pos)];
      for (int e = std::min(S.Remaining[std::size_t(g)], left); e >= 0; --e) {
        rewards[std::size_t(pos)] = e;
        placeRewards(pos + 1, left - e, e > 0 ? pos : dearest);
      }
      rewards[std::size_t(pos)] = 0;
    };
    placeRewards(0, pool.RewardQty, 0);
    if (!tooMany) return;

    columns.resize(first);
    const int units = pool.BuyQty + pool.RewardQty;
    const TPlanWeight priority = (TPlanWeight(std::max(0, rule.Priority)) * FPriorityScale + units - 1) / units;
    for (int pos = 0; pos < n; ++pos) {
      const TPlanWeight share = (TPlanWeight(reward(pos).Raw()) * pool.RewardQty + units - 1) / units;
      const TPlanWeight weight = share * FScoreScale + priority;
      columns.push_back({{{pool.Groups[std::size_t(pos)], 1}}, ValueOf(weight), weight});
    }
  }

  // Shared-pool recipes depend only on the counts left in the pool's groups: made once per such
  // state, kept in the order the search tries them.
  const std::vector<TMove>& PoolMovesNow(int pool) {
    std::string key(1, char(pool));
    for (int g : S.Pools[std::size_t(pool)].Groups) AppendCount(key, S.Remaining[std::size_t(g)]);
    if (auto it = FPoolMoves.find(key); it != FPoolMoves.end()) return it->second;
    std::vector<const TRecipe*> recipes;
    S.PoolRecipes(pool, recipes);
    if (S.DeadlineReached(unsigned(recipes.size() / 64))) return FNoMoves;  // possibly cut short, and the search is over
    std::vector<TMove> moves;
    for (const TRecipe* recipe : recipes) moves.push_back(MoveOf(recipe));
    std::stable_sort(moves.begin(), moves.end(), MoveBefore);
    return FPoolMoves.emplace(std::move(key), std::move(moves)).first->second;
  }

  static void AppendCount(std::string& key, int count) {
    key += char(count & 0xFF);
    key += char((count >> 8) & 0xFF);
  }

  // States are told apart by their counts (and in bill mode by the savings on the way there); a
  // compact binary form keys the memo.
  const std::string& StateKey(Currency savings, std::string& key) const {
    const std::size_t counts = 2 * S.Remaining.size();
    key.resize(counts + S.PoolUsed.size() + (FBillMode ? sizeof(std::int64_t) : 0));
    char* at = key.data();
    for (int count : S.Remaining) {
      *at++ = char(count & 0xFF);
      *at++ = char((count >> 8) & 0xFF);
    }
    for (int used : S.PoolUsed) *at++ = char(used);
    if (FBillMode) {
      const std::int64_t raw = savings.Raw();
      std::memcpy(at, &raw, sizeof raw);
    }
    return key;
  }

  // States are hashed incrementally: a random word per group and count and per shared pool,
  // XORed together (Zobrist hashing), so a move's hash change costs a few lookups and the memo
  // slot of a child can be loaded before the search gets there.
  void PrepareStateHash() {
    std::uint64_t seed = 0x2545F4914F6CDD1Dull;
    const auto next = [&seed] {
      std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      return z ^ (z >> 31);
    };
    FGroupHash.assign(S.Groups.size(), {});
    FHash = 0;
    for (std::size_t g = 0; g < S.Groups.size(); ++g) {
      for (int count = 0; count <= S.Remaining[g]; ++count) FGroupHash[g].push_back(next());
      FHash ^= FGroupHash[g][std::size_t(S.Remaining[g])];
    }
    FPoolHash.clear();
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      FPoolHash.push_back(next());
      if (S.PoolUsed[p] != 0) FHash ^= FPoolHash.back();
    }
  }

  std::uint64_t HashAfterApplying(const TRecipe& recipe, int sign) const {
    std::uint64_t hash = FHash;
    for (const auto& [g, count] : recipe.Takes) {
      const int remaining = S.Remaining[std::size_t(g)];
      hash ^= FGroupHash[std::size_t(g)][std::size_t(remaining)] ^
              FGroupHash[std::size_t(g)][std::size_t(remaining - sign * count)];
    }
    if (recipe.PoolIndex >= 0) hash ^= FPoolHash[std::size_t(recipe.PoolIndex)];
    return hash;
  }

  // In bill mode the savings on the way belong to the state.
  std::uint64_t StateHash(std::uint64_t counts, Currency savings) const {
    if (!FBillMode) return counts;
    std::uint64_t z = counts ^ (std::uint64_t(savings.Raw()) * 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
    return z ^ (z >> 29);
  }

  // Whether a stored key is the current state's, read without building the current one.
  bool IsCurrentState(std::string_view key, Currency savings) const {
    const std::size_t counts = 2 * S.Remaining.size();
    if (key.size() != counts + S.PoolUsed.size() + (FBillMode ? sizeof(std::int64_t) : 0)) return false;
    const char* at = key.data();
    for (int count : S.Remaining) {
      if (at[0] != char(count & 0xFF) || at[1] != char((count >> 8) & 0xFF)) return false;
      at += 2;
    }
    for (int used : S.PoolUsed) {
      if (*at++ != char(used)) return false;
    }
    if (!FBillMode) return true;
    const std::int64_t raw = savings.Raw();
    return std::memcmp(at, &raw, sizeof raw) == 0;
  }

  TStateValue* AddState(Currency savings, TPlanWeight high) {
    if (FKeys.size() <= FDepth) FKeys.resize(FDepth + 1);
    return FMemo->Add(StateKey(savings, FKeys[FDepth]), {WeightOf(BasePlan(savings)), high, nullptr}, StateHash(FHash, savings));
  }

  TStateValue* FindState(Currency savings) const {
    return FMemo->Find(StateHash(FHash, savings), [&](std::string_view key) { return IsCurrentState(key, savings); });
  }

  void Apply(const TRecipe& recipe, int sign) {
    if (!FGroupHash.empty()) FHash = HashAfterApplying(recipe, sign);
    for (const auto& [g, count] : recipe.Takes) {
      int& remaining = S.Remaining[std::size_t(g)];
      if (!FPrices.empty()) FBound -= sign * count * FPrices[std::size_t(g)];
      if (!FGroupBest.empty()) {
        FGroupBound -= FGroupBest[std::size_t(g)][std::size_t(remaining)];
        FGroupBound += FGroupBest[std::size_t(g)][std::size_t(remaining - sign * count)];
      }
      remaining -= sign * count;
    }
    if (recipe.PoolIndex >= 0) S.PoolUsed[std::size_t(recipe.PoolIndex)] = sign > 0 ? 1 : 0;
  }

  // The bill discount is at most the largest one of any order total up to what is still to pay:
  // for a given rule it never falls as the total grows, so within each stretch between two
  // thresholds the largest is at its top end.
  void PrepareBillBound(std::vector<Currency> thresholds) {
    std::sort(thresholds.begin(), thresholds.end());
    Currency highest;
    for (Currency t : thresholds) {
      highest = std::max(highest, OrderDiscountOf(t - Currency::FromRaw(1)));
      FBelowThreshold.emplace_back(t, highest);
    }
  }

  TPlanWeight BillBound(Currency savings) const {
    if (!FBillMode) return 0;
    const Currency toPay = S.CartTotal - savings;
    Currency highest = OrderDiscountOf(toPay);
    for (const auto& [threshold, below] : FBelowThreshold) {
      if (threshold > toPay) break;
      highest = std::max(highest, below);
    }
    return TPlanWeight(highest.Raw()) * FScoreScale;
  }

  TPlan BasePlan(Currency savings) const {
    TPlan plan;
    if (FBillMode) plan.Score = OrderDiscountOf(S.CartTotal - savings);
    return plan;
  }

  // The best weight reachable from the current state when it lies between `alpha` and `beta`.
  // Otherwise a value at most `alpha` that the state cannot exceed, or a value at least `beta`
  // that it reaches. Every state keeps what was learnt of it and the first recipe of the best
  // plan met, so that a search cut short by the budget still has a plan to give.
  TPlanWeight Search(Currency savings, TPlanWeight alpha, TPlanWeight beta) {
    TStateValue* known = FindState(savings);
    if (!known) known = AddState(savings, Unbounded);
    if (known->Low >= beta || known->Low == known->High) return known->Low;
    const TPlanWeight bill = BillBound(savings);
    const TPlanWeight bound = FBound + bill;
    known->High = std::min(known->High, Whole(std::min(FBound, FGroupBound) + bill));
    if (known->High <= alpha) return known->High;
    if (S.DeadlineReached()) return known->Low;

    TPlanWeight best = known->Low;
    const TRecipe* bestMove = known->Move;
    TPlanWeight upper = best;          // at least what the branches searched could give
    TPlanWeight skipped = -Unbounded;  // at least what the branches not taken could give, unrounded
    // A bound below `limit` rounds down to at most max(alpha, best): that branch cannot beat it.
    TPlanWeight limit = Whole(std::max(alpha, best)) + FAppScale;
    std::vector<TMove>& moves = FMovesAt.size() > FDepth ? FMovesAt[FDepth] : FMovesAt.emplace_back();
    moves.clear();
    for (const TMove& move : FMoves) {
      if (bound - move.Slack < limit) {
        skipped = std::max(skipped, bound - move.Slack);
        break;
      }
      if (Fits(*move.Recipe)) moves.push_back(move);
    }
    const std::size_t fromRecipes = moves.size();
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (S.PoolUsed[p] != 0) continue;
      for (const TMove& move : PoolMovesNow(int(p))) {
        if (bound - move.Slack < limit) {
          skipped = std::max(skipped, bound - move.Slack);
          break;
        }
        moves.push_back(move);
      }
    }
    if (moves.size() > fromRecipes) std::stable_sort(moves.begin(), moves.end(), MoveBefore);
    if (S.DeadlineReached(unsigned(moves.size() / 64))) return known->Low;  // a long list takes its time
    for (const TMove& move : moves) {
      FMemo->Prefetch(StateHash(HashAfterApplying(*move.Recipe, +1), savings + move.Recipe->Discount));
    }

    ++FDepth;
    for (const TMove& move : moves) {
      if (bound - move.Slack < limit) {  // and so are the ones after it
        skipped = std::max(skipped, bound - move.Slack);
        break;
      }
      const TPlanWeight byGroups = move.Weight + GroupBoundAfter(*move.Recipe) + bill;
      if (byGroups < limit) {
        skipped = std::max(skipped, byGroups);
        continue;
      }
      const TPlanWeight now = std::max(alpha, best);
      Apply(*move.Recipe, +1);
      const TPlanWeight value = move.Weight + Search(savings + move.Recipe->Discount, now - move.Weight, beta - move.Weight);
      Apply(*move.Recipe, -1);
      if (value > now) {
        best = value;
        bestMove = move.Recipe;
        if (best >= beta || best >= known->High) break;
        limit = Whole(best) + FAppScale;
      } else {
        upper = std::max(upper, value);
      }
      if (S.DeadlineHit()) break;
    }
    --FDepth;

    if (best > known->Low) {
      known->Low = best;
      known->Move = bestMove;
    }
    if (S.DeadlineHit()) return best;
    if (best >= beta) return best;
    if (best > alpha) {
      known->High = best;
      return best;
    }
    known->High = std::min(known->High, std::max({upper, best, Whole(skipped)}));
    return known->High;
  }

  // The best plan from the current state, whose weight is known to be `target`: the first move
  // in key order that still reaches it, then the same from there. Moves whose keys are the same
  // text (rules of different kinds sharing a key) are all followed and their plans compared.
  // False when the budget runs out first.
  bool Descend(Currency savings, TPlanWeight target, TPlan& plan) {
    if (target == WeightOf(BasePlan(savings))) {  // only the empty plan weighs that much
      plan = BasePlan(savings);
      return true;
    }
    std::vector<TMove> moves;
    for (const TMove& move : FMoves) {
      if (Fits(*move.Recipe)) moves.push_back(move);
    }
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (S.PoolUsed[p] == 0) {
        const std::vector<TMove>& pool = PoolMovesNow(int(p));
        moves.insert(moves.end(), pool.begin(), pool.end());
      }
    }
    std::stable_sort(moves.begin(), moves.end(), [](const TMove& a, const TMove& b) {
      if (a.Recipe->Key != b.Recipe->Key) return a.Recipe->Key < b.Recipe->Key;
      return a.Recipe->RuleIndex < b.Recipe->RuleIndex;
    });
    const TPlanWeight bill = BillBound(savings);
    std::optional<TPlan> chosen;
    for (const TMove& move : moves) {
      if (chosen && move.Recipe->Key != chosen->Recipes->Recipe->Key) break;
      if (Whole(std::min(FBound - move.Slack, move.Weight + GroupBoundAfter(*move.Recipe)) + bill) < target) continue;
      const TPlanWeight rest = target - move.Weight;
      const Currency after = savings + move.Recipe->Discount;
      Apply(*move.Recipe, +1);
      ++FDepth;
      const TPlanWeight billAfter = BillBound(after);
      const bool reaches = Whole(WholeBound(rest - billAfter, rest - billAfter).Bound + billAfter) >= rest &&
                           Search(after, rest - 1, rest) >= rest && !S.DeadlineHit();
      TPlan tail;
      const bool done = reaches && Descend(after, rest, tail);
      --FDepth;
      Apply(*move.Recipe, -1);
      if (S.DeadlineHit()) return false;
      if (!done) continue;
      const TPlan extended = Extend(tail, move.Recipe);
      if (!chosen || IsBetterPlan(extended, *chosen)) chosen = extended;
    }
    if (!chosen) return false;
    plan = *chosen;
    return true;
  }

  // The plan the memo's first recipes lead to from the current state.
  TPlan Witness(Currency savings) {
    const TStateValue* known = FindState(savings);
    if (!known || !known->Move) return BasePlan(savings);
    const TRecipe* move = known->Move;
    Apply(*move, +1);
    const TPlan rest = Witness(savings + move->Discount);
    Apply(*move, -1);
    return Extend(rest, move);
  }

  TPromotionSolverState& S;
  const TOrderDiscountFunction& FOrderDiscount;
  std::pmr::monotonic_buffer_resource FArena;
  std::unique_ptr<TStateMemo<TStateValue>> FMemo;
  TPlanWeight FScoreScale = 1;
  TPlanWeight FPriorityScale = 1;
  TPlanWeight FAppScale = 1;
  std::vector<const TRecipe*> FSorted;  // the recipe list in candidate order
  std::vector<TMove> FMoves;            // the recipe list, least slack first
  std::vector<TPlanWeight> FPrices;     // per group, see PrepareBound
  TPlanWeight FBound = 0;               // the prices of the remaining units
  std::vector<long double> FRelaxedRecipes;  // per recipe of FSorted, its applications in the relaxation
  std::vector<long double> FRelaxedPools;    // per shared pool, likewise
  std::vector<TBoundColumn> FColumns;                // the relaxation's, from PreparePrices on
  std::vector<int> FColumnPool;                      // per column, its shared pool or -1
  std::vector<TWholeCut> FCuts;                      // for the whole-application bound
  std::vector<std::vector<TPlanWeight>> FGroupBest;  // per group and count, see GroupBounds
  TPlanWeight FGroupBound = 0;                       // FGroupBest over the remaining counts
  std::vector<std::pair<Currency, Currency>> FBelowThreshold;  // threshold, largest bill discount below it
  std::unordered_map<std::string, std::vector<TMove>> FPoolMoves;
  const std::vector<TMove> FNoMoves;
  std::vector<TRecipePtr> FGreedyRecipes;
  std::deque<std::string> FKeys;                // per search depth, reused
  std::deque<std::vector<TMove>> FMovesAt;      // per search depth, reused; stays put as it grows
  std::vector<std::vector<std::uint64_t>> FGroupHash;  // per group and count
  std::vector<std::uint64_t> FPoolHash;                // per shared pool, while used
  std::uint64_t FHash = 0;                             // of the current counts and pools
  std::size_t FDepth = 0;
  bool FBillMode = false;
};

std::vector<const TRecipe*> RecipesOf(const TPlan& plan) {
  std::vector<const TRecipe*> recipes;
  for (const TPlanNode* node = plan.Recipes; node; node = node->Next) recipes.push_back(node->Recipe);
  return recipes;
}

}  // namespace

std::vector<TPromotionCandidate> SolvePromotions(const std::vector<TPromotion>& rules,
                                                 const std::vector<TPromotionCartUnit>& units,
                                                 const TOrderDiscountFunction& orderDiscount,
                                                 const std::vector<Currency>& thresholds,
                                                 int budgetMilliseconds, bool& finished,
                                                 const TPromotionTicks& ticks) {
  TPromotionSolverState state(rules, budgetMilliseconds, ticks);
  state.BuildGroups(units);
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) state.PrepareRule(int(i));
  }
  TSearch search(state, orderDiscount, thresholds);
  TPlan incumbent = search.Incumbent();
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) continue;
    state.PrepareRule(int(i));
    if (state.DeadlineReached()) break;
  }
  state.PoolUsed.assign(state.Pools.size(), 0);
  TPlan greedy = search.Greedy(TSearch::TGreedyRank::PerUnit);
  for (const auto rank : {TSearch::TGreedyRank::PerUnit, TSearch::TGreedyRank::PerPrice, TSearch::TGreedyRank::Whole}) {
    for (const bool poolsLast : {false, true}) {
      if (poolsLast && state.Pools.empty()) continue;
      TPlan other = search.Greedy(rank, poolsLast);
      if (IsBetterPlan(other, greedy)) greedy = other;
    }
  }
  TPlan best = IsBetterPlan(incumbent, greedy) ? incumbent : greedy;
  search.PreparePrices();
  for (const bool poolsLast : {false, true}) {
    if (poolsLast && state.Pools.empty()) continue;
    TPlan rounded = search.Rounded(poolsLast);
    if (IsBetterPlan(rounded, best)) best = rounded;
    if (IsBetterPlan(rounded, greedy)) greedy = rounded;
  }
  TPlan pooled = search.PoolLast();
  if (IsBetterPlan(pooled, best)) best = pooled;
  if (IsBetterPlan(pooled, greedy)) greedy = pooled;
  search.PrepareGroupBound(search.WeightOf(best));

  if (std::optional<TPlan> found = search.Run(false, search.WeightOf(best) - 1)) {
    if (IsBetterPlan(*found, best)) best = *found;
  }

  if (orderDiscount) {
    const Currency remainder = std::max(Currency(), state.CartTotal - best.Score);
    best.Score += search.OrderDiscountOf(remainder);
    incumbent.Score += search.OrderDiscountOf(state.CartTotal - incumbent.Score);
    greedy.Score += search.OrderDiscountOf(state.CartTotal - greedy.Score);
    const Currency bestPays = state.CartTotal - best.Score;
    const bool worthRerun = std::any_of(thresholds.begin(), thresholds.end(), [&](Currency t) {
      return t > remainder && t <= state.CartTotal && t - search.OrderDiscountOf(t) <= bestPays;
    });
    if (worthRerun && !state.DeadlineHit()) {
      if (std::optional<TPlan> billPlan = search.Run(true, search.WeightOf(best) - 1)) {
        if (IsBetterPlan(*billPlan, best)) best = std::move(*billPlan);
      }
    }
    if (IsBetterPlan(incumbent, best)) best = incumbent;
    if (IsBetterPlan(greedy, best)) best = greedy;
  }

  finished = !state.DeadlineHit();
  return state.Materialize(RecipesOf(best));
}
