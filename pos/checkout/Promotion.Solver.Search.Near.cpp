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
  // The known plan's recipes that still fit one after the other, in that order; the last ones are
  // the first left to the search.
  std::vector<const TRecipe*> fitting;
  for (const TRecipe* recipe : order) {
    if (!Fits(*recipe)) continue;
    Apply(*recipe, +1);
    fitting.push_back(recipe);
  }
  for (std::size_t i = fitting.size(); i-- > 0;) Apply(*fitting[i], -1);
  for (std::size_t dropped = 0; dropped < fitting.size(); dropped = std::max<std::size_t>(1, 2 * dropped)) {
    const std::size_t kept = fitting.size() - dropped;
    TPlanWeight keptWeight = 0;
    Currency after = savings;
    for (std::size_t i = 0; i < kept; ++i) {
      Apply(*fitting[i], +1);
      ++FDepth;
      keptWeight += RecipeWeight(*fitting[i]);
      after += fitting[i]->Discount;
    }
    const TPlanWeight rest = target - keptWeight;
    S.CapWork(FStepsBeforeProgram);
    bool reached = Search(after, rest - 1, rest) >= rest;
    const bool ranLong = S.LiftWorkCap();
    TPlan plan;
    if (reached) plan = Witness(after);
    reached = reached && WeightOf(plan) >= rest;
    for (std::size_t i = kept; i-- > 0;) {
      --FDepth;
      Apply(*fitting[i], -1);
      if (reached) plan = Extend(plan, fitting[i]);
    }
    if (reached) {
      RememberPlan(savings, plan);
      ++FNearPlansReached;
      return true;
    }
    if (ranLong || S.DeadlineHit()) return false;
  }
  return false;
}
