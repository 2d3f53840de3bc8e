/*
 * Turns a cart and a set of promotion rules into recipes: counts of units per group, with the
 * discount they earn. Construction orders the rules, BuildGroups then merges interchangeable units
 * into groups, and PrepareRule lists the recipes of one rule. Where buys and rewards draw on the
 * same units it opens a shared pool instead, and the pool methods make its recipes later from what
 * Remaining holds. Recipes and pools refer to rules and groups by index, so neither list may be
 * reordered once they exist. The recursive searches share one step count and deadline, and unwind
 * with what they have once it is reached.
 */
#include "Promotion.Solver.State.h"

#include <AsciiText.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

bool ContainsText(const std::vector<std::string>& list, const std::string& text) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return SameTextAscii(s, text); });
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

// Length in UTF-16 code units, as the signature has always counted it.
std::size_t Utf16Length(const std::string& text) {
  std::size_t n = 0;
  for (unsigned char c : text) {
    // Continuation bytes are skipped and lead bytes counted; a lead byte of 0xF0 or above starts a
    // character that needs a surrogate pair. So "é", two bytes, counts 1 and an emoji of four
    // bytes counts 2.
    if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

std::string RuleKeyText(const TPromotion& rule) {
  return std::to_string(rule.RuleKey) + "/" + std::to_string(rule.RuleDetailKey);
}

}  // namespace

namespace {

// One total per thread, added to by every solver state that runs on it. It keeps growing after a
// deadline is hit, because DeadlineReached adds to it before testing anything.
thread_local std::uint64_t WorkSteps = 0;

}  // namespace

std::uint64_t PromotionSolverWorkSteps() { return WorkSteps; }

std::int64_t SteadyClockMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

template <typename TCounts>
std::string CountsTextOf(const TCounts& counts) {
  std::string text;
  for (int count : counts) {
    // The comma after each count keeps {1, 12} as "1,12," apart from {11, 2} as "11,2,".
    text += std::to_string(count);
    text += ',';
  }
  return text;
}

}  // namespace

// Two bytes a count, low byte first, so keys need no separators: 300 becomes 0x2C 0x01. Counts
// stay distinct only from 0 to 65535.
void AppendCount(std::string& key, int count) {
  key += char(count & 0xFF);
  key += char((count >> 8) & 0xFF);
}

std::string CountsText(const std::vector<int>& counts) { return CountsTextOf(counts); }

// Blank fields are wildcards and the filled ones must all match, but a wholly blank requirement
// matches nothing. PrepareRule relies on that when it makes requirements that carry a quantity
// only.
bool RequirementMatches(const TPromotionCartUnit& unit, const TPromotionRequirement& requirement) {
  if (requirement.ItemCode.empty() && requirement.CategoryCode.empty() && requirement.Uom.empty()) return false;
  if (!requirement.ItemCode.empty() && !SameTextAscii(requirement.ItemCode, unit.ItemCode)) return false;
  if (!requirement.Uom.empty() && !SameTextAscii(requirement.Uom, unit.Uom)) return false;
  return requirement.CategoryCode.empty() || ContainsText(unit.Categories, requirement.CategoryCode);
}

// A list of eligible requirements replaces the product codes and category, and one match is
// enough. Without it, the codes and the category must both accept the unit where they are set; a
// rule with neither accepts no unit.
bool IsUnitEligible(const TPromotionCartUnit& unit, const TPromotion& rule) {
  if (!rule.EligibleRequirements.empty()) {
    return std::any_of(rule.EligibleRequirements.begin(), rule.EligibleRequirements.end(),
                       [&](const TPromotionRequirement& r) { return RequirementMatches(unit, r); });
  }
  if (!rule.ProductCodes.empty() && !ContainsText(rule.ProductCodes, unit.ItemCode)) return false;
  if (!rule.Category.empty() && !ContainsText(unit.Categories, rule.Category)) return false;
  return !rule.ProductCodes.empty() || !rule.Category.empty();
}

// The search stops a little before the budget ends: a busy till still has to leave the search,
// write out the plan and release the call's memory before the budget is over.
std::int64_t TPromotionSolverState::SearchMicroseconds(int budgetMilliseconds) {
  const std::int64_t budget = std::int64_t(std::max(1, budgetMilliseconds)) * 1000;
  // The margin is a fiftieth of the budget, at most 5 ms: 100 ms leaves 98,000 microseconds and
  // 1,000 ms leaves 995,000. A budget of zero or less counts as 1 ms.
  return budget - std::min<std::int64_t>(budget / 50, 5000);
}

