/*
 * Turns a chosen plan of recipes into concrete promotion candidates. Materialize hands units from
 * each group to the recipes in plan order and splits shared-pool recipes into single applications;
 * Emit then builds one candidate per application, with its id, header settings and discount per
 * unit. The solver state itself is only read, so the sole progress kept is a local cursor per
 * group.
 */
#include "Promotion.Solver.State.h"

#include <algorithm>

namespace {

bool ByUnitId(const TPromotionCartUnit* a, const TPromotionCartUnit* b) { return a->UnitId < b->UnitId; }

}  // namespace

std::vector<TPromotionCandidate> TPromotionSolverState::Materialize(const std::vector<const TRecipe*>& plan) const {
  std::vector<TPromotionCandidate> result;
  // Shared by the whole plan, so no unit is handed out twice. The plan must not take more units of
  // a group than it holds, as nothing here checks the cursor against the end.
  std::vector<std::size_t> cursor(Groups.size(), 0);
  for (const TRecipe* recipe : plan) {
    std::vector<const TPromotionCartUnit*> used;
    std::vector<const TPromotionCartUnit*> buys;
    std::vector<const TPromotionCartUnit*> rewards;
    for (const auto& [g, count] : recipe->Takes) {
      for (int i = 0; i < count; ++i) {
        // A group's first Rewards[g] units taken here become the rewards and the rest are buys:
        // taking 3 with 1 reward gives reward, buy, buy.
        const TPromotionCartUnit* unit = &Groups[g].Units[cursor[g]++];
        (i < recipe->Rewards[g] ? rewards : buys).push_back(unit);
        used.push_back(unit);
      }
    }
    const TPromotion& rule = Rules[recipe->RuleIndex];
    if (recipe->PoolIndex < 0) {
      Emit(rule, used, rewards, result);
      continue;
    }
    const TSharedPool& pool = Pools[recipe->PoolIndex];
    for (int app = 0; app < recipe->Applications; ++app) {
      // With BuyQty 2 and RewardQty 1, application 1 gets buys 2 and 3 and reward 1. The recipe
      // must therefore supply at least Applications times each quantity.
      std::vector<const TPromotionCartUnit*> appUsed(buys.begin() + app * pool.BuyQty,
                                                     buys.begin() + (app + 1) * pool.BuyQty);
      std::vector<const TPromotionCartUnit*> appRewards(rewards.begin() + app * pool.RewardQty,
                                                        rewards.begin() + (app + 1) * pool.RewardQty);
      appUsed.insert(appUsed.end(), appRewards.begin(), appRewards.end());
      Emit(rule, appUsed, std::move(appRewards), result);
    }
  }
  return result;
}

void TPromotionSolverState::Emit(const TPromotion& rule, const std::vector<const TPromotionCartUnit*>& used,
                                 std::vector<const TPromotionCartUnit*> discounted,
                                 std::vector<TPromotionCandidate>& into) const {
  TPromotionCandidate c;
  c.PromotionKind = rule.Kind;
  c.PromotionCode = rule.GroupCode;
  c.PromotionDescription = rule.Description;
  c.Priority = rule.Priority;

  Currency usedTotal;
  for (const TPromotionCartUnit* unit : used) {
    usedTotal += unit->UnitPrice;
    c.UsedUnitIds.push_back(unit->UnitId);
  }
  // Sorted before the id is built, so the same rule and units give the same id in whatever order
  // they were taken.
  std::sort(c.UsedUnitIds.begin(), c.UsedUnitIds.end());
  c.Id = std::to_string(rule.RuleKey);
  if (rule.RuleDetailKey != 0) c.Id += "/" + std::to_string(rule.RuleDetailKey);
  c.Id += ':';
  for (std::size_t i = 0; i < c.UsedUnitIds.size(); ++i) {
    if (i > 0) c.Id += '-';
    c.Id += c.UsedUnitIds[i];
  }

  // UnitDiscountAmounts is filled in this same order below, so each amount matches the id at its
  // index.
  std::sort(discounted.begin(), discounted.end(), ByUnitId);
  for (const TPromotionCartUnit* unit : discounted) c.DiscountedUnitIds.push_back(unit->UnitId);

  const bool mixAndMatch = rule.Kind == TPromotionKind::pkMixAndMatch;
  c.ZeroPricesOnChildren = mixAndMatch && rule.HasBundlePrice && rule.DiscountPercent <= Currency();
  c.CreatesHeader = rule.Kind == TPromotionKind::pkBuyXGetY || (mixAndMatch && rule.DiscountPercent > Currency()) ||
                    c.ZeroPricesOnChildren;
  if (c.ZeroPricesOnChildren) c.HeaderPrice = rule.BundlePrice;

  if (rule.Kind == TPromotionKind::pkBuyXGetY) {
    for (const TPromotionCartUnit* unit : discounted) {
      const Currency amount = RewardDiscountFor(rule, unit->UnitPrice);
      c.UnitDiscountAmounts.push_back(amount);
      c.DiscountAmount += amount;
    }
    into.push_back(std::move(c));
    return;
  }

  Currency raw;
  if (rule.DiscountPercent > Currency()) raw = usedTotal * rule.DiscountPercent / Currency(100);
  else if (c.ZeroPricesOnChildren) raw = usedTotal - rule.BundlePrice;
  else raw = rule.DiscountAmount;
  // A bundle price of 10.00 on units worth 9.00 gives -1.00, which becomes no discount rather than
  // a surcharge.
  if (raw < Currency()) raw = Currency();
  c.DiscountAmount = std::min(RoundToCents(raw), usedTotal);

  // Each unit gets the growth of the rounded share of the running total, so the amounts add up to
  // the discount exactly and dearer units carry proportionally more.
  Currency running;
  Currency previousShare;
  for (const TPromotionCartUnit* unit : discounted) {
    running += unit->UnitPrice;
    // A discount of 1.00 over three units at 3.00 gives running shares 0.33, 0.67 and 1.00, hence
    // amounts 0.33, 0.34 and 0.33. The last share reaches the full discount only if `discounted`
    // covers all of `used`.
    const Currency share = usedTotal.IsZero() ? Currency() : RoundToCents(c.DiscountAmount * running / usedTotal);
    c.UnitDiscountAmounts.push_back(share - previousShare);
    previousShare = share;
  }
  into.push_back(std::move(c));
}
