#pragma once

// Working state of one SolvePromotions call: the cart reduced to groups of interchangeable units,
// every rule reduced to recipes (one application as unit counts per group) or shared pools, and
// the latched deadline. Internal to the solver; tests include it to check the preparation.

#include "Promotion.Solver.Bound.h"
#include "Promotion.Solver.Memo.h"
#include "Promotion.Solver.h"
#include "Promotion.Types.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Cart units that no rule of the call can tell apart; all share one price.
struct TUnitGroup {
  std::vector<TPromotionCartUnit> Units;  // ascending UnitId, ordinal
  std::string Signature;
  Currency Price() const { return Units.front().UnitPrice; }
};

// One way to apply one rule, as numbers of units taken from each group. Its arrays and texts may
// live in an arena (shared-pool recipes made during the search), so that dropping millions of
// them at the end of a call costs nothing.
struct TRecipe {
  TRecipe() = default;
  // A copy whose arrays and texts are allocated from `memory`.
  TRecipe(const TRecipe& other, std::pmr::memory_resource* memory)
      : RuleIndex(other.RuleIndex), Applications(other.Applications), PoolIndex(other.PoolIndex),
        Used(other.Used, memory), Rewards(other.Rewards, memory), Discount(other.Discount), Key(other.Key, memory),
        UsedText(other.UsedText, memory), RewardsText(other.RewardsText, memory), Takes(other.Takes, memory) {}
  TRecipe(const TRecipe&) = default;
  TRecipe(TRecipe&&) = default;
  TRecipe& operator=(const TRecipe&) = default;
  TRecipe& operator=(TRecipe&&) = default;

  int RuleIndex = 0;
  int Applications = 1;  // above 1 only for shared-pool recipes
  int PoolIndex = -1;
  std::pmr::vector<int> Used;     // per group
  std::pmr::vector<int> Rewards;  // per group, at most Used
  Currency Discount;
  // Derived once the recipe is complete (Finish), for the search.
  std::pmr::string Key;         // RecipeKey
  std::pmr::string UsedText;    // CountsText(Used)
  std::pmr::string RewardsText; // CountsText(Rewards)
  std::pmr::vector<std::pair<int, int>> Takes;  // (group, Used) for every group with Used > 0
};
using TRecipePtr = std::shared_ptr<const TRecipe>;

// Units both sides of one buy-X-discount-Y rule may take.
struct TSharedPool {
  int RuleIndex = 0;
  int BuyQty = 0;
  int RewardQty = 0;
  std::vector<int> Groups;  // ascending price, equal prices by ascending group index
};

// Which pool recipes are worth making: each unit of group g costs UnitCost[g] (never negative), a
// recipe is worth Worth(discount, applications), and one whose units cost more than it is worth by
// over MostSlack is left out; so is every recipe a part-placed one already rules out. No more
// than MostRecipes are made.
struct TPoolRecipeLimit {
  const std::vector<TPlanWeight>* UnitCost = nullptr;
  std::function<TPlanWeight(Currency discount, int applications)> Worth;
  TPlanWeight MostSlack = 0;
  std::size_t MostRecipes = SIZE_MAX;
};

// Appends a count to a compact key, in two bytes.
void AppendCount(std::string& key, int count);
// Every count in decimal followed by ",": [3, 0, 1] gives "3,0,1,".
std::string CountsText(const std::vector<int>& counts);
bool RequirementMatches(const TPromotionCartUnit& unit, const TPromotionRequirement& requirement);
bool IsUnitEligible(const TPromotionCartUnit& unit, const TPromotion& rule);

class TPromotionSolverState {
public:
  // Sorts the rules by their key text ("10/0" before "2/0"); rules with the same key text are
  // ordered by kind, since keys are unique only within one kind.
  TPromotionSolverState(const std::vector<TPromotion>& rules, int budgetMilliseconds,
                        TPromotionTicks ticks);

