/*
 * Turns recipes and shared pools into what the search prunes with: one number per plan, a price
 * per unit, bounds, cuts and an ordered list of moves. The constructor sets the scales that pack
 * savings, priority and application count into that number. PreparePrices then lists recipes and
 * pool applications as columns, solves their relaxation and derives the rest from its prices.
 * PlanLattice and SettleByLattice work as a pair, the first sizing a lattice and the second
 * filling it. Steps cut short by the deadline keep more columns or leave the order as it is.
 */
#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

TPromotionSearch::TPromotionSearch(TPromotionSolverState& state, const TOrderDiscountFunction& orderDiscount,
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
  // With 10 units and a highest priority of 1, FAppScale is 64, FPriorityScale 704 and FScoreScale
  // 21 * 704 + 64 = 14848. Ten applications then count 640, less than one step of priority.
  FScoreScale = (2 * priority * units + 1) * FPriorityScale + FAppScale;
  FRankHigh = priority * units * FPriorityScale;
  if (FOrderDiscount) PrepareBillBound(thresholds);
}

// The order matters: columns follow FSorted, so recipes are sorted first, and the bound columns,
// cuts, amounts and moves all read FColumns or FPrices.
void TPromotionSearch::PreparePrices() {
  SortRecipes();
  const std::size_t groups = S.Groups.size();
  std::vector<TBoundColumn> columns;
  for (const TRecipe* recipe : FSorted) {
    const TPlanWeight weight = RecipeWeight(*recipe);
    columns.push_back({{recipe->Takes.begin(), recipe->Takes.end()}, ValueOf(weight), weight});
  }
  // Columns of recipes come first, at the same index as in FSorted, and have no pool. Each resize
  // below marks just the columns its pool has added.
  FColumnPool.assign(columns.size(), -1);
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    AddPoolColumns(int(p), columns);
    FColumnPool.resize(columns.size(), int(p));
  }
  std::vector<long double> capacity(S.Remaining.begin(), S.Remaining.end());
  const TRelaxation relaxation = SolveRelaxation(capacity, columns, [this] { return S.DeadlineReached(); });
  FPrices = UnitPrices(groups, relaxation.Prices, static_cast<long double>(FScoreScale) * 100, columns);
  FColumns = std::move(columns);
  // Savings in whole cents, as they nearly always are, let the lattices count a cent as one
  // score unit: shortfalls a hundred times smaller, mostly within four bytes.
  FInCents = std::all_of(FColumns.begin(), FColumns.end(),
                         [this](const TBoundColumn& column) { return SplitWeight(column.Weight).first % 100 == 0; });
  PrepareBoundColumns();
  PrepareCuts();
  SplitAmounts(relaxation.Amounts, FRelaxedRecipes, FRelaxedPools);
  for (const TRecipe* recipe : FSorted) FMoves.push_back(MoveOf(recipe));
  // Past the budget the search does not look at the moves: their order no longer matters.
  if (!S.DeadlineReached(unsigned(2 * FMoves.size()))) std::stable_sort(FMoves.begin(), FMoves.end(), MoveBefore);
  // What the units left are worth at their prices, which bounds the weight of a plan from here.
  FBound = 0;
  for (std::size_t g = 0; g < groups; ++g) FBound += S.Remaining[g] * FPrices[g];
  PrepareStateHash();
}

// Worked out on the first call that comes before the deadline; later calls return at once.
// FGroupBest is read by group and then by units left of it.
void TPromotionSearch::PrepareGroupBound() {
  if (S.DeadlineHit() || !FGroupBest.empty()) return;
  FGroupBest = GroupBounds(S.Remaining, FPrices, FColumns, static_cast<long double>(FScoreScale) * 100);
  FGroupBound = 0;
  for (std::size_t g = 0; g < S.Groups.size(); ++g) FGroupBound += FGroupBest[g][std::size_t(S.Remaining[g])];
}

