/*
 * Expands the rules into options, each a bit mask of units with the discount it earns, then
 * searches every selection of options that share no unit and collects the distinct totals.
 * TOracle's constructor builds the options, Savings walks them, and BruteForceBestSaving adds the
 * bill discount to each total and keeps the largest. Bit i stands for element i of the units
 * vector throughout. Pool options are the exception to independent choice: whether they fit
 * together is checked only once a whole selection is complete.
 */
#pragma once

// An exact optimum of the promotion allocation, by trying every way to apply the rules to the
// units: written independently of the solver, for tests and benchmarks of carts up to about ten
// units. Shared pools follow the till's rule that the rewarded units of a pool are its cheapest
// units still free when the pool is applied, pools applying in any order after the other rules.

#include "Promotion.Types.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace promotest {

namespace bruteforce {

inline std::string Up(std::string s) {
  for (char& c : s) c = (c >= 'a' && c <= 'z') ? char(c - 32) : c;
  return s;
}
inline bool Same(const std::string& a, const std::string& b) { return Up(a) == Up(b); }
inline bool In(const std::vector<std::string>& list, const std::string& s) {
  for (const std::string& x : list) if (Same(x, s)) return true;
  return false;
}
// Empty fields are wildcards and every filled one must match. A requirement with all three empty
// matches nothing, not everything.
inline bool Matches(const TPromotionCartUnit& u, const TPromotionRequirement& r) {
  if (r.ItemCode.empty() && r.CategoryCode.empty() && r.Uom.empty()) return false;
  return (r.ItemCode.empty() || Same(r.ItemCode, u.ItemCode)) && (r.Uom.empty() || Same(r.Uom, u.Uom)) &&
         (r.CategoryCode.empty() || In(u.Categories, r.CategoryCode));
}
// When EligibleRequirements are present they decide alone, and one match is enough. Otherwise each
// of ProductCodes and Category that is set must match, and a rule with neither covers no unit.
inline bool Eligible(const TPromotionCartUnit& u, const TPromotion& rule) {
  if (!rule.EligibleRequirements.empty()) {
    for (const auto& r : rule.EligibleRequirements) if (Matches(u, r)) return true;
    return false;
  }
  if (rule.ProductCodes.empty() && rule.Category.empty()) return false;
  return (rule.ProductCodes.empty() || In(rule.ProductCodes, u.ItemCode)) &&
         (rule.Category.empty() || In(u.Categories, rule.Category));
}
// Rounds to cents before applying the upper limit, so rounding cannot lift a discount above the
// price it is taken from.
inline Currency Clamp(Currency raw, Currency most) {
  if (raw < Currency()) raw = Currency();
  return std::min(RoundToCents(raw), most);
}
// A percentage above zero comes first, then the bundle price, then the fixed amount. Three units
// of 15.00 with a bundle price of 30 give 45 - 30 = 15 off; a bundle price above the units' total
// gives zero, and Add then drops the option.
inline Currency SetDiscount(const TPromotion& rule, Currency total) {
  if (rule.DiscountPercent > Currency()) return Clamp(total * rule.DiscountPercent / Currency(100), total);
  if (rule.Kind == TPromotionKind::pkMixAndMatch && rule.HasBundlePrice) return Clamp(total - rule.BundlePrice, total);
  return Clamp(rule.DiscountAmount, total);
}
// Works on a single rewarded unit, so a fixed amount is granted once per rewarded unit and
// rounding happens before the units are summed.
inline Currency RewardDiscount(const TPromotion& rule, Currency price) {
  return Clamp(rule.RewardDiscountPercent > Currency() ? price * rule.RewardDiscountPercent / Currency(100)
                                                       : rule.RewardDiscountAmount,
               price);
}

// One way to apply a rule; a pool option stands for every application of one pool together.
struct TOption {
  // The units the option uses up, rewarded ones included.
  std::uint32_t Mask = 0;
  Currency Discount;
  // -1 for an ordinary application; otherwise the pool's number, of which Walk takes at most one
  // option.
  int Pool = -1;
  // Every unit that belongs to the pool, used by this option or not; PoolsValidInOrder needs it to
  // find cheaper units that were passed over.
  std::uint32_t PoolMembers = 0;
  std::uint32_t Rewards = 0;
};

struct TSlot {
  TPromotionRequirement Requirement;
  // Borrowed from TOracle::Codes or a static empty list. A list with codes decides alone which
  // units fit, and the requirement then supplies only the quantity.
  const std::vector<std::string>* Codes;
  bool Reward;
};

class TOracle {
public:
  // The units are held by reference and must outlive the oracle. There must be fewer than 32 of
  // them, because the subset loops shift a 32-bit one by their count.
  TOracle(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units) : U(units) {
    for (const TPromotion& rule : rules) AddRule(rule);
  }