  // Latches: once the budget is spent it stays true without reading the clock again. A call
  // counts as `steps` steps of work (one by default, more for a long one); the clock is read once
  // per 16 steps.
  bool DeadlineReached(unsigned steps = 1);
  bool DeadlineHit() const { return FDeadlineHit; }
  // A cap on the work of one step of the search: once `steps` more are counted, the deadline
  // reads as reached, so that everything under way stops as it would at the end of the budget.
  void CapWork(std::uint64_t steps);
  // Lifts the cap; true when it was reached (the deadline then reads true only if the budget is
  // spent, or a share cap reached, as well).
  bool LiftWorkCap();
  // Likewise once `share` (0 to 1) of the budget is spent: a cap of its own, so that a work cap
  // set and lifted within it leaves it in place.
  void CapShare(double share);
  bool LiftShareCap();
  // Whether `share` (0 to 1) of the budget is spent. Reads the clock at every call: for loops
  // whose every step is long.
  bool BudgetShareSpent(double share) const {
    return FDeadlineHit || double(FTicks() - FStart) >= share * double(FBudgetMicroseconds);
  }
  int BudgetMilliseconds() const { return int(FBudgetMicroseconds / 1000); }
  // The share (0 to 1 and on) of the budget spent so far.
  double ShareSpent() const { return double(FTicks() - FStart) / double(std::max<std::int64_t>(FBudgetMicroseconds, 1)); }
  // Milliseconds until `share` of the budget is spent, at least 0.
  int MillisecondsUntilShare(double share) const {
    return int(std::max<double>(0, share * double(FBudgetMicroseconds) - double(FTicks() - FStart)) / 1000);
  }
  // Memory the call keeps until it returns (recipes, remembered states). Past a fixed amount the
  // budget counts as spent, so that a long budget cannot fill the memory of the till.
  void CountMemory(std::size_t bytes) {
    FMemory += bytes;
    if (FMemory > MostMemory) FDeadlineHit = true;
  }
  // Memory counted before and freed since.
  void UncountMemory(std::size_t bytes) { FMemory -= std::min(FMemory, bytes); }
  std::size_t MemoryCounted() const { return FMemory; }

  std::string UnitSignature(const TPromotionCartUnit& unit) const;
  void BuildGroups(const std::vector<TPromotionCartUnit>& units);
  void PrepareRule(int ruleIndex);
  // The recipes live in the state's arena until the call ends, each made once: a later call
  // that meets the same recipe again gives the same one. With `limit`, only those within it;
  // true when some were left out for it.
  bool PoolRecipes(int poolIndex, std::vector<const TRecipe*>& into, const TPoolRecipeLimit* limit = nullptr);
  // One recipe of `applications` applications of a pool for the current counts, its rewards on
  // the cheapest units and its buys on the dearest, or on the pool's groups in `buyOrder` when
  // given; null when the units do not suffice or it saves nothing. For the quick fallback
  // allocations, which cannot afford every pool recipe.
  TRecipePtr CheapestRewardsPoolRecipe(int poolIndex, int applications, const std::vector<int>& buyOrder = {}) const;
  // The recipe of a pool, not applied yet, with these rewards and buys per group for the current
  // counts; null when they do not fit, are no whole number of applications, put a reward on a
  // unit while a cheaper one of the pool is left free, or save nothing.
  TRecipePtr PoolRecipeWith(int poolIndex, const std::vector<int>& rewards, const std::vector<int>& buys) const;
  // Whether these rewards per group are the pool's cheapest units on the current counts: every
  // unit of its groups cheaper than the dearest of them is one of them.
  bool RewardsTheCheapest(int poolIndex, std::span<const int> rewards) const;
  Currency RecipeDiscount(const TRecipe& recipe) const;
  static Currency RewardDiscountFor(const TPromotion& rule, Currency price);
  // What one application of an item discount or a mix and match saves on units of this total.
  static Currency SetDiscountFor(const TPromotion& rule, Currency total);
  std::string RecipeKey(const TRecipe& recipe) const;
  // What every key of the rule's recipes starts with.
  std::string RecipeKeyPrefix(int ruleIndex) const;

  // The plan's recipes turned into applications on concrete units, in plan order.
  std::vector<TPromotionCandidate> Materialize(const std::vector<const TRecipe*>& plan) const;