// The budget starts running here, before the rules are sorted. FStart calls FTicks, so FTicks must
// stay declared ahead of it in the class: members are initialised in declaration order, whatever
// this list says.
TPromotionSolverState::TPromotionSolverState(const std::vector<TPromotion>& rules, int budgetMilliseconds,
                                             TPromotionTicks ticks)
    : Rules(rules), FTicks(std::move(ticks)), FStart(FTicks()),
      FBudgetMicroseconds(SearchMicroseconds(budgetMilliseconds)) {
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(Rules.size());
  for (std::size_t i = 0; i < Rules.size(); ++i) keys.emplace_back(RuleKeyText(Rules[i]), i);
  std::vector<std::size_t> order(Rules.size());
  std::iota(order.begin(), order.end(), 0);
  // Keys compare as text, so "10/1" comes before "9/1"; the kind breaks ties and the stable sort
  // keeps input order after that. Sorting indexes leaves the rules in place while the comparison
  // still reads them, and each is moved once afterwards.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a].first != keys[b].first) return keys[a].first < keys[b].first;
    return Rules[a].Kind < Rules[b].Kind;
  });
  std::vector<TPromotion> sorted;
  sorted.reserve(Rules.size());
  for (std::size_t i : order) sorted.push_back(std::move(Rules[i]));
  Rules = std::move(sorted);
}

// The answer stays true until one of the Lift methods clears it. The work cap is tested on every
// call, the clock only once 16 steps have gathered, so a call that reports 16 or more steps reads
// it at once.
bool TPromotionSolverState::DeadlineReached(unsigned steps) {
  // The enumerations ask at every step, millions of times a second; reading the clock once per
  // 16 steps keeps the deadline within microseconds at a fraction of the cost.
  WorkSteps += steps;
  if (FDeadlineHit) return true;
  FWork += steps;
  // This cap counts steps, not time, so the point where it stops a search does not depend on the
  // speed of the machine.
  if (FWorkCap != 0 && FWork >= FWorkCap) {
    FWorkCapHit = true;
    FDeadlineHit = true;
    return true;
  }
  FSteps += steps;
  if (FSteps >= 16) {
    FSteps = 0;
    const std::int64_t spent = FTicks() - FStart;
    if (FTimeCap != 0 && spent >= FTimeCap) FTimeCapHit = true;
    FDeadlineHit = FWorkCapHit || FTimeCapHit || spent >= FBudgetMicroseconds;
  }
  return FDeadlineHit;
}

void TPromotionSolverState::CapWork(std::uint64_t steps) {
  // The cap counts from the work already done: after 1,000 steps, a cap of 500 stops at 1,500.
  // Zero means no cap, hence at least one step.
  FWorkCap = FWork + std::max<std::uint64_t>(steps, 1);
  FWorkCapHit = false;
}

void TPromotionSolverState::CapShare(double share) {
  // The share is of the whole search budget and runs from FStart, not from this call: 0.5 of
  // 98,000 stops 49,000 microseconds after construction. Zero means no cap, hence the minimum of
  // 1.
  FTimeCap = std::max<std::int64_t>(1, std::int64_t(share * double(FBudgetMicroseconds)));
  FTimeCapHit = false;
}

// Returns whether the work cap had been hit. The deadline is then worked out afresh from the other
// causes, so the search goes on only if the time share, the memory limit and the budget all still
// allow it.
bool TPromotionSolverState::LiftWorkCap() {
  FWorkCap = 0;
  if (!FWorkCapHit) return false;
  FWorkCapHit = false;
  FDeadlineHit = FTimeCapHit || FMemory > MostMemory || FTicks() - FStart >= FBudgetMicroseconds;
  return true;
}

// Mirrors LiftWorkCap: a work cap that has been hit still holds the search stopped after the share
// is lifted.
bool TPromotionSolverState::LiftShareCap() {
  FTimeCap = 0;
  if (!FTimeCapHit) return false;
  FTimeCapHit = false;
  FDeadlineHit = FWorkCapHit || FMemory > MostMemory || FTicks() - FStart >= FBudgetMicroseconds;
  return true;
}

// Units with equal signatures have the same price and give the same answer to every test the rules
// make, so one can stand in for another. A new test on a unit has to be added here too, or
// BuildGroups would merge units that the test tells apart.
std::string TPromotionSolverState::UnitSignature(const TPromotionCartUnit& unit) const {
  std::string s = unit.UnitPrice.ToString() + "|";
  for (const TPromotion& rule : Rules) {
    if ((rule.Kind == TPromotionKind::pkMixAndMatch && !rule.MNMAllowsSameItem) ||
        (rule.Kind == TPromotionKind::pkBuyXGetY && rule.BXDXRequiresSameItemCode)) {
      // Item code and unit of measure matter only to rules that compare units with each other. For
      // other rules, leaving them out lets different items share a group, which keeps the searches
      // small. The length in front shows where each text ends.
      s += std::to_string(Utf16Length(unit.ItemCode)) + ":" + UpperAsciiText(unit.ItemCode);
      s += std::to_string(Utf16Length(unit.Uom)) + ":" + UpperAsciiText(unit.Uom);
    }
    s += BoolText(IsUnitEligible(unit, rule));
    s += ':';
    for (const TPromotionRequirement& r : rule.BuyRequirements) (s += BoolText(RequirementMatches(unit, r))) += ':';
    for (const TPromotionRequirement& r : rule.RewardRequirements) (s += BoolText(RequirementMatches(unit, r))) += ':';
    (s += BoolText(ContainsText(rule.BuyProductCodes, unit.ItemCode))) += ':';
    (s += BoolText(ContainsText(rule.RewardProductCodes, unit.ItemCode))) += ':';
    (s += BoolText(ContainsText(rule.ProductCodes, unit.ItemCode))) += '|';
  }
  return s;
}