// Only plans the lattice and returns the work it would take. The result waits in FLatticePlanned
// for SettleByLattice, and each call discards the one before.
std::optional<TLatticeWork> TPromotionSearch::PlanLattice(TPlanWeight reached) {
  FLatticePlanned.reset();
  if (S.DeadlineHit() || FColumns.empty()) return std::nullopt;
  // A pool over several groups rewards its cheapest units all at once, which its single
  // applications as columns do not know: over them the lattice would only bound the plans.
  if (std::any_of(S.Pools.begin(), S.Pools.end(), [](const TSharedPool& pool) { return pool.Groups.size() > 1; })) {
    return std::nullopt;
  }
  if (!TLatticeValues::Fits(S.Remaining)) return std::nullopt;  // before its prices are worked out
  std::vector<TBoundColumn> columns = FBoundColumns;
  for (TBoundColumn& column : columns) column.Weight = InCents(column.Weight);
  std::vector<TPlanWeight> prices = FPrices;
  // FPrices belong to weights a hundred times larger in score, so they serve only as the estimate
  // from which prices for the converted columns are made.
  if (FInCents) {
    std::vector<long double> estimate(FPrices.size());
    for (std::size_t g = 0; g < FPrices.size(); ++g) estimate[g] = ValueOf(FPrices[g]);
    prices = UnitPrices(FPrices.size(), estimate, static_cast<long double>(FScoreScale), columns);
  }
  FLatticePlanned = TLatticeValues::Plan(S.Remaining, columns, prices, FAppScale, InCents(reached));
  FLatticePlannedFor = reached;
  if (!FLatticePlanned) return std::nullopt;
  return FLatticePlanned->Work();
}

// Divides the score by a hundred and leaves the rank as it is. A score of 250 becomes 2 and -250
// becomes -3, as plain division would round the negative one up.
TPlanWeight TPromotionSearch::InCents(TPlanWeight weight) const {
  if (!FInCents) return weight;
  const auto [cents, rank] = SplitWeight(weight);
  const TPlanWeight hundreds = cents >= 0 ? cents / 100 : -((-cents + 99) / 100);  // rounded down
  return hundreds * FScoreScale + rank;
}

// Undoes InCents exactly where the score was a multiple of a hundred; 250 comes back as 200.
TPlanWeight TPromotionSearch::FromCents(TPlanWeight weight) const {
  if (!FInCents) return weight;
  const auto [cents, rank] = SplitWeight(weight);
  return cents * 100 * FScoreScale + rank;
}

std::pair<TPlanWeight, TPlanWeight> TPromotionSearch::SplitWeight(TPlanWeight weight) const {
  // The rank (priority and applications) lies within half a score unit either side.
  const TPlanWeight shifted = weight + FScoreScale / 2;
  TPlanWeight score = shifted / FScoreScale;
  // Division truncates towards zero, so a negative remainder needs one less to round down. With a
  // scale of 14848, a weight of -10000 shifts to -2576 and splits into score -1 and rank 4848.
  if (shifted % FScoreScale < 0) --score;
  return {score, weight - score * FScoreScale};
}

// Uses up the plan PlanLattice left, so a second call fails until another is planned. FLattice and
// the weight it was planned for are set only once the filling succeeds.
bool TPromotionSearch::SettleByLattice() {
  std::optional<TLatticeValues> planned = std::move(FLatticePlanned);
  FLatticePlanned.reset();
  if (!planned || !planned->Fill(S)) return false;
  FLattice = std::move(planned);
  FLatticeReached = FLatticePlannedFor;
  return true;
}

