/*
 * Tries to reach a target weight from the current state without a full search, by putting back the
 * recipes of a known plan that still fit and searching only what is left after them. If that falls
 * short, recipes are taken off the end in growing steps and the search runs again. Applied
 * recipes, their weight, the savings and FDepth change together, and both exits after the first
 * Apply undo them through keepOnly(0).
 */
#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <vector>

bool TPromotionSearch::ReachesNearKnown(Currency savings, TPlanWeight target, const std::vector<const TRecipe*>& knownPlan,
                                        const TRecipe& move) {
  if (!FNearPlans || knownPlan.empty()) return false;
  const auto takesMoveGroups = [&move](const TRecipe* recipe) {
    return std::any_of(recipe->Takes.begin(), recipe->Takes.end(), [&move](const auto& take) {
      return std::any_of(move.Takes.begin(), move.Takes.end(), [&take](const auto& taken) { return taken.first == take.first; });
    });
  };
  std::vector<const TRecipe*> order = knownPlan;
  std::stable_partition(order.begin(), order.end(), [&](const TRecipe* recipe) { return !takesMoveGroups(recipe); });
  // The known plan's recipes that still fit one after the other, in that order, applied; the last
  // ones are the first left to the search.
  std::vector<const TRecipe*> kept;
  TPlanWeight keptWeight = 0;
  Currency after = savings;
  for (const TRecipe* recipe : order) {
    if (!Fits(*recipe)) continue;
    Apply(*recipe, +1);
    ++FDepth;
    kept.push_back(recipe);
    keptWeight += RecipeWeight(*recipe);
    after += recipe->Discount;
  }
  const auto keepOnly = [&](std::size_t count) {
    while (kept.size() > count) {
      --FDepth;
      Apply(*kept.back(), -1);
      keptWeight -= RecipeWeight(*kept.back());
      after -= kept.back()->Discount;
      kept.pop_back();
    }
  };
  const std::size_t fitting = kept.size();
  // With five recipes fitting, 0, 1, 2 and then 4 are dropped, so at least one stays applied. If
  // none fits, no search runs.
  for (std::size_t dropped = 0; dropped < fitting; dropped = std::max<std::size_t>(1, 2 * dropped)) {
    keepOnly(fitting - dropped);
    const TPlanWeight rest = target - keptWeight;
    S.CapWork(FStepsBeforeProgram);
    const bool searched = Search(after, rest - 1, rest) >= rest;
    const bool ranLong = S.LiftWorkCap();
    TPlan plan;
    if (searched) plan = Witness(after);
    if (searched && WeightOf(plan) >= rest) {
      // Wrapped from the last kept recipe to the first, so the plan lists them in the order they
      // were applied.
      for (std::size_t i = kept.size(); i-- > 0;) plan = Extend(plan, kept[i]);
      keepOnly(0);
      RememberPlan(savings, plan);
      ++FNearPlansReached;
      return true;
    }
    if (ranLong || S.DeadlineHit()) break;
  }
  keepOnly(0);
  return false;
}