  std::vector<TPromotion> Rules;
  std::vector<TUnitGroup> Groups;
  std::vector<int> Remaining;
  std::vector<TRecipePtr> RecipeList;
  std::vector<TSharedPool> Pools;
  std::vector<int> PoolUsed;
  Currency CartTotal;

private:
  class TRecipeBuilder;
  void AddSharedPools(int ruleIndex, const TPromotionRequirement& buy, const TPromotionRequirement& reward,
                      const std::vector<std::string>& buyCodes);
  void Finish(TRecipe& recipe) const;
  void Emit(const TPromotion& rule, const std::vector<const TPromotionCartUnit*>& used,
            std::vector<const TPromotionCartUnit*> discounted, std::vector<TPromotionCandidate>& into) const;
  static std::int64_t SearchMicroseconds(int budgetMilliseconds);

  std::pmr::monotonic_buffer_resource FPoolArena;
  // The pool recipes made so far, by pool, applications and counts on the pool's groups: the
  // search meets most of them again in other states. Its growth counts towards the deadline.
  TStateMemo<const TRecipe*> FPoolRecipesMade{&FPoolArena};
  std::string FPoolRecipeKey;  // reused
  TPromotionTicks FTicks;
  std::int64_t FStart = 0;
  std::int64_t FBudgetMicroseconds = 0;  // for the search
  bool FDeadlineHit = false;
  unsigned FSteps = 0;
  std::uint64_t FWork = 0;
  std::uint64_t FWorkCap = 0;  // FWork at which the cap is reached; 0 for none
  std::int64_t FTimeCap = 0;   // microseconds since the start at which it is; 0 for none
  bool FWorkCapHit = false;
  bool FTimeCapHit = false;
  static constexpr std::size_t MostMemory = std::size_t(256) << 20;
  std::size_t FMemory = 0;
};

// Counts the steps of one loop towards the budget in batches, so that a loop over thousands of
// moves reads the clock every few dozen of them at a fraction of the cost of a call per step.
class TWorkCounter {
public:
  explicit TWorkCounter(TPromotionSolverState& state) : FState(state) {}
  // One step; true once the budget is spent.
  bool Step() { return ++FPending >= Batch && Done(); }
  // The steps not counted yet; true once the budget is spent.
  bool Done() {
    const unsigned pending = FPending;
    FPending = 0;
    return FState.DeadlineReached(pending);
  }
  // Sorts the items of a contiguous range stably by `less`, a step per item placed: a sort of a
  // hundred thousand moves in one go took 180 ms and ran past the budget. False once the budget
  // is spent, when the range is left in pieces, for the caller to drop.
  template <typename TIterator, typename TLess>
  bool SortStably(TIterator first, TIterator last, TLess less);

private:
  static constexpr unsigned Batch = 64;
  // Runs sorted in one go before they are merged: well under a millisecond each.
  static constexpr std::size_t SortRun = 256;
  TPromotionSolverState& FState;
  unsigned FPending = 0;
};

template <typename TIterator, typename TLess>
bool TWorkCounter::SortStably(TIterator first, TIterator last, TLess less) {
  using TItem = typename std::iterator_traits<TIterator>::value_type;
  const std::size_t count = std::size_t(last - first);
  for (std::size_t from = 0; from < count; from += SortRun) {
    const std::size_t to = std::min(count, from + SortRun);
    std::stable_sort(first + std::ptrdiff_t(from), first + std::ptrdiff_t(to), less);
    if (FState.DeadlineReached(unsigned(to - from))) return false;
  }
  if (count <= SortRun) return true;
  // Runs twice as long each pass, merged from one array into the other.
  std::vector<TItem> buffer(count);
  TItem* in = &*first;
  TItem* out = buffer.data();
  for (std::size_t width = SortRun; width < count; width *= 2) {
    for (std::size_t low = 0; low < count; low += 2 * width) {
      const std::size_t middle = std::min(count, low + width), high = std::min(count, low + 2 * width);
      std::size_t i = low, j = middle, k = low;
      while (i < middle && j < high) {
        out[k++] = less(in[j], in[i]) ? std::move(in[j++]) : std::move(in[i++]);
        if (k % SortRun == 0 && FState.DeadlineReached(unsigned(SortRun))) return false;
      }
      k = std::size_t(std::move(in + i, in + middle, out + k) - out);
      std::move(in + j, in + high, out + k);
    }
    std::swap(in, out);
  }
  if (in != &*first) std::move(in, in + count, &*first);
  return true;
}
