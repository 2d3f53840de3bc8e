#include "Promotion.Solver.h"

#include "Promotion.Solver.State.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Plans share their tails: extending a plan by one recipe is one node, whatever its length.
struct TPlanNode {
  TRecipePtr Recipe;
  std::shared_ptr<const TPlanNode> Next;
};

struct TPlan {
  Currency Score;        // line savings; in bill mode plus the bill discount on what remains
  int Priority = 0;      // sum of the rules' priorities over the applications
  int Applications = 0;
  std::shared_ptr<const TPlanNode> Recipes;
};

// Walks the plan key ("<RecipeKey>|" per recipe) one character at a time without building it.
class TKeyCursor {
public:
  explicit TKeyCursor(const TPlanNode* node) : FNode(node) {}
  bool AtEnd() const { return FNode == nullptr; }
  char Current() const { return FAt < FNode->Recipe->Key.size() ? FNode->Recipe->Key[FAt] : '|'; }
  void Advance() {
    if (++FAt > FNode->Recipe->Key.size()) {
      FNode = FNode->Next.get();
      FAt = 0;
    }
  }

private:
  const TPlanNode* FNode;
  std::size_t FAt = 0;
};

int CompareKeys(const TPlan& a, const TPlan& b) {
  TKeyCursor x(a.Recipes.get());
  TKeyCursor y(b.Recipes.get());
  for (; !x.AtEnd() && !y.AtEnd(); x.Advance(), y.Advance()) {
    const unsigned char cx = x.Current();
    const unsigned char cy = y.Current();
    if (cx != cy) return cx < cy ? -1 : 1;
  }
  return x.AtEnd() ? (y.AtEnd() ? 0 : -1) : 1;
}

// Equal key texts can still stand for rules of different kinds that share a key; the rule order
// (which takes the kind into account) then decides.
int CompareRuleOrder(const TPlan& a, const TPlan& b) {
  const TPlanNode* x = a.Recipes.get();
  const TPlanNode* y = b.Recipes.get();
  for (; x && y; x = x->Next.get(), y = y->Next.get()) {
    if (x->Recipe->RuleIndex != y->Recipe->RuleIndex) return x->Recipe->RuleIndex < y->Recipe->RuleIndex ? -1 : 1;
  }
  return 0;
}

// True when a ranks above b: more savings, then more priority, then fewer applications, then the
// smaller key. Fully equal plans do not rank above each other, so the one found first stays.
bool IsBetterPlan(const TPlan& a, const TPlan& b) {
  if (a.Score != b.Score) return a.Score > b.Score;
  if (a.Priority != b.Priority) return a.Priority > b.Priority;
  if (a.Applications != b.Applications) return a.Applications < b.Applications;
  if (const int byKey = CompareKeys(a, b)) return byKey < 0;
  return CompareRuleOrder(a, b) < 0;
}

// Best discount first, then a fixed order, so good plans appear early and ties resolve the same way.
bool CandidateBefore(const TRecipePtr& a, const TRecipePtr& b) {
  if (a->Discount != b->Discount) return a->Discount > b->Discount;
  if (a->RuleIndex != b->RuleIndex) return a->RuleIndex < b->RuleIndex;
  if (a->UsedText != b->UsedText) return a->UsedText < b->UsedText;
  return a->RewardsText < b->RewardsText;
}

class TSearch {
public:
  TSearch(TPromotionSolverState& state, const TOrderDiscountFunction& orderDiscount)
      : S(state), FOrderDiscount(orderDiscount) {}

  TPlan Run(bool billMode) {
    FBillMode = billMode;
    FMemo.clear();
    if (FSorted.empty() && !S.RecipeList.empty()) {
      FSorted = S.RecipeList;
      std::sort(FSorted.begin(), FSorted.end(), CandidateBefore);
    }
    return Solve(Currency());
  }

  TPlan Incumbent() const {
    std::vector<TRecipePtr> chosen;
    for (std::size_t g = 0; g < S.Groups.size(); ++g) {
      TRecipePtr best;
      for (const TRecipePtr& recipe : S.RecipeList) {
        if (recipe->Used[g] != 1) continue;
        if (!best || recipe->Discount > best->Discount ||
            (recipe->Discount == best->Discount && PriorityOf(*recipe) > PriorityOf(*best))) {
          best = recipe;
        }
      }
      if (best) chosen.insert(chosen.end(), S.Groups[g].Units.size(), best);
    }
    TPlan plan;
    for (auto it = chosen.rbegin(); it != chosen.rend(); ++it) plan = Extend(plan, *it);
    return plan;
  }

