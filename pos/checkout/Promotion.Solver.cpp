#include "Promotion.Solver.h"

#include "Promotion.Solver.State.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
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

// What the search knows of a state. Exact: Plan is the best plan of the state. Otherwise the state
// was searched only for plans saving at least some amount, found none, and its best plan saves at
// most Bound; Plan is then just the best one met on the way.
struct TStateValue {
  TPlan Plan;
  std::int64_t Bound = 0;
  bool Exact = true;
};

// Values of search states, by the state's compact key. Open addressing over an array of small
// slots; entries and keys live in the search's arena. A lookup is one hash and mostly one probe,
// and everything is freed in one piece.
class TStateMemo {
public:
  explicit TStateMemo(std::pmr::memory_resource* arena) : FArena(arena), FSlots(1024) {}

  TStateValue* Find(std::string_view key) const {
    const std::uint64_t hash = Hash(key);
    for (std::size_t i = hash & (FSlots.size() - 1);; i = (i + 1) & (FSlots.size() - 1)) {
      const TSlot& slot = FSlots[i];
      if (!slot.Entry) return nullptr;
      if (slot.Hash == hash && slot.Entry->Key() == key) return &slot.Entry->Value;
    }
  }

  // The key must not be in the table yet.
  void Add(std::string_view key, const TStateValue& value) {
    if (2 * (FCount + 1) > FSlots.size()) Grow();
    void* memory = FArena->allocate(sizeof(TEntry) + key.size(), alignof(TEntry));
    TEntry* entry = new (memory) TEntry{value, key.size()};
    std::memcpy(entry + 1, key.data(), key.size());
    Place(TSlot{Hash(key), entry});
    ++FCount;
  }

private:
  struct TEntry {
    TStateValue Value;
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

  // The best plan of the whole cart from the current counts, with an empty memo. Outside bill
  // mode, `atLeast` is the score of a plan already in hand: the search may skip every state that
  // cannot reach it, so what it returns is the best plan only when that saves at least as much.
  TPlan Run(bool billMode, Currency atLeast) {
    FBillMode = billMode;
    FMemo = std::make_unique<TStateMemo>(&FArena);
    SortRecipes();
    FPrune = !billMode;
    if (FPrune) PrepareBound();
    std::int64_t bound = 0;
    return Solve(Currency(), 0, FPrune ? atLeast.Raw() : std::numeric_limits<std::int64_t>::min(), bound);
  }

  // How a quick allocation ranks the applications that fit.
  enum class TGreedyRank { PerUnit, PerPrice, Whole };