// Units are taken in UnitId order and the groups sorted by signature, so the order of a cart with
// distinct ids does not affect the result.
void TPromotionSolverState::BuildGroups(const std::vector<TPromotionCartUnit>& units) {
  std::vector<const TPromotionCartUnit*> sorted;
  sorted.reserve(units.size());
  for (const TPromotionCartUnit& unit : units) sorted.push_back(&unit);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TPromotionCartUnit* a, const TPromotionCartUnit* b) { return a->UnitId < b->UnitId; });

  Groups.clear();
  CartTotal = Currency();
  std::unordered_map<std::string, std::size_t> bySignature;
  for (const TPromotionCartUnit* unit : sorted) {
    CartTotal += unit->UnitPrice;
    std::string signature = UnitSignature(*unit);
    // The index offered is the one the new group is about to get. The map keeps its own copy of
    // the signature, so the original can be moved into the group.
    auto [it, added] = bySignature.emplace(signature, Groups.size());
    if (added) Groups.push_back(TUnitGroup{{}, std::move(signature)});
    Groups[it->second].Units.push_back(*unit);
  }
  // The indexes in bySignature no longer hold after this sort. Signatures begin with the price as
  // text, so group order is not price order and code that needs cheapest first has to sort by
  // Price().
  std::sort(Groups.begin(), Groups.end(),
            [](const TUnitGroup& a, const TUnitGroup& b) { return a.Signature < b.Signature; });
  // Remaining runs parallel to Groups and starts with every unit free.
  Remaining.clear();
  for (const TUnitGroup& group : Groups) Remaining.push_back(int(group.Units.size()));
}

// A percentage above zero wins over the fixed amount. The result is held between nothing and the
// price: 8.00 off a unit of 5.00 gives 5.00.
Currency TPromotionSolverState::RewardDiscountFor(const TPromotion& rule, Currency price) {
  Currency raw = rule.RewardDiscountPercent > Currency()
                     ? price * rule.RewardDiscountPercent / Currency(100)
                     : rule.RewardDiscountAmount;
  if (raw < Currency()) raw = Currency();
  return std::min(RoundToCents(raw), price);
}

// For buy X get Y, each reward unit's discount is rounded before it is multiplied, so three equal
// units get three times the rounded amount. The other kinds discount the total of the used units
// and round once.
Currency TPromotionSolverState::RecipeDiscount(const TRecipe& recipe) const {
  const TPromotion& rule = Rules[recipe.RuleIndex];
  Currency discount;
  if (rule.Kind == TPromotionKind::pkBuyXGetY) {
    for (std::size_t g = 0; g < Groups.size(); ++g) {
      if (recipe.Rewards[g] > 0) discount += Currency(recipe.Rewards[g]) * RewardDiscountFor(rule, Groups[g].Price());
    }
    return discount;
  }
  Currency total;
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    if (recipe.Used[g] > 0) total += Currency(recipe.Used[g]) * Groups[g].Price();
  }
  return SetDiscountFor(rule, total);
}

Currency TPromotionSolverState::SetDiscountFor(const TPromotion& rule, Currency total) {
  Currency raw;
  if (rule.DiscountPercent > Currency()) raw = total * rule.DiscountPercent / Currency(100);
  else if (rule.Kind == TPromotionKind::pkMixAndMatch && rule.HasBundlePrice) raw = total - rule.BundlePrice;
  else raw = rule.DiscountAmount;
  if (raw < Currency()) raw = Currency();
  return std::min(RoundToCents(raw), total);
}

// Must give the same text as the Key that Finish stores, so the two change together. Rule 12/1
// using 2, 0, 1 with rewards 0, 0, 1 reads "12/1:2,0,1,:0,0,1,".
std::string TPromotionSolverState::RecipeKey(const TRecipe& recipe) const {
  return RecipeKeyPrefix(recipe.RuleIndex) + CountsTextOf(recipe.Used) + ":" + CountsTextOf(recipe.Rewards);
}

std::string TPromotionSolverState::RecipeKeyPrefix(int ruleIndex) const {
  return RuleKeyText(Rules[std::size_t(ruleIndex)]) + ":";
}

// Fills in what is derived from the counts, so it runs once they are final. Assigning to the texts
// keeps them in the memory the recipe was constructed with, which is the arena for recipes made by
// PoolRecipes.
void TPromotionSolverState::Finish(TRecipe& recipe) const {
  const std::string used = CountsTextOf(recipe.Used);
  const std::string rewards = CountsTextOf(recipe.Rewards);
  recipe.UsedText.assign(used);
  recipe.RewardsText.assign(rewards);
  recipe.Key.assign(RuleKeyText(Rules[recipe.RuleIndex]) + ":" + used + ":" + rewards);
  recipe.Takes.clear();
  for (std::size_t g = 0; g < recipe.Used.size(); ++g) {
    // Takes lists only the groups in use: counts 0, 2, 1 become (1, 2) and (2, 1).
    if (recipe.Used[g] > 0) recipe.Takes.emplace_back(int(g), recipe.Used[g]);
  }
}

