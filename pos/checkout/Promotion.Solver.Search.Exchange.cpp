// Plans that keep to a minimum spend: a plan's applications exchanged a few at a time for others
// that fit, so that its line savings come as close as they can below what a threshold leaves to
// save. GLPK's plan for a threshold can fall far short of it within its share, and the best bill
// is often a plan a few applications away from the best plan on the lines.
#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Applications taken out of the plan at once, and the applications one fill may try in their place.
constexpr std::size_t MostExchanged = 3;
constexpr unsigned FillNodes = 3000;

}  // namespace

std::vector<const TRecipe*> TPromotionSearch::FillRecipes() {
  SortRecipes();
  // Only the units a recipe takes and its discount matter to a fill: of recipes alike in both,
  // the heaviest, the first in order where they weigh the same.
  std::vector<const TRecipe*> fills;
  std::unordered_map<std::string, std::size_t> alike;
  for (const TRecipe* recipe : FSorted) {
    if (recipe->PoolIndex >= 0 || recipe->Discount <= Currency()) continue;
    std::string key(recipe->UsedText);
    key += '|' + std::to_string(recipe->Discount.Raw());
    const auto [at, added] = alike.emplace(std::move(key), fills.size());
    if (added) fills.push_back(recipe);
    else if (RecipeWeight(*recipe) > RecipeWeight(*fills[at->second])) fills[at->second] = recipe;
  }
  std::stable_sort(fills.begin(), fills.end(), [](const TRecipe* a, const TRecipe* b) { return a->Discount > b->Discount; });
  return fills;
}

TPromotionSearch::TFill TPromotionSearch::Fill(const std::vector<const TRecipe*>& fills, Currency room, TWorkCounter& work) {
  TFill found, path;
  std::vector<TRecipePtr> madeHere;
  unsigned nodes = 0;
  const auto take = [&](const TRecipe* recipe, auto&& onward) {
    Apply(*recipe, +1);
    path.Taken.push_back(recipe);
    path.Added += recipe->Discount;
    if (path.Added > found.Added) found = path;
    const bool done = found.Added == room || onward();
    path.Added -= recipe->Discount;
    path.Taken.pop_back();
    Apply(*recipe, -1);
    return done;
  };
  // A shared pool's applications reward the cheapest units left once the other recipes have
  // taken theirs, so pools come last, each made on the counts they find.
  const auto pools = [&](auto&& self, std::size_t from, Currency left) -> bool {
    for (std::size_t p = from; p < S.Pools.size(); ++p) {
      if (S.PoolUsed[p] != 0) continue;
      for (int applications = 1;; ++applications) {
        TRecipePtr made = S.CheapestRewardsPoolRecipe(int(p), applications);
        if (!made || !Fits(*made)) break;
        if (++nodes > FillNodes || work.Step()) return true;
        if (made->Discount > left) break;
        const TRecipe* recipe = made.get();
        madeHere.push_back(std::move(made));
        if (take(recipe, [&] { return self(self, p + 1, left - recipe->Discount); })) return true;
      }
    }
    return false;
  };
  // Applications in the order of `fills`, each as often as it fits, until one fill takes all of
  // the room or the fill has tried its nodes.
  const auto plain = [&](auto&& self, std::size_t from, Currency left) -> bool {
    for (std::size_t j = from; j < fills.size(); ++j) {
      const TRecipe* recipe = fills[j];
      if (recipe->Discount > left || !Fits(*recipe)) continue;
      if (++nodes > FillNodes || work.Step()) return true;
      if (take(recipe, [&] { return self(self, j, left - recipe->Discount); })) return true;
    }
    return pools(pools, 0, left);
  };
  plain(plain, 0, room);
  found.Made = std::move(madeHere);
  return found;
}