  // A quick allocation over every kind: again and again the fitting application that saves the
  // most per unit it takes, per amount of the price it takes, or in all. A fallback for a search
  // cut short by the budget; a finished search never ranks below it.
  TPlan Greedy(TGreedyRank rank) {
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

  // Pool recipes depend only on the counts left in the pool's groups: made once per such state,
  // kept in candidate order.
  const std::vector<const TRecipe*>& PoolRecipesNow(int pool) {
    std::string key(1, char(pool));
    for (int g : S.Pools[pool].Groups) AppendCount(key, S.Remaining[g]);
    if (auto it = FPoolRecipes.find(key); it != FPoolRecipes.end()) return it->second;
    std::vector<const TRecipe*> sorted;
    S.PoolRecipes(pool, sorted);
    if (S.DeadlineHit()) {  // possibly cut short: used once, not kept for other states, not sorted
      FPartial = std::move(sorted);
      return FPartial;
    }
    std::stable_sort(sorted.begin(), sorted.end(), CandidateBefore);
    return FPoolRecipes.emplace(std::move(key), std::move(sorted)).first->second;
  }

  // States are told apart by their counts; a compact binary form of the counts keys the memo.
  static void AppendCount(std::string& key, int count) {
    key += char(count & 0xFF);
    key += char((count >> 8) & 0xFF);
  }

  void Apply(const TRecipe& recipe, int sign) {
    for (const auto& [g, count] : recipe.Takes) {
      S.Remaining[g] -= sign * count;
      if (FPrune) FBound -= sign * count * (*FUnitBound)[g];
    }
    if (recipe.PoolIndex >= 0) {
      S.PoolUsed[recipe.PoolIndex] = sign > 0 ? 1 : 0;
      if (FPrune) UseBoundForPools();
    }
  }

  std::int64_t WeightOf(const TRecipe& recipe) const {
    std::int64_t weight = 0;
    for (const auto& [g, count] : recipe.Takes) weight += count * (*FUnitBound)[g];
    return weight;
  }

  static std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

  // An upper bound of what each unit of a group can add to any plan: per group a weight such that
  // every application saves at most the weights of the units it takes. The savings still
  // reachable from a state are then at most the weights of its remaining units (FBound). The
  // weights depend on which shared pools are still open on the path.
  void UseBoundForPools() {
    std::uint64_t open = 0;
    if (S.Pools.size() < 64) {
      for (std::size_t p = 0; p < S.Pools.size(); ++p) {
        if (S.PoolUsed[p] == 0) open |= std::uint64_t(1) << p;
      }
    } else {
      open = ~std::uint64_t(0);  // too many to tell apart: count them all as open
    }
    auto it = FUnitBounds.find(open);
    if (it == FUnitBounds.end()) it = FUnitBounds.emplace(open, UnitBounds(open)).first;
    FUnitBound = &it->second;
    FBound = 0;
    for (std::size_t g = 0; g < S.Groups.size(); ++g) FBound += S.Remaining[g] * (*FUnitBound)[g];
  }

  std::vector<std::int64_t> UnitBounds(std::uint64_t openPools) const {
    const std::size_t groups = S.Groups.size();
    std::vector<std::int64_t> floor(groups, 0);
    // A pool application of b bought and r rewarded units rewards the cheapest units it takes, so
    // its saving is at most r / (b + r) of the reward discounts its units would get.
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (p < 64 && !(openPools >> p & 1)) continue;
      const TSharedPool& pool = S.Pools[p];
      const TPromotion& rule = S.Rules[pool.RuleIndex];
      for (int g : pool.Groups) {
        const std::int64_t reward = TPromotionSolverState::RewardDiscountFor(rule, S.Groups[g].Price()).Raw();
        floor[g] = std::max(floor[g], CeilDiv(reward * pool.RewardQty, pool.BuyQty + pool.RewardQty));
      }
    }
    std::vector<std::int64_t> weight = floor;
    for (const TRecipe* recipe : FSorted) {
      const std::int64_t share = CeilDiv(recipe->Discount.Raw(), UnitsOf(*recipe));
      for (const auto& take : recipe->Takes) weight[take.first] = std::max(weight[take.first], share);
    }
    // Lower each weight as far as the applications through its group allow, most units first.
    std::vector<int> order(groups);
    for (std::size_t g = 0; g < groups; ++g) order[g] = int(g);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return S.Remaining[a] > S.Remaining[b]; });
    for (int pass = 0; pass < 3; ++pass) {
      for (int g : order) {
        std::int64_t lowest = floor[g];
        for (const TRecipe* recipe : FByGroup[g]) {
          std::int64_t rest = recipe->Discount.Raw();
          int own = 0;
          for (const auto& [h, count] : recipe->Takes) {
            if (h == g) own = count;
            else rest -= count * weight[h];
          }
          lowest = std::max(lowest, CeilDiv(rest, own));
        }
        weight[g] = lowest;
      }
    }
    return weight;
  }

  void PrepareBound() {
    FByGroup.assign(S.Groups.size(), {});
    for (const TRecipe* recipe : FSorted) {
      for (const auto& take : recipe->Takes) FByGroup[take.first].push_back(recipe);
    }
    FUnitBounds.clear();
    UseBoundForPools();
  }

  // The best plan from the current state when that saves at least `atLeast`; otherwise some valid
  // plan saving less, and `bound` is at least what the state's best plan saves (less than
  // `atLeast`). With an exact answer `bound` is its score.
  // A state is skipped only when it cannot reach `atLeast` at all, so plans of equal savings are
  // still compared by every tie-break.
  TPlan Solve(Currency savings, std::size_t depth, std::int64_t atLeast, std::int64_t& bound) {
    if (FPrune && FBound < atLeast) {
      bound = FBound;
      return TPlan();
    }
    std::string& key = FKeys.size() > depth ? FKeys[depth] : FKeys.emplace_back();
    key.clear();
    for (int count : S.Remaining) AppendCount(key, count);
    for (int used : S.PoolUsed) key += char(used);
    if (FBillMode) {  // the value of a state depends on the savings on the way to it
      const std::int64_t raw = savings.Raw();
      key.append(reinterpret_cast<const char*>(&raw), sizeof raw);
    }
    TStateValue* known = FMemo->Find(key);
    if (known && (known->Exact || known->Bound < atLeast)) {
      bound = known->Exact ? known->Plan.Score.Raw() : known->Bound;
      return known->Plan;
    }

    TPlan best;
    if (FBillMode) best.Score = OrderDiscountOf(S.CartTotal - savings);
    bound = best.Score.Raw();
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
      if (!S.DeadlineHit()) {
        std::inplace_merge(candidates.begin(), candidates.begin() + std::ptrdiff_t(middle), candidates.end(), CandidateBefore);
      }
    }
    if (S.DeadlineHit() && !candidates.empty()) {
      // The budget ran out while the candidates were made: only the first of them is still tried,
      // and finding it needs no sorting.
      const TRecipe* first = *std::min_element(candidates.begin(), candidates.end(), CandidateBefore);
      candidates.assign(1, first);
    }

    for (const TRecipe* candidate : candidates) {
      const std::int64_t discount = candidate->Discount.Raw();
      std::int64_t needed = std::numeric_limits<std::int64_t>::min();
      if (FPrune) {
        needed = std::max(atLeast, best.Score.Raw()) - discount;
        if (candidate->PoolIndex < 0) {
          const std::int64_t restBound = FBound - WeightOf(*candidate);
          if (restBound < needed) {
            bound = std::max(bound, discount + restBound);
            continue;
          }
        }
      }
      Apply(*candidate, +1);
      std::int64_t restBound = 0;
      const TPlan rest = Solve(savings + candidate->Discount, depth + 1, needed, restBound);
      Apply(*candidate, -1);
      bound = std::max(bound, discount + restBound);
      if (rest.Score.Raw() + discount >= best.Score.Raw()) {
        const TPlan extended = Extend(rest, candidate);
        if (IsBetterPlan(extended, best)) best = extended;
      }
      if (S.DeadlineHit()) break;
    }
    if (!S.DeadlineHit()) {
      const bool exact = best.Score.Raw() >= atLeast;
      if (exact) bound = best.Score.Raw();
      const TStateValue value{best, bound, exact};
      if (known) *known = value;
      else FMemo->Add(key, value);
    }
    return best;
  }

  TPromotionSolverState& S;
  const TOrderDiscountFunction& FOrderDiscount;
  std::pmr::monotonic_buffer_resource FArena;
  std::unique_ptr<TStateMemo> FMemo;
  std::deque<std::string> FKeys;  // per search depth, reused
  std::vector<const TRecipe*> FSorted;
  std::unordered_map<std::string, std::vector<const TRecipe*>> FPoolRecipes;
  std::vector<const TRecipe*> FPartial;
  std::vector<TRecipePtr> FGreedyRecipes;
  std::vector<std::vector<const TRecipe*>> FByGroup;  // the recipes taking units of each group
  std::unordered_map<std::uint64_t, std::vector<std::int64_t>> FUnitBounds;  // by open pools
  const std::vector<std::int64_t>* FUnitBound = nullptr;  // per group, see UseBoundForPools
  std::int64_t FBound = 0;                                // weights of the remaining units
  bool FPrune = false;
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
  TPlan greedy = search.Greedy(TSearch::TGreedyRank::PerUnit);
  for (const auto rank : {TSearch::TGreedyRank::PerPrice, TSearch::TGreedyRank::Whole}) {
    TPlan other = search.Greedy(rank);
    if (IsBetterPlan(other, greedy)) greedy = other;
  }

  TPlan best = search.Run(false, std::max(incumbent.Score, greedy.Score));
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
      TPlan billPlan = search.Run(true, Currency());
      if (IsBetterPlan(billPlan, best)) best = std::move(billPlan);
    }
    if (IsBetterPlan(incumbent, best)) best = incumbent;
    if (IsBetterPlan(greedy, best)) best = greedy;
  }

  finished = !state.DeadlineHit();
  return state.Materialize(RecipesOf(best));
}