// The working recipe of one rule and its enumerations.
class TPromotionSolverState::TRecipeBuilder {
public:
  TRecipeBuilder(TPromotionSolverState& state, int ruleIndex)
      : S(state), Rule(state.Rules[ruleIndex]), G(int(state.Groups.size())) {
    Work.RuleIndex = ruleIndex;
    Work.Used.assign(G, 0);
    Work.Rewards.assign(G, 0);
  }

  // Copies Work, so the search can go on changing it. Different paths can reach the same counts:
  // two buy slots that both accept groups 0 and 1 give 1, 1 whichever slot takes which, and the
  // key lets only the first through.
  void Add() {
    const Currency discount = S.RecipeDiscount(Work);
    if (discount <= Currency()) return;
    TRecipe recipe = Work;
    recipe.Discount = discount;
    S.Finish(recipe);
    if (!Keys.insert(std::string(recipe.Key)).second) return;
    S.RecipeList.push_back(std::make_shared<const TRecipe>(std::move(recipe)));
  }

  const TPromotionCartUnit& First(int g) const { return S.Groups[g].Units.front(); }

  // One recipe of a single unit for each eligible group. The loop passes over the groups once, so
  // it does not ask for the deadline.
  void ItemDiscount() {
    for (int g = 0; g < G; ++g) {
      if (!IsUnitEligible(First(g), Rule)) continue;
      Work.Used[g] = Work.Rewards[g] = 1;
      Add();
      Work.Used[g] = Work.Rewards[g] = 0;
    }
  }

  void MixAndMatch() {
    if (Rule.MixMatchQty <= 0) return;
    // Upper bound of what the groups from g on can still give; prunes dead ends only.
    Capacity.assign(G + 1, 0);
    // With 3, 2 and 4 eligible units left, Capacity is 9, 6, 4, 0; when the same item may not
    // repeat it is 3, 2, 1, 0. The second is a loose bound, since two groups can hold the same
    // item.
    for (int g = G - 1; g >= 0; --g) {
      const int take = IsUnitEligible(First(g), Rule) ? (Rule.MNMAllowsSameItem ? S.Remaining[g] : 1) : 0;
      Capacity[g] = Capacity[g + 1] + take;
    }
    MixAndMatchFrom(0, Rule.MixMatchQty);
  }

  void MixAndMatchFrom(int g, int left) {
    if (S.DeadlineReached()) return;
    // Tested before the end of the groups, so a set completed by the last group still counts. The
    // whole set earns the discount, so Rewards repeats Used.
    if (left == 0) {
      Work.Rewards = Work.Used;
      Add();
      return;
    }
    if (g >= G || Capacity[g] < left) return;
    int n = 0;
    if (IsUnitEligible(First(g), Rule)) n = std::min(S.Remaining[g], left);
    if (!Rule.MNMAllowsSameItem) {
      n = std::min(n, 1);
      // One item can be spread over several groups, at different prices for example, so its code
      // is compared with those picked before. One unit a group alone would not keep items
      // distinct.
      for (int e = 0; e < g && n > 0; ++e) {
        if (Work.Used[e] > 0 && SameTextAscii(First(e).ItemCode, First(g).ItemCode)) n = 0;
      }
    }
    for (int k = n; k >= 0; --k) {
      Work.Used[g] = k;
      MixAndMatchFrom(g + 1, left - k);
    }
    Work.Used[g] = 0;
  }

  // Requirement points into the vectors given to BuyXGetY, which must outlive the search.
  struct TSlot {
    const TPromotionRequirement* Requirement;
    bool Reward;
  };

  // Every requirement becomes a slot, buys first, and Fill works through them in turn. There must
  // be at least one slot, with quantities above zero; PrepareRule checks both.
  void BuyXGetY(const std::vector<TPromotionRequirement>& buys, const std::vector<TPromotionRequirement>& rewards,
                const std::vector<std::string>& buyCodes, const std::vector<std::string>& rewardCodes) {
    BuyCodes = &buyCodes;
    RewardCodes = &rewardCodes;
    for (const TPromotionRequirement& r : buys) Slots.push_back({&r, false});
    for (const TPromotionRequirement& r : rewards) Slots.push_back({&r, true});
    SlotCapacity.assign(Slots.size(), std::vector<int>(G + 1, 0));
    for (std::size_t i = 0; i < Slots.size(); ++i) {
      for (int g = G - 1; g >= 0; --g) {
        // Ignores what other slots have taken, so it can only overstate what is left. That makes
        // it fit for cutting off branches, not for counting units.
        SlotCapacity[i][g] = SlotCapacity[i][g + 1] + (Qualifies(Slots[i], g) ? S.Remaining[g] : 0);
      }
    }
    Fill(0, 0, Slots[0].Requirement->Qty);
  }