// Drops a column where a recipe takes no more units of any group and weighs at least as much. If
// one recipe takes a unit of A and another a unit each of A and B for the same weight or less, the
// second goes. Pool columns can be dropped this way but never replace others.
void TPromotionSearch::PrepareBoundColumns() {
  // Each recipe's column listed under the first group it takes: the columns that take only
  // groups another one takes are then in the lists of that one's groups, each in one list.
  std::vector<std::vector<std::size_t>> byFirstGroup(S.Groups.size());
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    if (FColumnPool[c] < 0 && !FColumns[c].Takes.empty()) byFirstGroup[std::size_t(FColumns[c].Takes.front().first)].push_back(c);
  }
  const auto takesWithin = [](const TBoundColumn& inner, const TBoundColumn& outer) {
    return std::all_of(inner.Takes.begin(), inner.Takes.end(), [&](const auto& take) {
      return std::any_of(outer.Takes.begin(), outer.Takes.end(),
                         [&](const auto& other) { return other.first == take.first && other.second >= take.second; });
    });
  };
  // Of equal columns the first stays.
  const auto replaces = [&](std::size_t a, std::size_t b) {
    const TBoundColumn& by = FColumns[a];
    const TBoundColumn& column = FColumns[b];
    // The index breaks ties, so two equal columns cannot remove each other. A replacing column may
    // itself be replaced, but the chain ends at one that stays.
    return a != b && (by.Weight > column.Weight || (by.Weight == column.Weight && a < b)) && takesWithin(by, column);
  };
  std::vector<char> replaced(FColumns.size(), 0);
  TWorkCounter work(S);
  // Past the budget the rest stay: the bound holds with any of the columns.
  for (std::size_t b = 0; b < FColumns.size() && !S.DeadlineHit(); ++b) {
    for (const auto& [group, units] : FColumns[b].Takes) {
      const std::vector<std::size_t>& candidates = byFirstGroup[std::size_t(group)];
      replaced[b] = std::any_of(candidates.begin(), candidates.end(), [&](std::size_t a) { return !work.Step() && replaces(a, b); });
      if (replaced[b]) break;
    }
  }
  FBoundColumns.clear();
  FBoundOrigin.clear();
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    if (replaced[c]) continue;
    FBoundColumns.push_back(FColumns[c]);
    // Leads from a bound column back to its place in FColumns, so an allocation over the shorter
    // list can be read as one over all columns.
    FBoundOrigin.push_back(c);
  }
}

// Finds the rules and pools whose columns all take the same number of units. If each takes 3 and
// their groups have 7 units left, at most 2 of them fit.
void TPromotionSearch::PrepareCuts() {
  std::map<int, std::pair<std::set<int>, std::set<int>>> byOwner;  // groups, units per column
  for (std::size_t c = 0; c < FColumns.size(); ++c) {
    // Pools are numbered after the last rule, so a pool and a rule never share a key.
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
    // A size of one says nothing beyond the units themselves, which also leaves out pools priced
    // per unit.
    if (sets.second.size() == 1 && *sets.second.begin() >= 2) {
      FCuts.push_back({{sets.first.begin(), sets.first.end()}, *sets.second.begin()});
    }
  }
}

void TPromotionSearch::SplitAmounts(const std::vector<long double>& amounts, std::vector<long double>& recipes,
                                    std::vector<long double>& pools) const {
  recipes.assign(amounts.begin(), amounts.begin() + std::ptrdiff_t(FSorted.size()));
  pools.assign(S.Pools.size(), 0);
  for (std::size_t c = FSorted.size(); c < amounts.size(); ++c) {
    int units = 0;
    for (const auto& take : FColumns[c].Takes) units += take.second;
    const TSharedPool& pool = S.Pools[std::size_t(FColumnPool[c])];
    // Counts whole applications in either form of pool column. For buy 2, reward 1, a full column
    // has 3 units and counts its amount once, while 1.5 of single-unit columns count as half an
    // application.
    pools[std::size_t(FColumnPool[c])] += amounts[c] * units / (pool.BuyQty + pool.RewardQty);
  }
}