  // Every achievable line saving.
  std::vector<Currency> Savings() {
    Found.clear();
    std::vector<const TOption*> chosen;
    Walk(0, 0, Currency(), chosen);
    return {Found.begin(), Found.end()};
  }

private:
  int N() const { return int(U.size()); }

  void AddRule(const TPromotion& rule) {
    switch (rule.Kind) {
      case TPromotionKind::pkItemDiscount:
        for (int i = 0; i < N(); ++i) {
          if (Eligible(U[i], rule)) Add({1u << i, Clamp(rule.DiscountPercent > Currency() ? U[i].UnitPrice * rule.DiscountPercent / Currency(100) : rule.DiscountAmount, U[i].UnitPrice)});
        }
        break;
      case TPromotionKind::pkMixAndMatch:
        if (rule.MixMatchQty <= 0) break;
        for (std::uint32_t m = 1; m < (1u << N()); ++m) {
          if (__builtin_popcount(m) != rule.MixMatchQty) continue;
          Currency total;
          bool ok = true;
          std::vector<std::string> items;
          for (int i = 0; i < N() && ok; ++i) {
            if (!(m >> i & 1)) continue;
            ok = Eligible(U[i], rule);
            // Unless the same item may repeat, a unit whose item code is already in the set rules
            // the whole subset out.
            if (!rule.MNMAllowsSameItem) {
              ok = ok && !In(items, U[i].ItemCode);
              items.push_back(U[i].ItemCode);
            }
            total += U[i].UnitPrice;
          }
          if (ok) Add({m, SetDiscount(rule, total)});
        }
        break;
      case TPromotionKind::pkBuyXGetY:
        AddBuyGet(rule);
        break;
      // Bill rules use up no units, so they give no option here; their effect enters through the
      // orderDiscount callback of BruteForceBestSaving.
      case TPromotionKind::pkOrderFixedOff:
        break;
    }
  }

  void Add(TOption option) {
    // Options that save nothing are not recorded. The others are filed under their lowest unit,
    // mask 0b0110 under unit 1 for instance, which is where Walk looks for them. Indices are
    // stored because Options may move its elements while it grows.
    if (option.Discount <= Currency()) return;
    ByLowest[std::size_t(__builtin_ctz(option.Mask))].push_back(Options.size());
    Options.push_back(option);
  }