  bool Qualifies(const TSlot& slot, int g) const {
    const TPromotionCartUnit& unit = First(g);
    const std::vector<std::string>& codes = slot.Reward ? *RewardCodes : *BuyCodes;
    // A list of codes takes the place of the requirement, which then supplies only the quantity.
    return codes.empty() ? RequirementMatches(unit, *slot.Requirement) : ContainsText(codes, unit.ItemCode);
  }

  // True while nothing is used yet, so the first pick sets the item and unit of measure that later
  // picks must share.
  bool SameItemAsUsed(int g) const {
    for (int e = 0; e < G; ++e) {
      if (Work.Used[e] > 0 && (!SameTextAscii(First(e).ItemCode, First(g).ItemCode) ||
                               !SameTextAscii(First(e).Uom, First(g).Uom))) {
        return false;
      }
    }
    return true;
  }

  void Fill(std::size_t slot, int g, int left) {
    if (S.DeadlineReached()) return;
    if (left == 0) {
      // The next slot starts again at group 0, because slots may draw on the same groups.
      if (slot + 1 == Slots.size()) Add();
      else Fill(slot + 1, 0, Slots[slot + 1].Requirement->Qty);
      return;
    }
    if (g >= G || SlotCapacity[slot][g] < left) return;
    const bool reward = Slots[slot].Reward;
    int n = 0;
    if (Qualifies(Slots[slot], g) && (!Rule.BXDXRequiresSameItemCode || SameItemAsUsed(g))) {
      // Units taken by earlier slots are no longer free: with 3 remaining and 2 bought, a reward
      // slot gets at most 1. For the same reason the loop below adds and subtracts its own share
      // instead of setting the counts.
      n = std::min(S.Remaining[g] - Work.Used[g], left);
    }
    for (int k = n; k >= 0; --k) {
      Work.Used[g] += k;
      if (reward) Work.Rewards[g] += k;
      Fill(slot, g + 1, left - k);
      Work.Used[g] -= k;
      if (reward) Work.Rewards[g] -= k;
    }
  }

  TPromotionSolverState& S;
  const TPromotion& Rule;
  const int G;
  // Shared by all levels of the recursion; each level undoes its own changes before it returns.
  TRecipe Work;
  std::unordered_set<std::string> Keys;
  std::vector<int> Capacity;
  std::vector<TSlot> Slots;
  std::vector<std::vector<int>> SlotCapacity;
  const std::vector<std::string>* BuyCodes = nullptr;
  const std::vector<std::string>* RewardCodes = nullptr;
};

namespace {

// Compares in both directions, ignoring order and repeats: A, B, B equals B, A.
bool SameCodeSets(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const auto within = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
    return std::all_of(x.begin(), x.end(), [&](const std::string& code) { return ContainsText(y, code); });
  };
  return within(a, b) && within(b, a);
}

}  // namespace

void TPromotionSolverState::PrepareRule(int ruleIndex) {
  const TPromotion& rule = Rules[ruleIndex];
  if (Groups.empty()) return;
  TRecipeBuilder builder(*this, ruleIndex);
  switch (rule.Kind) {
    case TPromotionKind::pkItemDiscount:
      builder.ItemDiscount();
      return;
    case TPromotionKind::pkMixAndMatch:
      builder.MixAndMatch();
      return;
    case TPromotionKind::pkOrderFixedOff:
      return;
    case TPromotionKind::pkBuyXGetY:
      break;
  }

  std::vector<TPromotionRequirement> buys = rule.BuyRequirements;
  std::vector<TPromotionRequirement> rewards = rule.RewardRequirements;
  std::vector<std::string> buyCodes;
  std::vector<std::string> rewardCodes;
  // The short form of a rule has quantities and codes only, and each side falls back to
  // ProductCodes. The requirements made here are blank and match nothing, so both code lists must
  // be filled.
  if (buys.empty() && rewards.empty()) {
    if (rule.BuyQty <= 0 || rule.GetQty <= 0) return;
    buyCodes = rule.BuyProductCodes.empty() ? rule.ProductCodes : rule.BuyProductCodes;
    rewardCodes = rule.RewardProductCodes.empty() ? rule.ProductCodes : rule.RewardProductCodes;
    if (buyCodes.empty() || rewardCodes.empty()) return;
    buys = {TPromotionRequirement{{}, {}, {}, rule.BuyQty}};
    rewards = {TPromotionRequirement{{}, {}, {}, rule.GetQty}};
  }
  if (buys.empty() || rewards.empty()) return;
  // Later code needs positive quantities: the pools divide by them, and a slot of zero would count
  // as filled at once.
  const auto badQty = [](const TPromotionRequirement& r) { return r.Qty <= 0; };
  if (std::any_of(buys.begin(), buys.end(), badQty) || std::any_of(rewards.begin(), rewards.end(), badQty)) return;

  if (buys.size() == 1 && rewards.size() == 1) {
    const TPromotionRequirement& b = buys.front();
    const TPromotionRequirement& r = rewards.front();
    // Requirements made from quantities are blank on both sides and would always look the same, so
    // they count only when there are no code lists. With lists, the sets of codes are compared
    // instead.
    const bool sameRequirement = buyCodes.empty() && SameTextAscii(b.ItemCode, r.ItemCode) &&
                                 SameTextAscii(b.CategoryCode, r.CategoryCode) && SameTextAscii(b.Uom, r.Uom);
    const bool sameCodes = !buyCodes.empty() && !rewardCodes.empty() && SameCodeSets(buyCodes, rewardCodes);
    if (sameRequirement || sameCodes) {
      AddSharedPools(ruleIndex, b, r, buyCodes);
      return;
    }
  }
  builder.BuyXGetY(buys, rewards, buyCodes, rewardCodes);
}