void TPromotionSearch::SortRecipes() {
  if (!FSorted.empty()) return;
  for (const TRecipePtr& recipe : S.RecipeList) FSorted.push_back(recipe.get());
  // Past the budget only the fallback plans use the list, and any order gives them valid plans.
  if (S.DeadlineReached(unsigned(S.RecipeList.size()))) return;
  std::sort(FSorted.begin(), FSorted.end(), CandidateBefore);
  // RecipeWeight leaves the order discount out, so where there is one, a lighter recipe cannot be
  // dismissed by weight alone.
  if (!FOrderDiscount) DropOutweighed();
}

// Among recipes outside pools with the same UsedText, only the heaviest stay: of weights 5, 7 and
// 7 the 5 goes and both 7s remain. The first pass enters every such text, so the lookup in the
// second always finds it.
void TPromotionSearch::DropOutweighed() {
  std::unordered_map<std::string_view, TPlanWeight> heaviest;
  for (const TRecipe* recipe : FSorted) {
    if (recipe->PoolIndex >= 0) continue;
    const auto [known, added] = heaviest.emplace(recipe->UsedText, RecipeWeight(*recipe));
    if (!added) known->second = std::max(known->second, RecipeWeight(*recipe));
  }
  std::erase_if(FSorted, [&](const TRecipe* recipe) {
    return recipe->PoolIndex < 0 && RecipeWeight(*recipe) < heaviest.at(recipe->UsedText);
  });
}

// Puts the recipe in front of the plan's list without copying it. The new node points at the nodes
// of rest, so plans can share a tail, and those nodes must not be changed or freed while a longer
// plan uses them.
TPlan TPromotionSearch::Extend(const TPlan& rest, const TRecipe* recipe) {
  TPlan plan;
  plan.Score = rest.Score + recipe->Discount;
  plan.Priority = rest.Priority + recipe->Applications * PriorityOf(*recipe);
  plan.Applications = rest.Applications + recipe->Applications;
  plan.Recipes = new (FArena.allocate(sizeof(TPlanNode), alignof(TPlanNode))) TPlanNode{recipe, rest.Recipes};
  S.CountMemory(sizeof(TPlanNode));
  return plan;
}

// Savings decide first, then priority per application, then fewer applications. With scales of
// 14848, 704 and 64, a raw discount of 5 at priority 1 in one application weighs 74240 + 704 - 64
// = 74880.
TPlanWeight TPromotionSearch::RecipeWeight(const TRecipe& recipe) const {
  return TPlanWeight(recipe.Discount.Raw()) * FScoreScale +
         TPlanWeight(recipe.Applications) * PriorityOf(recipe) * FPriorityScale - recipe.Applications * FAppScale;
}

TPromotionSearch::TMove TPromotionSearch::MoveOf(const TRecipe* recipe) const {
  TPlanWeight priced = 0;
  for (const auto& [g, count] : recipe->Takes) priced += count * FPrices[std::size_t(g)];
  const TPlanWeight weight = RecipeWeight(*recipe);
  // The last field is what the units are priced at beyond what the recipe weighs: two units at 10
  // against a weight of 17 give 3. It is held at zero or above.
  return {recipe, weight, std::max(TPlanWeight(0), priced - weight)};
}