  void AddBuyGet(const TPromotion& rule) {
    std::vector<TSlot> slots;
    static const std::vector<std::string> none;
    Codes.push_back(rule.BuyProductCodes.empty() ? rule.ProductCodes : rule.BuyProductCodes);
    Codes.push_back(rule.RewardProductCodes.empty() ? rule.ProductCodes : rule.RewardProductCodes);
    // The references are taken only after both pushes, since a push can relocate the elements of
    // Codes.
    const std::vector<std::string>& buyCodes = Codes[Codes.size() - 2];
    const std::vector<std::string>& rewardCodes = Codes.back();
    // Without requirement lists the rule becomes one buy slot and one reward slot over the code
    // lists. A rule with requirements on one side only gives no options.
    if (rule.BuyRequirements.empty() && rule.RewardRequirements.empty()) {
      if (rule.BuyQty <= 0 || rule.GetQty <= 0 || buyCodes.empty() || rewardCodes.empty()) return;
      slots.push_back({TPromotionRequirement{"", "", "", rule.BuyQty}, &buyCodes, false});
      slots.push_back({TPromotionRequirement{"", "", "", rule.GetQty}, &rewardCodes, true});
    } else {
      if (rule.BuyRequirements.empty() || rule.RewardRequirements.empty()) return;
      for (const auto& r : rule.BuyRequirements) slots.push_back({r, &none, false});
      for (const auto& r : rule.RewardRequirements) slots.push_back({r, &none, true});
    }
    for (const TSlot& s : slots) if (s.Requirement.Qty <= 0) return;
    const auto qualifies = [](const TSlot& s, const TPromotionCartUnit& u) {
      return s.Codes->empty() ? Matches(u, s.Requirement) : In(*s.Codes, u.ItemCode);
    };

    if (slots.size() == 2) {
      const TPromotionRequirement& b = slots[0].Requirement;
      const TPromotionRequirement& r = slots[1].Requirement;
      // Two code lists count as the same when each contains the other, whatever their order, case
      // or repeats.
      bool sameCodes = !buyCodes.empty() && !rewardCodes.empty();
      for (const auto& c : buyCodes) sameCodes = sameCodes && In(rewardCodes, c);
      for (const auto& c : rewardCodes) sameCodes = sameCodes && In(buyCodes, c);
      const bool sameRequirement = !rule.BuyRequirements.empty() && Same(b.ItemCode, r.ItemCode) &&
                                   Same(b.CategoryCode, r.CategoryCode) && Same(b.Uom, r.Uom);
      if (sameCodes || sameRequirement) {
        AddPools(rule, slots[0], b.Qty, r.Qty, qualifies);
        return;
      }
    }

    int size = 0;
    // One option is one application, using exactly the units all slots ask for together. Repeated
    // applications arise in Walk, which can pick several options without common units.
    for (const TSlot& s : slots) size += s.Requirement.Qty;
    for (std::uint32_t m = 1; m < (1u << N()); ++m) {
      if (__builtin_popcount(m) != size || !SameItemOk(rule, m)) continue;
      std::vector<int> members;
      for (int i = 0; i < N(); ++i) if (m >> i & 1) members.push_back(i);
      // Try every assignment of the units to the slots; keep every distinct reward, since with a
      // bill tier a smaller line saving can make the lower final bill.
      std::vector<Currency> found;
      std::vector<int> slotOf(members.size(), -1);
      std::function<void(std::size_t)> assign = [&](std::size_t k) {
        if (k == members.size()) {
          std::vector<int> filled(slots.size(), 0);
          Currency discount;
          for (std::size_t j = 0; j < members.size(); ++j) {
            ++filled[slotOf[j]];
            if (slots[slotOf[j]].Reward) discount += RewardDiscount(rule, U[members[j]].UnitPrice);
          }
          // An assignment counts only when each slot holds exactly its quantity; the total size
          // alone would also allow one slot too many and another too few.
          for (std::size_t s = 0; s < slots.size(); ++s) if (filled[s] != slots[s].Requirement.Qty) return;
          if (std::find(found.begin(), found.end(), discount) == found.end()) found.push_back(discount);
          return;
        }
        for (std::size_t s = 0; s < slots.size(); ++s) {
          if (!qualifies(slots[s], U[members[k]])) continue;
          slotOf[k] = int(s);
          assign(k + 1);
        }
      };
      assign(0);
      for (const Currency discount : found) Add({m, discount});
    }
  }

  bool SameItemOk(const TPromotion& rule, std::uint32_t m) const {
    if (!rule.BXDXRequiresSameItemCode) return true;
    int first = -1;
    for (int i = 0; i < N(); ++i) {
      if (!(m >> i & 1)) continue;
      if (first < 0) first = i;
      else if (!Same(U[i].ItemCode, U[first].ItemCode) || !Same(U[i].Uom, U[first].Uom)) return false;
    }
    return true;
  }

  // Builds options for a rule whose buy and reward sides cover the same goods. Each option stands
  // for one or more applications at once, and every choice of rewarded units is recorded here,
  // even a dear one, because which units are the cheapest still free depends on the other options
  // chosen. PoolsValid settles that later.
  template <class F>
  void AddPools(const TPromotion& rule, const TSlot& buy, int b, int r, F qualifies) {
    std::map<std::string, std::uint32_t> pools;
    for (int i = 0; i < N(); ++i) {
      if (!qualifies(buy, U[i]) && !Matches(U[i], buy.Requirement)) continue;
      // With the same-item condition each pair of item code and unit of measure forms its own
      // pool; otherwise the empty key puts all qualifying units into one.
      const std::string key = rule.BXDXRequiresSameItemCode ? Up(U[i].ItemCode) + "|" + Up(U[i].Uom) : "";
      pools[key] |= 1u << i;
    }
    for (const auto& [key, members] : pools) {
      const int pool = PoolCount++;
      // Steps through every non-empty subset of the members, largest first: 0b101 gives 101, 100
      // and 001. The loop over the rewards below works the same way.
      for (std::uint32_t m = members; m; m = (m - 1) & members) {
        const int size = __builtin_popcount(m);
        if (size % (b + r) != 0) continue;
        // With buy 2 get 1, six units make 6 / 3 = 2 applications and therefore 2 rewards.
        const int rewards = size / (b + r) * r;
        for (std::uint32_t w = m; w; w = (w - 1) & m) {
          if (__builtin_popcount(w) != rewards) continue;
          Currency discount;
          for (int i = 0; i < N(); ++i) if (w >> i & 1) discount += RewardDiscount(rule, U[i].UnitPrice);
          Add({m, discount, pool, members, w});
        }
      }
    }
  }

