#include "Promotion.Solver.h"

#include "Promotion.Solver.State.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// Plans share their tails: extending a plan by one recipe is one node, whatever its length. Nodes
// live in the search's arena until the call ends; the recipes they point to outlive the search.
struct TPlanNode {
  const TRecipe* Recipe;
  const TPlanNode* Next;
};

struct TPlan {
  Currency Score;        // line savings; in bill mode plus the bill discount on what remains
  int Priority = 0;      // sum of the rules' priorities over the applications
  int Applications = 0;
  const TPlanNode* Recipes = nullptr;
};

// Walks the plan key ("<RecipeKey>|" per recipe) one character at a time without building it.
class TKeyCursor {
public:
  explicit TKeyCursor(const TPlanNode* node) : FNode(node) {}
  bool AtEnd() const { return FNode == nullptr; }
  char Current() const { return FAt < FNode->Recipe->Key.size() ? FNode->Recipe->Key[FAt] : '|'; }
  void Advance() {
    if (++FAt > FNode->Recipe->Key.size()) {
      FNode = FNode->Next;
      FAt = 0;
    }
  }

private:
  const TPlanNode* FNode;
  std::size_t FAt = 0;
};

int CompareKeys(const TPlan& a, const TPlan& b) {
  TKeyCursor x(a.Recipes);
  TKeyCursor y(b.Recipes);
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
  const TPlanNode* x = a.Recipes;
  const TPlanNode* y = b.Recipes;
  for (; x && y; x = x->Next, y = y->Next) {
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

// Best plan per search state, by the state's compact key. Open addressing over an array of small
// slots; entries and keys live in the search's arena. A lookup is one hash and mostly one probe,
// and everything is freed in one piece.
class TStateMemo {
public:
  explicit TStateMemo(std::pmr::memory_resource* arena) : FArena(arena), FSlots(1024) {}

  const TPlan* Find(std::string_view key) const {
    const std::uint64_t hash = Hash(key);
    for (std::size_t i = hash & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1)) {
      const TSlot& slot = FSlots[i];
      if (!slot.Entry) return nullptr;
      if (slot.Hash == hash && slot.Entry->Key() == key) return &slot.Entry->Plan;
    }
  }

  // The key must not be in the table yet.
  void Add(std::string_view key, const TPlan& plan) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    void* memory = FArena->allocate(sizeof(TEntry) + key.size(), alignof(TEntry));
    TEntry* entry = new (memory) TEntry{plan, key.size()};
    std::memcpy(entry + 1, key.data(), key.size());
    Place(TSlot{Hash(key), entry});
    ++FCount;
  }

private:
  struct TEntry {
    TPlan Plan;
    std::size_t Length;
    std::string_view Key() const { return {reinterpret_cast<const char*>(this + 1), Length}; }
  };
  struct TSlot {
    std::uint64_t Hash = 0;
    TEntry* Entry = nullptr;  // null: empty slot
  };

  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>()(key); }

  void Place(const TSlot& slot) {
    std::size_t i = slot.Hash & (FSlots.size() - 1);
    while (FSlots[i].Entry) i = (i + 1) & (FSlots.size() - 1);
    FSlots[i] = slot;
  }

  void Grow() {
    std::vector<TSlot> old(FSlots.size() * 2);
    old.swap(FSlots);
    for (const TSlot& slot : old) {
      if (slot.Entry) Place(slot);
    }
  }

  std::pmr::memory_resource* FArena;
  std::vector<TSlot> FSlots;
  std::size_t FCount = 0;
};

class TSearch {
public:
  TSearch(TPromotionSolverState& state, const TOrderDiscountFunction& orderDiscount)
      : S(state), FOrderDiscount(orderDiscount) {}

  // The best plan of the whole cart from the current counts, with an empty memo.
  TPlan Run(bool billMode) {
    FBillMode = billMode;
    FMemo = std::make_unique<TStateMemo>(&FArena);
    SortRecipes();
    return Solve(Currency());
  }