// Lists each way to apply the pool once, rewards placed from the cheapest group up and buys from
// the dearest down. The pool's groups have to be in order of price, as levels and the lowest buy
// are found by comparing neighbours.
void TPromotionSearch::AddPoolColumns(int poolIndex, std::vector<TBoundColumn>& columns) const {
  const TSharedPool& pool = S.Pools[std::size_t(poolIndex)];
  const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
  const int n = int(pool.Groups.size());
  const std::size_t first = columns.size();
  const std::size_t limit = first + 20000;
  std::vector<int> rewards(std::size_t(n), 0), buys(std::size_t(n), 0);
  const auto price = [&](int pos) { return S.Groups[std::size_t(pool.Groups[std::size_t(pos)])].Price(); };
  const auto reward = [&](int pos) { return TPromotionSolverState::RewardDiscountFor(rule, price(pos)); };
  std::vector<int> level(std::size_t(n), 0);  // per position, the rank of its price in the pool
  for (int pos = 1; pos < n; ++pos) level[std::size_t(pos)] = level[std::size_t(pos - 1)] + (price(pos) != price(pos - 1));
  bool tooMany = false;
  TWorkCounter work(S);
  const auto emit = [&] {
    TBoundColumn column;
    column.Pool = poolIndex;
    column.LowLevel = 0;
    column.HighLevel = level[std::size_t(n - 1)];
    Currency saving;
    for (int pos = 0; pos < n; ++pos) {
      const int units = rewards[std::size_t(pos)] + buys[std::size_t(pos)];
      if (units > 0) column.Takes.emplace_back(pool.Groups[std::size_t(pos)], units);
      saving += Currency(rewards[std::size_t(pos)]) * reward(pos);
      // Positions rise in price, so the last one written is the dearest reward's level. Together
      // with the cheapest buy's level it gives the range of chosen levels for which LevelColumns
      // keeps this column.
      if (rewards[std::size_t(pos)] > 0) column.LowLevel = level[std::size_t(pos)];
      if (buys[std::size_t(pos)] > 0) column.HighLevel = std::min(column.HighLevel, level[std::size_t(pos)]);
    }
    // An application that saves nothing gets no column, whatever its priority.
    if (saving <= Currency()) return;
    column.Weight = TPlanWeight(saving.Raw()) * FScoreScale + TPlanWeight(rule.Priority) * FPriorityScale - FAppScale;
    column.Value = ValueOf(column.Weight);
    columns.push_back(std::move(column));
    tooMany = columns.size() > limit;
  };
  std::function<void(int, int, int)> placeBuys = [&](int pos, int left, int lowest) {
    tooMany = tooMany || work.Step();
    if (tooMany) return;
    if (left == 0) return emit();
    if (pos < lowest) return;
    const int g = pool.Groups[std::size_t(pos)];
    // Units already placed as rewards at this position cannot be bought as well.
    for (int b = std::min(S.Remaining[std::size_t(g)] - rewards[std::size_t(pos)], left); b >= 0; --b) {
      buys[std::size_t(pos)] = b;
      placeBuys(pos - 1, left - b, lowest);
    }
    buys[std::size_t(pos)] = 0;
  };
  std::function<void(int, int, int)> placeRewards = [&](int pos, int left, int dearest) {
    tooMany = tooMany || work.Step();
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
  if (!tooMany && !work.Done()) return;

  // A partial list would miss applications and bound too low, so all of this pool's columns give
  // way to one per group that takes a single unit.
  columns.resize(first);
  const int units = pool.BuyQty + pool.RewardQty;
  // A negative priority counts as zero and the share is rounded up, so the units of one
  // application never count less than its priority does.
  const TPlanWeight priority = (TPlanWeight(std::max(0, rule.Priority)) * FPriorityScale + units - 1) / units;
  for (int pos = 0; pos < n; ++pos) {
    // Also rounded up: for buy 2, reward 1 and a raw reward of 100, each unit gets 34, and three
    // of them cover the 100.
    const TPlanWeight share = (TPlanWeight(reward(pos).Raw()) * pool.RewardQty + units - 1) / units;
    const TPlanWeight weight = share * FScoreScale + priority;
    columns.push_back({{{pool.Groups[std::size_t(pos)], 1}}, ValueOf(weight), weight});
  }
}

// Sorts its own copy, so the caller's thresholds keep their order.
void TPromotionSearch::PrepareBillBound(std::vector<Currency> thresholds) {
  std::sort(thresholds.begin(), thresholds.end());
  Currency highest;
  for (Currency t : thresholds) {
    // The largest discount found just below this threshold or an earlier one. If the discount is 0
    // below 100, 5 from 100 and 12 from 200, the entry for 200 holds 5 and 12.
    highest = std::max(highest, OrderDiscountOf(t - Currency::FromRaw(1)));
    FThresholds.push_back({t, highest, t, OrderDiscountOf(t)});
  }
}