// Opens one pool for all matching groups, or one for each item code and unit of measure when the
// rule wants the same item throughout.
void TPromotionSolverState::AddSharedPools(int ruleIndex, const TPromotionRequirement& buy,
                                           const TPromotionRequirement& reward,
                                           const std::vector<std::string>& buyCodes) {
  const TPromotion& rule = Rules[ruleIndex];
  const std::size_t firstNew = Pools.size();
  std::vector<std::pair<std::string, std::size_t>> poolByKey;  // first seen first
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    const TPromotionCartUnit& unit = Groups[g].Units.front();
    const bool member = RequirementMatches(unit, buy) || (!buyCodes.empty() && ContainsText(buyCodes, unit.ItemCode));
    if (!member) continue;
    std::string key;
    // The zero character keeps "AB" with "C" apart from "A" with "BC". Otherwise the key stays
    // empty and every member falls into one pool.
    if (rule.BXDXRequiresSameItemCode) key = UpperAsciiText(unit.ItemCode) + '\0' + UpperAsciiText(unit.Uom);
    auto it = std::find_if(poolByKey.begin(), poolByKey.end(), [&](const auto& p) { return p.first == key; });
    if (it == poolByKey.end()) {
      Pools.push_back(TSharedPool{ruleIndex, buy.Qty, reward.Qty, {}});
      poolByKey.emplace_back(key, Pools.size() - 1);
      it = std::prev(poolByKey.end());
    }
    Pools[it->second].Groups.push_back(int(g));
  }
  for (std::size_t p = firstNew; p < Pools.size(); ++p) {
    // Cheapest first, with the group index settling ties. The pool methods depend on this order:
    // rewards are taken from the front and buys from the back.
    std::stable_sort(Pools[p].Groups.begin(), Pools[p].Groups.end(), [&](int a, int b) {
      if (Groups[a].Price() != Groups[b].Price()) return Groups[a].Price() < Groups[b].Price();
      return a < b;
    });
  }
}