  // Pools apply in some order, after the other applications: each one's rewards must be its
  // cheapest units among those the others and the pools before it left.
  bool PoolsValid(const std::vector<const TOption*>& chosen) const {
    std::vector<const TOption*> pools;
    std::uint32_t lines = 0;
    for (const TOption* o : chosen) {
      if (o->Pool >= 0) pools.push_back(o);
      else lines |= o->Mask;
    }
    // next_permutation reaches every order only from a sorted start. The pointers all lead into
    // Options, so their addresses give a consistent order. Without pools the body still runs once
    // and accepts.
    std::sort(pools.begin(), pools.end());
    do {
      if (PoolsValidInOrder(pools, lines)) return true;
    } while (std::next_permutation(pools.begin(), pools.end()));
    return false;
  }

  bool PoolsValidInOrder(const std::vector<const TOption*>& pools, std::uint32_t others) const {
    for (const TOption* pool : pools) {
      Currency dearestReward;
      for (int i = 0; i < N(); ++i) if (pool->Rewards >> i & 1) dearestReward = std::max(dearestReward, U[i].UnitPrice);
      for (int i = 0; i < N(); ++i) {
        // The pool's own paid units count as free too, so a reward dearer than one of them is
        // rejected, while equal prices pass. With members at 5, 10 and 10, rewarding a 10 fails
        // while the 5 is free and passes once another line has used it.
        const bool freeMember = (pool->PoolMembers >> i & 1) && !(pool->Rewards >> i & 1) && !(others >> i & 1);
        if (freeMember && U[i].UnitPrice < dearestReward) return false;
      }
      others |= pool->Mask;
    }
    return true;
  }

  // Decides the units in order: unit i either stays without a promotion or is taken by an option
  // that starts at it. All lower units are settled by then, so each selection is reached exactly
  // once. The selection with no options is among them, so a saving of zero is found for every
  // cart.
  void Walk(int i, std::uint32_t used, Currency saving, std::vector<const TOption*>& chosen) {
    while (i < N() && (used >> i & 1)) ++i;
    if (i == N()) {
      if (PoolsValid(chosen)) Found.insert(saving);
      return;
    }
    Walk(i + 1, used, saving, chosen);
    for (const std::size_t k : ByLowest[std::size_t(i)]) {
      const TOption& o = Options[k];
      if (o.Mask & used) continue;
      // One pool option already covers all applications of its pool, so a second one from the same
      // pool is skipped.
      bool poolTaken = false;
      for (const TOption* c : chosen) poolTaken = poolTaken || (o.Pool >= 0 && c->Pool == o.Pool);
      if (poolTaken) continue;
      chosen.push_back(&o);
      Walk(i + 1, used | o.Mask, saving + o.Discount, chosen);
      chosen.pop_back();
    }
  }

  const std::vector<TPromotionCartUnit>& U;
  std::vector<TOption> Options;
  std::vector<std::size_t> ByLowest[32];  // options by their first unit
  std::vector<std::vector<std::string>> Codes;
  int PoolCount = 0;
  std::set<Currency> Found;
};

}  // namespace bruteforce

// The largest saving over every allocation: line savings plus, with `orderDiscount`, the bill
// discount on what is left to pay. At most about ten units (every subset is tried).
inline Currency BruteForceBestSaving(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units,
                                     const std::function<Currency(Currency)>& orderDiscount = {}) {
  Currency cartTotal;
  for (const auto& u : units) cartTotal += u.UnitPrice;
  bruteforce::TOracle oracle(rules, units);
  Currency best;
  for (Currency line : oracle.Savings()) {
    Currency value = line;
    // The bill discount depends on what the line saving leaves, so each saving is tried. If a
    // 100.00 cart earns 10 off from 95 upwards, a line saving of 8 leaves 92 and totals 8, while a
    // saving of 5 leaves 95 and totals 15.
    if (orderDiscount) value += orderDiscount(std::max(Currency(), cartTotal - line));
    best = std::max(best, value);
  }
  return best;
}

}  // namespace promotest