TPlan TPromotionSearch::CloserUnder(const TPlan& from, Currency most, double share) {
  const std::vector<const TRecipe*> fills = FillRecipes();
  // The recipes as sorted, then those made for `from` (its pools' among them) in its order.
  std::unordered_map<const TRecipe*, std::size_t> order;
  for (std::size_t i = 0; i < FSorted.size(); ++i) order.emplace(FSorted[i], i);
  for (const TPlanNode* node = from.Recipes; node; node = node->Next) order.emplace(node->Recipe, order.size());
  const auto before = [&](const TRecipe* a, const TRecipe* b) { return order.at(a) < order.at(b); };
  // A pool rewards its cheapest units: every unit of its groups cheaper than its dearest reward
  // must be one of its rewards where it applies, after the other recipes.
  const auto inOrder = [&](std::vector<const TRecipe*> recipes) {
    std::sort(recipes.begin(), recipes.end(), before);
    std::stable_partition(recipes.begin(), recipes.end(), [](const TRecipe* recipe) { return recipe->PoolIndex < 0; });
    return recipes;
  };
  const auto poolsHold = [&](const std::vector<const TRecipe*>& recipes) {
    const auto pools = std::find_if(recipes.begin(), recipes.end(), [](const TRecipe* r) { return r->PoolIndex >= 0; });
    for (auto it = recipes.end(); it != pools; --it) Apply(**(it - 1), -1);
    bool hold = true;
    for (auto it = pools; it != recipes.end(); ++it) {
      hold = hold && S.RewardsTheCheapest((*it)->PoolIndex, (*it)->Rewards);
      Apply(**it, +1);
    }
    return hold;
  };
  std::vector<const TRecipe*> plan;
  Currency lines;
  for (const TPlanNode* node = from.Recipes; node; node = node->Next) {
    plan.push_back(node->Recipe);
    lines += node->Recipe->Discount;
    Apply(*node->Recipe, +1);
  }
  plan = inOrder(std::move(plan));  // the same recipes side by side
  // The plan as it stands keeps to `most` from the first exchange that brings it there on.
  bool kept = lines <= most;
  TWorkCounter work(S);
  bool out = false;
  std::vector<std::size_t> picked;  // positions in `plan`, in order
  // The best exchange of those that take as many applications out.
  struct TExchanged {
    std::vector<const TRecipe*> Plan;
    Currency Lines;
    std::vector<TRecipePtr> Made;
  };
  std::optional<TExchanged> chosen;
  const auto comesCloser = [&](Currency to) { return chosen ? to > chosen->Lines : !kept || to > lines; };
  // Takes `left` more applications from `start` on out of the plan (the same recipes once each),
  // and fills what that frees, until an exchange takes the plan to `most`.
  const auto exchange = [&](auto&& self, std::size_t start, std::size_t left, Currency base) -> void {
    if (left == 0) {
      if (base > most || !comesCloser(most)) return;
      for (const std::size_t p : picked) Apply(*plan[p], -1);
      TFill found = Fill(fills, most - base, work);
      if (comesCloser(base + found.Added)) {
        for (const TRecipe* recipe : found.Taken) Apply(*recipe, +1);
        std::vector<const TRecipe*> changed;
        for (std::size_t i = 0, p = 0; i < plan.size(); ++i) {
          if (p < picked.size() && picked[p] == i) ++p;
          else changed.push_back(plan[i]);
        }
        changed.insert(changed.end(), found.Taken.begin(), found.Taken.end());
        for (const TRecipe* recipe : found.Taken) {
          const std::size_t next = order.size();
          if (recipe->PoolIndex >= 0) order.insert_or_assign(recipe, next);  // made by this fill
        }
        changed = inOrder(std::move(changed));
        if (poolsHold(changed)) chosen = TExchanged{std::move(changed), base + found.Added, std::move(found.Made)};
        for (const TRecipe* recipe : found.Taken) Apply(*recipe, -1);
      }
      for (const std::size_t p : picked) Apply(*plan[p], +1);
      return;
    }
    for (std::size_t j = start; j + left <= plan.size() && !out && comesCloser(most); ++j) {
      if (j > start && plan[j] == plan[j - 1]) continue;
      out = work.Step() || (left == 1 && S.BudgetShareSpent(share));
      if (out) return;
      picked.push_back(j);
      self(self, j + 1, left - 1, base - plan[j]->Discount);
      picked.pop_back();
    }
  };
  while (!out && (!kept || lines < most) && !S.BudgetShareSpent(share)) {
    chosen.reset();
    for (std::size_t k = 1; k <= std::min(MostExchanged, plan.size()) && !chosen && !out; ++k) {
      exchange(exchange, 0, k, lines);
      out = out || S.BudgetShareSpent(share);
    }
    if (!chosen) break;
    for (const TRecipe* recipe : plan) Apply(*recipe, -1);
    plan = std::move(chosen->Plan);
    for (const TRecipe* recipe : plan) Apply(*recipe, +1);
    for (TRecipePtr& made : chosen->Made) {
      if (std::find(plan.begin(), plan.end(), made.get()) != plan.end()) Keep(std::move(made));
    }
    lines = chosen->Lines;
    kept = true;
  }
  if (!kept) {
    for (const TRecipe* recipe : plan) Apply(*recipe, -1);
    return {};
  }
  return Unwind(plan, TPlan{});
}