// Appends the pool's possible recipes to the list, choosing the rewards first and then the buys.
// True means the limit left some out; a search cut short by the deadline is not reported that way,
// so the caller has to ask about that separately.
bool TPromotionSolverState::PoolRecipes(int poolIndex, std::vector<const TRecipe*>& into, const TPoolRecipeLimit* limit) {
  const TSharedPool& pool = Pools[poolIndex];
  const int n = int(pool.Groups.size());
  int available = 0;
  for (int g : pool.Groups) available += Remaining[g];
  // Each application takes its buys and rewards from the same units: 11 available at buy 2, get 1
  // allow 3 applications.
  const int maxApps = available / (pool.BuyQty + pool.RewardQty);
  if (maxApps <= 0) return false;

  TRecipe work;
  work.RuleIndex = pool.RuleIndex;
  work.PoolIndex = poolIndex;
  work.Used.assign(Groups.size(), 0);
  work.Rewards.assign(Groups.size(), 0);

  // With a limit: what the units placed so far cost beyond the recipe's worth, and the least a
  // unit of the pool's groups at or below each position costs, for the buys still to place.
  TPlanWeight over = 0;
  bool leftOut = false;
  bool full = false;  // MostRecipes made
  std::vector<TPlanWeight> cheapestTo(std::size_t(n), 0);
  if (limit) {
    for (int pos = 0; pos < n; ++pos) {
      const TPlanWeight cost = (*limit->UnitCost)[std::size_t(pool.Groups[pos])];
      // A running minimum: costs 5, 3, 4 give 5, 3, 3.
      cheapestTo[std::size_t(pos)] = pos == 0 ? cost : std::min(cheapestTo[std::size_t(pos - 1)], cost);
    }
  }
  // Units the rewards leave free at each position and below: a position never leaves the ones
  // below it more buys than they can take, which only ends in nothing.
  std::vector<int> freeTo(std::size_t(n), 0);
  Currency discount;

  const auto add = [&] {
    // A recipe made by an earlier call is handed out again, so equal counts in one pool yield the
    // same pointer. Only the pool's own groups go into the key, as the others are zero.
    std::string& key = FPoolRecipeKey;
    key.clear();
    AppendCount(key, poolIndex);
    AppendCount(key, work.Applications);
    for (const int g : pool.Groups) {
      AppendCount(key, work.Used[g]);
      AppendCount(key, work.Rewards[g]);
    }
    const std::uint64_t hash = std::hash<std::string_view>()(key);
    if (const TRecipe* const* made = FPoolRecipesMade.Find(hash, [&key](std::string_view other) { return other == key; })) {
      into.push_back(*made);
      return;
    }
    // Never destroyed: its memory, arrays and texts all belong to the arena.
    TRecipe* recipe = new (FPoolArena.allocate(sizeof(TRecipe), alignof(TRecipe))) TRecipe(work, &FPoolArena);
    recipe->Discount = discount;
    Finish(*recipe);
    // An estimate, counted once for each new recipe. Key contains the used and rewards texts, so
    // twice its size covers all three.
    CountMemory(sizeof(TRecipe) + 2 * sizeof(int) * recipe->Used.size() + 2 * recipe->Key.size() +
                sizeof(recipe->Takes[0]) * recipe->Takes.size() + 2 * key.size() + 4 * sizeof(void*));
    FPoolRecipesMade.Add(key, recipe, hash, [this](std::size_t moved) {
      // Entries the table reports as moved count as steps, so the deadline covers that work too.
      // The clamp keeps the cast to unsigned from wrapping.
      return DeadlineReached(unsigned(std::min<std::size_t>(moved, 1u << 30)));
    });
    into.push_back(recipe);
  };
  // Buys go from the dearest pool group down to the cheapest.
  const auto placeBuys = [&](const auto& self, int pos, int left) -> void {
    if (full || DeadlineReached()) return;
    if (left == 0) {
      // Tested only when another recipe is complete, so a list that ends exactly at the limit is
      // not reported as cut. Recipes already in the list before the call count as well.
      if (limit && into.size() >= limit->MostRecipes) {
        leftOut = full = true;
        return;
      }
      add();
      return;
    }
    if (pos < 0) return;
    const int g = pool.Groups[pos];
    const TPlanWeight cost = limit ? (*limit->UnitCost)[std::size_t(g)] : 0;
    // With 5 buys left and 3 units free below, at least 2 must come from here.
    const int fewest = std::max(0, left - (pos > 0 ? freeTo[std::size_t(pos - 1)] : 0));
    for (int b = std::min(Remaining[g] - work.Used[g], left); b >= fewest; --b) {
      if (limit) {
        const TPlanWeight rest = pos > 0 ? (left - b) * cheapestTo[std::size_t(pos - 1)] : 0;
        if (over + b * cost + rest > limit->MostSlack) {
          leftOut = true;
          // Fewer units here may still fit, so the loop goes on. Take 2 buys left, over at -10, a
          // cost of 4 here, 3 below and a slack of -3: taking 2 gives -2 and is skipped, taking 1
          // gives -10 + 4 + 3 = -3 and stays.
          continue;
        }
      }
      work.Used[g] += b;
      over += b * cost;
      self(self, pos - 1, left - b);
      over -= b * cost;
      work.Used[g] -= b;
    }
  };
  // Rewards go to the cheapest units; they may move between groups of one price only.
  const auto placeRewards = [&](const auto& self, int pos, int left, int buys) -> void {
    if (full || DeadlineReached()) return;
    if (pos >= n) {
      if (left != 0) return;
      // The discount comes from the rewards alone.
      discount = RecipeDiscount(work);
      if (discount <= Currency()) return;
      if (limit) {
        // Used holds only the rewards at this point. With a worth of 10 and rewards that cost 4,
        // over starts at -6; two buys at 3 or more bring it to at least 0, and if that exceeds the
        // slack no placing of the buys can help.
        over = -limit->Worth(discount, work.Applications);
        for (const int g : pool.Groups) over += work.Used[g] * (*limit->UnitCost)[std::size_t(g)];
        if (over + buys * cheapestTo[std::size_t(n - 1)] > limit->MostSlack) {
          leftOut = true;
          return;
        }
      }
      int free = 0;
      for (int at = 0; at < n; ++at) {
        const int g = pool.Groups[at];
        free += Remaining[g] - work.Used[g];
        freeTo[std::size_t(at)] = free;
      }
      placeBuys(placeBuys, n - 1, buys);
      return;
    }
    const int g = pool.Groups[pos];
    int same = 0;
    for (int later = pos + 1; later < n; ++later) {
      if (Groups[pool.Groups[later]].Price() == Groups[g].Price()) same += Remaining[pool.Groups[later]];
    }
    const int most = std::min(Remaining[g], left);
    // Only later groups of the same price may take rewards in place of this one. With 2 and 3
    // units at one price and 3 rewards, the splits are 2+1, 1+2 and 0+3. Without such a group,
    // least equals most and there is a single choice.
    const int least = std::min(Remaining[g], std::max(0, left - same));
    for (int e = most; e >= least; --e) {
      work.Used[g] = work.Rewards[g] = e;
      self(self, pos + 1, left - e, buys);
      work.Used[g] = work.Rewards[g] = 0;
    }
  };

  // The most applications come first, so a search that is cut short has tried the largest recipes.
  for (int apps = maxApps; apps >= 1 && !full && !DeadlineReached(); --apps) {
    work.Applications = apps;
    placeRewards(placeRewards, 0, apps * pool.RewardQty, apps * pool.BuyQty);
  }
  return leftOut;
}