  Currency OrderDiscountOf(Currency total) const {
    return FOrderDiscount(std::max(Currency(), total));
  }

private:
  int PriorityOf(const TRecipe& recipe) const { return S.Rules[recipe.RuleIndex].Priority; }

  TPlan Extend(const TPlan& rest, const TRecipePtr& recipe) const {
    TPlan plan;
    plan.Score = rest.Score + recipe->Discount;
    plan.Priority = rest.Priority + recipe->Applications * PriorityOf(*recipe);
    plan.Applications = rest.Applications + recipe->Applications;
    plan.Recipes = std::make_shared<const TPlanNode>(TPlanNode{recipe, rest.Recipes});
    return plan;
  }

  bool Fits(const TRecipe& recipe) const {
    return std::all_of(recipe.Takes.begin(), recipe.Takes.end(),
                       [&](const auto& take) { return S.Remaining[take.first] >= take.second; });
  }

  TPlan Solve(Currency savings) {
    std::string key = CountsText(S.Remaining) + "|" + CountsText(S.PoolUsed);
    if (FBillMode) key += "|" + savings.ToString();
    if (auto it = FMemo.find(key); it != FMemo.end()) return it->second;

    TPlan base;
    if (FBillMode) base.Score = OrderDiscountOf(S.CartTotal - savings);
    if (S.DeadlineReached()) return base;

    std::vector<TRecipePtr> candidates;
    for (const TRecipePtr& recipe : FSorted) {
      if (Fits(*recipe)) candidates.push_back(recipe);
    }
    bool addedPoolRecipes = false;
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (S.PoolUsed[p] != 0) continue;
      const std::size_t before = candidates.size();
      S.PoolRecipes(int(p), candidates);
      addedPoolRecipes = addedPoolRecipes || candidates.size() > before;
    }
    if (addedPoolRecipes) std::stable_sort(candidates.begin(), candidates.end(), CandidateBefore);

    TPlan best = base;
    for (const TRecipePtr& candidate : candidates) {
      for (const auto& [g, count] : candidate->Takes) S.Remaining[g] -= count;
      if (candidate->PoolIndex >= 0) S.PoolUsed[candidate->PoolIndex] = 1;
      const TPlan rest = Solve(savings + candidate->Discount);
      for (const auto& [g, count] : candidate->Takes) S.Remaining[g] += count;
      if (candidate->PoolIndex >= 0) S.PoolUsed[candidate->PoolIndex] = 0;

      TPlan extended = Extend(rest, candidate);
      if (IsBetterPlan(extended, best)) best = std::move(extended);
      if (S.DeadlineHit()) break;
    }
    if (!S.DeadlineHit()) FMemo.emplace(std::move(key), best);
    return best;
  }

  TPromotionSolverState& S;
  const TOrderDiscountFunction& FOrderDiscount;
  std::unordered_map<std::string, TPlan> FMemo;
  std::vector<TRecipePtr> FSorted;
  bool FBillMode = false;
};

std::vector<TRecipePtr> RecipesOf(const TPlan& plan) {
  std::vector<TRecipePtr> recipes;
  for (const TPlanNode* node = plan.Recipes.get(); node; node = node->Next.get()) recipes.push_back(node->Recipe);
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
  TSearch search(state, orderDiscount);
  TPlan incumbent = search.Incumbent();
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) continue;
    state.PrepareRule(int(i));
    if (state.DeadlineReached()) break;
  }
  state.PoolUsed.assign(state.Pools.size(), 0);

  TPlan best = search.Run(false);
  if (IsBetterPlan(incumbent, best)) best = incumbent;

  if (orderDiscount) {
    const Currency remainder = std::max(Currency(), state.CartTotal - best.Score);
    best.Score += search.OrderDiscountOf(remainder);
    incumbent.Score += search.OrderDiscountOf(state.CartTotal - incumbent.Score);
    const Currency bestPays = state.CartTotal - best.Score;
    const bool worthRerun = std::any_of(thresholds.begin(), thresholds.end(), [&](Currency t) {
      return t > remainder && t <= state.CartTotal && t - search.OrderDiscountOf(t) <= bestPays;
    });
    if (worthRerun && !state.DeadlineHit()) {
      TPlan billPlan = search.Run(true);
      if (IsBetterPlan(billPlan, best)) best = std::move(billPlan);
    }
    if (IsBetterPlan(incumbent, best)) best = incumbent;
  }

  finished = !state.DeadlineHit();
  return state.Materialize(RecipesOf(best));
}