  // A quick allocation over every kind: again and again the fitting application that saves the
  // most per unit it takes. A fallback for a search cut short by the budget; a finished search
  // never ranks below it.
  TPlan Greedy() {
    SortRecipes();
    std::vector<const TRecipe*> chosen;
    while (!S.DeadlineReached()) {
      const TRecipe* pick = nullptr;
      const auto consider = [&](const TRecipe* recipe) {
        if (!pick || SavesMorePerUnit(*recipe, *pick)) pick = recipe;
      };
      for (const TRecipe* recipe : FSorted) {
        if (Fits(*recipe)) consider(recipe);
      }
      for (std::size_t p = 0; p < S.Pools.size(); ++p) {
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

  // Pool recipes depend only on the counts left in the pool's groups: made once per such state,
  // kept in candidate order.
  const std::vector<const TRecipe*>& PoolRecipesNow(int pool) {
    std::string key(1, char(pool));
    for (int g : S.Pools[pool].Groups) AppendCount(key, S.Remaining[g]);
    if (auto it = FPoolRecipes.find(key); it != FPoolRecipes.end()) return it->second;
    std::vector<TRecipePtr> made;
    S.PoolRecipes(pool, made);
    std::vector<const TRecipe*> sorted;
    for (const TRecipePtr& recipe : made) sorted.push_back(recipe.get());
    std::stable_sort(sorted.begin(), sorted.end(), CandidateBefore);
    FPoolRecipeStore.push_back(std::move(made));
    if (S.DeadlineHit()) {  // possibly cut short: used once, not kept for other states
      FPartial = std::move(sorted);
      return FPartial;
    }
    return FPoolRecipes.emplace(std::move(key), std::move(sorted)).first->second;
  }

  // States are told apart by their counts; a compact binary form of the counts keys the memo.
  static void AppendCount(std::string& key, int count) {
    key += char(count & 0xFF);
    key += char((count >> 8) & 0xFF);
  }

  void Apply(const TRecipe& recipe, int sign) {
    for (const auto& [g, count] : recipe.Takes) S.Remaining[g] -= sign * count;
    if (recipe.PoolIndex >= 0) S.PoolUsed[recipe.PoolIndex] = sign > 0 ? 1 : 0;
  }

  TPlan Solve(Currency savings, std::size_t depth = 0) {
    std::string& key = FKeys.size() > depth ? FKeys[depth] : FKeys.emplace_back();
    key.clear();
    for (int count : S.Remaining) AppendCount(key, count);
    for (int used : S.PoolUsed) key += char(used);
    if (FBillMode) {  // the value of a state depends on the savings on the way to it
      const std::int64_t raw = savings.Raw();
      key.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
    if (const TPlan* known = FMemo->Find(key)) return *known;

    TPlan best;
    if (FBillMode) best.Score = OrderDiscountOf(S.CartTotal - savings);
    if (S.DeadlineReached()) return best;

    if (FCandidates.size() <= depth) FCandidates.resize(depth + 1);
    std::vector<const TRecipe*>& candidates = FCandidates[depth];
    candidates.clear();
    for (const TRecipe* recipe : FSorted) {
      if (Fits(*recipe)) candidates.push_back(recipe);
    }
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (S.PoolUsed[p] != 0) continue;
      const std::vector<const TRecipe*>& pool = PoolRecipesNow(int(p));
      const std::size_t middle = candidates.size();
      candidates.insert(candidates.end(), pool.begin(), pool.end());
      std::inplace_merge(candidates.begin(), candidates.begin() + std::ptrdiff_t(middle), candidates.end(), CandidateBefore);
    }

    for (const TRecipe* candidate : candidates) {
      Apply(*candidate, +1);
      const TPlan rest = Solve(savings + candidate->Discount, depth + 1);
      Apply(*candidate, -1);
      const TPlan extended = Extend(rest, candidate);
      if (IsBetterPlan(extended, best)) best = extended;
      if (S.DeadlineHit()) break;
    }
    if (!S.DeadlineHit()) FMemo->Add(key, best);
    return best;
  }

  TPromotionSolverState& S;
  const TOrderDiscountFunction& FOrderDiscount;
  std::pmr::monotonic_buffer_resource FArena;
  std::unique_ptr<TStateMemo> FMemo;
  std::deque<std::string> FKeys;  // per search depth, reused
  std::vector<const TRecipe*> FSorted;
  std::unordered_map<std::string, std::vector<const TRecipe*>> FPoolRecipes;
  std::vector<std::vector<TRecipePtr>> FPoolRecipeStore;
  std::vector<const TRecipe*> FPartial;
  std::vector<TRecipePtr> FGreedyRecipes;
  std::deque<std::vector<const TRecipe*>> FCandidates;  // per search depth, reused; stays put as it grows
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
  TSearch search(state, orderDiscount);
  TPlan incumbent = search.Incumbent();
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) continue;
    state.PrepareRule(int(i));
    if (state.DeadlineReached()) break;
  }
  state.PoolUsed.assign(state.Pools.size(), 0);
  TPlan greedy = search.Greedy();

  TPlan best = search.Run(false);
  if (IsBetterPlan(incumbent, best)) best = incumbent;
  if (IsBetterPlan(greedy, best)) best = greedy;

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
      TPlan billPlan = search.Run(true);
      if (IsBetterPlan(billPlan, best)) best = std::move(billPlan);
    }
    if (IsBetterPlan(incumbent, best)) best = incumbent;
    if (IsBetterPlan(greedy, best)) best = greedy;
  }

  finished = !state.DeadlineHit();
  return state.Materialize(RecipesOf(best));
}