// Builds a single recipe directly, without a search: rewards from the cheapest units, then buys
// from the dearest down or in the order given. Groups missing from that order supply no buys, so
// the result can be null although the pool has enough units. It is also null when there is no
// discount.
TRecipePtr TPromotionSolverState::CheapestRewardsPoolRecipe(int poolIndex, int applications,
                                                            const std::vector<int>& buyOrder) const {
  const TSharedPool& pool = Pools[poolIndex];
  TRecipe recipe;
  recipe.RuleIndex = pool.RuleIndex;
  recipe.PoolIndex = poolIndex;
  recipe.Applications = applications;
  recipe.Used.assign(Groups.size(), 0);
  recipe.Rewards.assign(Groups.size(), 0);
  int rewards = applications * pool.RewardQty;
  for (int g : pool.Groups) {
    const int take = std::min(Remaining[g], rewards);
    recipe.Used[g] = recipe.Rewards[g] = take;
    rewards -= take;
  }
  int buys = applications * pool.BuyQty;
  const auto buy = [&](int g) {
    const int take = std::min(Remaining[g] - recipe.Used[g], buys);
    recipe.Used[g] += take;
    buys -= take;
  };
  if (buyOrder.empty()) std::for_each(pool.Groups.rbegin(), pool.Groups.rend(), buy);
  else std::for_each(buyOrder.begin(), buyOrder.end(), buy);
  if (rewards > 0 || buys > 0) return nullptr;
  recipe.Discount = RecipeDiscount(recipe);
  if (recipe.Discount <= Currency()) return nullptr;
  Finish(recipe);
  return std::make_shared<const TRecipe>(std::move(recipe));
}

// Every group cheaper than the dearest reward must be rewarded in full. At prices 1, 2, 2 with 3,
// 2, 2 remaining, rewards of 3, 1, 1 pass, while 2, 1, 0 fail because a unit at 1 is passed over.
// Groups at the dearest price itself may share freely.
bool TPromotionSolverState::RewardsTheCheapest(int poolIndex, std::span<const int> rewards) const {
  const TSharedPool& pool = Pools[std::size_t(poolIndex)];
  Currency dearestReward;
  for (const int g : pool.Groups) {
    if (rewards[std::size_t(g)] > 0) dearestReward = std::max(dearestReward, Groups[std::size_t(g)].Price());
  }
  return std::none_of(pool.Groups.begin(), pool.Groups.end(), [&](int g) {
    return Groups[std::size_t(g)].Price() < dearestReward && rewards[std::size_t(g)] != Remaining[std::size_t(g)];
  });
}

// Turns a split chosen by the caller into a recipe, or returns null if it breaks a rule of the
// pool or earns nothing. Here buys excludes the rewards, whereas the recipe's Used includes them.
// A pool with a nonzero PoolUsed is refused outright.
TRecipePtr TPromotionSolverState::PoolRecipeWith(int poolIndex, const std::vector<int>& rewards,
                                                 const std::vector<int>& buys) const {
  const TSharedPool& pool = Pools[std::size_t(poolIndex)];
  if (PoolUsed[std::size_t(poolIndex)] != 0) return nullptr;
  int rewarded = 0;
  int bought = 0;
  for (std::size_t g = 0; g < Groups.size(); ++g) {
    if (rewards[g] < 0 || buys[g] < 0 || rewards[g] + buys[g] > Remaining[g]) return nullptr;
    rewarded += rewards[g];
    bought += buys[g];
  }
  const int applications = rewarded / pool.RewardQty;
  // Multiplying back catches what the division dropped: at get 2, 5 rewarded units give 2
  // applications, and 4 is not 5.
  if (applications < 1 || rewarded != applications * pool.RewardQty || bought != applications * pool.BuyQty) return nullptr;
  int inPool = 0;
  for (int g : pool.Groups) inPool += rewards[std::size_t(g)] + buys[std::size_t(g)];
  // No count is negative by now, so equal sums prove that no unit comes from outside the pool.
  if (inPool != rewarded + bought || !RewardsTheCheapest(poolIndex, rewards)) return nullptr;
  TRecipe recipe;
  recipe.RuleIndex = pool.RuleIndex;
  recipe.PoolIndex = poolIndex;
  recipe.Applications = applications;
  recipe.Rewards.assign(rewards.begin(), rewards.end());
  recipe.Used.assign(Groups.size(), 0);
  for (std::size_t g = 0; g < Groups.size(); ++g) recipe.Used[g] = rewards[g] + buys[g];
  recipe.Discount = RecipeDiscount(recipe);
  if (recipe.Discount <= Currency()) return nullptr;
  Finish(recipe);
  return std::make_shared<const TRecipe>(std::move(recipe));
}
