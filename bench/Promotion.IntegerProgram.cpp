/*
 * Computes the largest saving a rule set can give on a cart by mixed integer programming with
 * GLPK. The cart is first reduced to groups of interchangeable units, and the rules become either
 * enumerated applications or shared pools over those groups. The entry point splits the possible
 * remaining totals into ranges at the tier thresholds and solves one program per range over the
 * same model. Each result's line savings are rounded to cents, the bill discount is worked out
 * afresh by the caller's function, and the best sum wins. Inside the programs money is counted in
 * cents as doubles.
 */
#include "Promotion.IntegerProgram.h"

#include "Promotion.BruteForce.h"

#include <glpk.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

using namespace promotest::bruteforce;

namespace {

// Units that no rule can tell apart. Unit points at the first of them in the caller's vector,
// which must therefore outlive the model.
struct TGroup {
  const TPromotionCartUnit* Unit;
  int Size = 0;
  double Cents() const { return double(Unit->UnitPrice.Raw()) / 100.0; }
};

// One way to apply a rule once: Used maps a group index to the units taken from it, and is never
// left with zero counts.
struct TPattern {
  std::map<int, int> Used;
  double Discount = 0;  // cents
};

struct TPoolModel {
  int Rule = 0;  // pools of one rule never share a group
  int BuyQty = 0;
  int RewardQty = 0;
  std::vector<int> Groups;
  std::vector<double> RewardCents;  // per entry of Groups
};

// Raw values hold 100 per cent, so 12.34 is raw 123400 and becomes 1234.
double Cents(Currency c) { return double(c.Raw()) / 100.0; }

// Translates units and rules into the parts SolveRegime reads. All groups must exist before the
// first rule is added, since patterns and pools refer to them by index and rely on their final
// sizes.
class TModelBuilder {
public:
  TModelBuilder(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units) {
    std::map<std::string, int> byKey;
    for (const TPromotionCartUnit& u : units) {
      std::vector<std::string> cats;
      for (const auto& c : u.Categories) cats.push_back(Up(c));
      // Sorting makes the order of categories irrelevant: C3, C1 and C1, C3 end in the same group.
      std::sort(cats.begin(), cats.end());
      std::string key = Up(u.ItemCode) + "|" + Up(u.Uom) + "|" + std::to_string(u.UnitPrice.Raw());
      for (const auto& c : cats) key += "|" + c;
      // An existing key keeps its old index; a new one gets the index of the group pushed just
      // below.
      auto [it, added] = byKey.emplace(key, int(Groups.size()));
      if (added) Groups.push_back({&u, 0});
      ++Groups[it->second].Size;
    }
    for (const TPromotion& rule : rules) AddRule(rule);
  }

  std::vector<TGroup> Groups;
  std::vector<TPattern> Patterns;
  std::vector<TPoolModel> Pools;

private:
  // Records an application unless it saves nothing or an equal one is known. The key joins group
  // counts and discount, as in "0:2,3:1,=50000", so two rules with the same effect share a column.
  // The map is taken by value because the callers go on changing theirs while they recurse.
  void Add(std::map<int, int> used, Currency discount) {
    if (discount <= Currency()) return;
    std::string key;
    for (const auto& [g, n] : used) key += std::to_string(g) + ":" + std::to_string(n) + ",";
    key += "=" + std::to_string(discount.Raw());
    if (Seen.insert(key).second) Patterns.push_back({std::move(used), Cents(discount)});
  }

  // Order tiers match no branch and add no columns; they enter later as ranges of the remaining
  // total.
  void AddRule(const TPromotion& rule) {
    const int n = int(Groups.size());
    if (rule.Kind == TPromotionKind::pkItemDiscount) {
      for (int g = 0; g < n; ++g) {
        if (!Eligible(*Groups[g].Unit, rule)) continue;
        const Currency price = Groups[g].Unit->UnitPrice;
        // A positive percentage takes precedence over the fixed amount. Each application covers
        // one unit, and the column's count handles the rest of the group.
        Add({{g, 1}}, Clamp(rule.DiscountPercent > Currency() ? price * rule.DiscountPercent / Currency(100) : rule.DiscountAmount, price));
      }
    } else if (rule.Kind == TPromotionKind::pkMixAndMatch && rule.MixMatchQty > 0) {
      std::map<int, int> used;
      std::vector<std::string> items;
      // Visits the groups in order, leaving each out or taking one or more units from it, so every
      // combination of counts is reached once. For a set of three from two eligible groups of two
      // units, it yields 1+2 and 2+1.
      std::function<void(int, int, Currency)> choose = [&](int g, int left, Currency total) {
        if (left == 0) return Add(used, SetDiscount(rule, total));
        if (g == n) return;
        choose(g + 1, left, total);
        if (!Eligible(*Groups[g].Unit, rule)) return;
        // Groups of one item can differ in unit of measure or price, so the items already chosen
        // have to be checked as well as limiting each group to one unit.
        if (!rule.MNMAllowsSameItem && In(items, Groups[g].Unit->ItemCode)) return;
        const int most = std::min(Groups[g].Size, rule.MNMAllowsSameItem ? left : 1);
        items.push_back(Groups[g].Unit->ItemCode);
        for (int k = 1; k <= most; ++k) {
          used[g] = k;
          choose(g + 1, left - k, total + Currency(k) * Groups[g].Unit->UnitPrice);
        }
        // Restores the shared state before returning, so that sibling branches do not see this
        // group as taken.
        used.erase(g);
        items.pop_back();
      };
      choose(0, rule.MixMatchQty, Currency());
    } else if (rule.Kind == TPromotionKind::pkBuyXGetY) {
      AddBuyGet(rule);
    }
  }

  // Handles a rule in one of two ways: identical buy and reward conditions become pools, whose
  // split is left to the program, and anything else is enumerated as patterns.
  void AddBuyGet(const TPromotion& rule) {
    // Rule sets of the benchmark always carry requirements.
    if (rule.BuyRequirements.empty() || rule.RewardRequirements.empty()) return;
    std::vector<std::pair<TPromotionRequirement, bool>> slots;
    for (const auto& r : rule.BuyRequirements) slots.push_back({r, false});
    for (const auto& r : rule.RewardRequirements) slots.push_back({r, true});
    // One condition without a positive quantity drops the whole rule, so below the remaining count
    // starts above zero and steps down to exactly zero.
    for (const auto& s : slots) if (s.first.Qty <= 0) return;
    const int n = int(Groups.size());
    // The quantities are not compared, so buy 2 get 1 on one category still counts as a shared
    // pool.
    if (slots.size() == 2 && Same(slots[0].first.ItemCode, slots[1].first.ItemCode) &&
        Same(slots[0].first.CategoryCode, slots[1].first.CategoryCode) && Same(slots[0].first.Uom, slots[1].first.Uom)) {
      std::map<std::string, int> poolOf;
      for (int g = 0; g < n; ++g) {
        const TPromotionCartUnit& u = *Groups[g].Unit;
        if (!Matches(u, slots[0].first)) continue;
        // With the same-item condition each item and unit of measure forms its own pool; otherwise
        // one constant key puts all matching groups together.
        const std::string key = rule.BXDXRequiresSameItemCode ? Up(u.ItemCode) + "|" + Up(u.Uom) : "";
        auto [it, added] = poolOf.emplace(key, int(Pools.size()));
        // The buy condition was pushed first, so slot 0 gives the buy quantity and slot 1 the
        // reward quantity.
        if (added) Pools.push_back({PoolRules, slots[0].first.Qty, slots[1].first.Qty, {}, {}});
        Pools[it->second].Groups.push_back(g);
        Pools[it->second].RewardCents.push_back(Cents(RewardDiscount(rule, u.UnitPrice)));
      }
      ++PoolRules;
      return;
    }
    std::map<int, int> used;
    std::map<int, int> rewards;
    // Fills the conditions one after another, each starting again at group 0, so one group may
    // serve several. Units taken as rewards are also counted separately, since only they earn the
    // discount.
    std::function<void(std::size_t, int, int)> fill = [&](std::size_t s, int g, int left) {
      if (left == 0) {
        if (s + 1 < slots.size()) return fill(s + 1, 0, slots[s + 1].first.Qty);
        Currency discount;
        for (const auto& [rg, k] : rewards) discount += Currency(k) * RewardDiscount(rule, Groups[rg].Unit->UnitPrice);
        return Add(used, discount);
      }
      if (g == n) return;
      fill(s, g + 1, left);
      const TPromotionCartUnit& u = *Groups[g].Unit;
      if (!Matches(u, slots[s].first)) return;
      if (rule.BXDXRequiresSameItemCode) {
        for (const auto& [og, k] : used) {
          if (!Same(Groups[og].Unit->ItemCode, u.ItemCode) || !Same(Groups[og].Unit->Uom, u.Uom)) return;
        }
      }
      // Units taken by earlier conditions are gone: a group of three that supplied two buys has
      // one left for the reward. Testing count first keeps the lookup from inserting a zero entry.
      const int free = Groups[g].Size - (used.count(g) ? used[g] : 0);
      for (int k = 1; k <= std::min(free, left); ++k) {
        used[g] += k;
        if (slots[s].second) rewards[g] += k;
        fill(s, g + 1, left - k);
        // Entries that fall to zero must go. Left behind, they would count in the same-item check,
        // alter the duplicate key and cause a division by zero when SolveRegime bounds the column.
        if ((used[g] -= k) == 0) used.erase(g);
        if (slots[s].second && (rewards[g] -= k) == 0) rewards.erase(g);
      }
    };
    fill(0, 0, slots[0].first.Qty);
  }

  std::set<std::string> Seen;
  int PoolRules = 0;
};

// One regime of the bill: the remaining total lies in [low, high] cents and the bill discount is
// at most `percent` of it, at most `cap` and (for fixed amounts) at most `amount`.
struct TRegime {
  double Low = 0, High = 0;
  // A negative Cap means no cap. A negative Amount means the tier is a percentage; zero or more
  // selects the fixed-amount form.
  double Percent = 0, Cap = -1, Amount = -1;
  bool Discount = false;
};

// Lines leaves out the bill discount and means something only when Feasible is set. The defaults
// describe a range shown to hold no allocation.
struct TSolution {
  bool Feasible = false;
  bool Proven = true;
  double Lines = 0;  // cents
};

// `aboveCents`, when not negative, admits only allocations whose objective passes it by half a
// cent (a saving of a cent more, whatever the rounding of a bill percentage).
TSolution SolveRegime(const TModelBuilder& m, double cartCents, const TRegime& regime, int timeLimitMilliseconds,
                      double aboveCents) {
  glp_term_out(GLP_OFF);  // the cover cuts report themselves whatever msg_lev says
  glp_prob* lp = glp_create_prob();
  glp_set_obj_dir(lp, GLP_MAX);
  // GLPK reads these arrays from index 1, so each starts with a filler. Entries are gathered here
  // and loaded once at the end because rows and columns are still being added; a row and column
  // pair may occur only once.
  std::vector<int> ia{0}, ja{0};
  std::vector<double> ar{0.0};
  const auto coef = [&](int row, int col, double v) { ia.push_back(row); ja.push_back(col); ar.push_back(v); };

  const int nGroups = int(m.Groups.size());
  // Rows: capacity per group, then the line-savings row, then pool rows, then the bill row.
  glp_add_rows(lp, nGroups + 1);
  // The units taken from a group, by patterns and pools together, cannot exceed its size.
  for (int g = 0; g < nGroups; ++g) glp_set_row_bnds(lp, g + 1, GLP_UP, 0, m.Groups[g].Size);
  const int linesRow = nGroups + 1;
  // A range of the remaining total is turned into a range of line savings. For a cart of 10000 and
  // a range of 5000 to 7499, the lines must save 2501 to 5000.
  const double lineLow = cartCents - regime.High;
  const double lineHigh = cartCents - regime.Low;
  if (lineLow > lineHigh + 1e-9) {
    glp_delete_prob(lp);
    return {};
  }
  glp_set_row_bnds(lp, linesRow, lineLow <= 0 ? GLP_UP : GLP_DB, std::max(0.0, lineLow), lineHigh);

  std::vector<std::map<int, int>> othersOn(nGroups);  // pattern column -> used, per group
  int col = 0;
  for (const TPattern& p : m.Patterns) {
    col = glp_add_cols(lp, 1);
    // The bound is how often the pattern fits: two units per use from a group of five allow two
    // uses. It is at least 1, because no pattern takes more than a group holds.
    int most = 1 << 20;
    for (const auto& [g, k] : p.Used) {
      coef(g + 1, col, k);
      most = std::min(most, m.Groups[g].Size / k);
      othersOn[g][col] = k;
    }
    glp_set_col_kind(lp, col, GLP_IV);
    glp_set_col_bnds(lp, col, GLP_DB, 0, most);
    glp_set_obj_coef(lp, col, p.Discount);
    coef(linesRow, col, p.Discount);
  }
  // Per pool, its columns by position in pool.Groups: rewards, buys, "has a reward there".
  struct TPoolColumns {
    std::vector<int> R, B, Y;
  };
  std::vector<TPoolColumns> poolColumns;
  for (const TPoolModel& pool : m.Pools) {
    // Number of applications of the pool. The two equality rows tie it to the units: with buy 2
    // get 1, three applications need exactly six buys and three rewards.
    const int apps = glp_add_cols(lp, 1);
    glp_set_col_kind(lp, apps, GLP_IV);
    glp_set_col_bnds(lp, apps, GLP_LO, 0, 0);
    const int rewardRow = glp_add_rows(lp, 2);
    const int buyRow = rewardRow + 1;
    glp_set_row_bnds(lp, rewardRow, GLP_FX, 0, 0);
    glp_set_row_bnds(lp, buyRow, GLP_FX, 0, 0);
    coef(rewardRow, apps, -pool.RewardQty);
    coef(buyRow, apps, -pool.BuyQty);
    const int n = int(pool.Groups.size());
    TPoolColumns& pc = poolColumns.emplace_back();
    for (int i = 0; i < n; ++i) {
      const int g = pool.Groups[i];
      const int size = m.Groups[g].Size;
      const int r = glp_add_cols(lp, 1);
      const int b = glp_add_cols(lp, 1);
      const int y = glp_add_cols(lp, 1);
      pc.R.push_back(r);
      pc.B.push_back(b);
      pc.Y.push_back(y);
      glp_set_col_kind(lp, r, GLP_IV);
      glp_set_col_bnds(lp, r, GLP_DB, 0, size);
      glp_set_col_kind(lp, b, GLP_IV);
      glp_set_col_bnds(lp, b, GLP_DB, 0, size);
      glp_set_col_kind(lp, y, GLP_BV);
      coef(g + 1, r, 1);
      coef(g + 1, b, 1);
      coef(rewardRow, r, 1);
      coef(buyRow, b, 1);
      glp_set_obj_coef(lp, r, pool.RewardCents[i]);
      coef(linesRow, r, pool.RewardCents[i]);
      const int link = glp_add_rows(lp, 1);  // a reward in g sets y_g
      glp_set_row_bnds(lp, link, GLP_UP, 0, 0);
      coef(link, r, 1);
      // Row r - size * y <= 0: with size 5, two rewards are only possible when y is 1. Nothing
      // forces y back to 0, but setting it needlessly only tightens the rows below.
      coef(link, y, -size);
    }
  }
  // Pools of different rules apply in some order: first[a][b] is 1 when pool a applies before
  // pool b (a < b; the other way round is 1 - first[a][b]), and the order is a linear one.
  const int pools = int(m.Pools.size());
  // Zero means there is no such column, which works because GLPK numbers columns from 1. Pools of
  // one rule share no groups and need no order.
  std::vector<std::vector<int>> first(std::size_t(pools), std::vector<int>(std::size_t(pools), 0));
  for (int a = 0; a < pools; ++a) {
    for (int b = a + 1; b < pools; ++b) {
      if (m.Pools[a].Rule == m.Pools[b].Rule) continue;
      first[a][b] = glp_add_cols(lp, 1);
      glp_set_col_kind(lp, first[a][b], GLP_BV);
    }
  }
  for (int a = 0; a < pools; ++a) {
    for (int b = a + 1; b < pools; ++b) {
      for (int c = b + 1; c < pools; ++c) {
        if (!first[a][b] || !first[b][c] || !first[a][c]) continue;
        const int row = glp_add_rows(lp, 1);  // 0 <= ab + bc - ac <= 1
        // Rules out cycles: if a precedes b and b precedes c, ac = 0 would give 2; if both are
        // reversed, ac = 1 would give -1.
        glp_set_row_bnds(lp, row, GLP_DB, 0, 1);
        coef(row, first[a][b], 1);
        coef(row, first[b][c], 1);
        coef(row, first[a][c], -1);
      }
    }
  }
  // A reward of pool a in g leaves no unit of a cheaper group h of the pool free when a applies:
  // every unit of h is a reward of a, or taken by a line application, or by a pool applied
  // before a (counted by `before`, at most that pool's units in h and nothing when it comes after).
  for (int a = 0; a < pools; ++a) {
    const TPoolModel& pool = m.Pools[a];
    const int n = int(pool.Groups.size());
    for (int j = 0; j < n; ++j) {
      const int h = pool.Groups[j];
      const int size = m.Groups[h].Size;
      std::vector<int> before;
      for (int b = 0; b < pools; ++b) {
        if (b == a || m.Pools[b].Rule == pool.Rule) continue;
        const auto at = std::find(m.Pools[b].Groups.begin(), m.Pools[b].Groups.end(), h);
        if (at == m.Pools[b].Groups.end()) continue;
        const std::size_t k = std::size_t(at - m.Pools[b].Groups.begin());
        const int t = glp_add_cols(lp, 1);
        // This column stays continuous and has no objective value, so it is passed over when the
        // line savings are added up.
        glp_set_col_bnds(lp, t, GLP_DB, 0, size);
        before.push_back(t);
        const int units = glp_add_rows(lp, 1);  // t <= b's units in h
        glp_set_row_bnds(lp, units, GLP_UP, 0, 0);
        coef(units, t, 1);
        coef(units, poolColumns[b].R[k], -1);
        coef(units, poolColumns[b].B[k], -1);
        const int order = glp_add_rows(lp, 1);  // t <= size when b comes first
        if (b < a) {
          glp_set_row_bnds(lp, order, GLP_UP, 0, 0);
          coef(order, t, 1);
          coef(order, first[b][a], -size);
        } else {
          // Here the stored column says that a comes first, so the sense is reversed: with size 4,
          // first = 1 forces t to 0 and first = 0 allows up to 4.
          glp_set_row_bnds(lp, order, GLP_UP, 0, size);
          coef(order, t, 1);
          coef(order, first[a][b], size);
        }
      }
      for (int i = 0; i < n; ++i) {
        const int g = pool.Groups[i];
        // Only strictly cheaper groups matter; at equal prices either may supply the reward.
        if (!(m.Groups[h].Unit->UnitPrice < m.Groups[g].Unit->UnitPrice)) continue;
        const int row = glp_add_rows(lp, 1);
        glp_set_row_bnds(lp, row, GLP_LO, 0, 0);
        // When y is 1 the terms must cover all of h: for size 3, one unit in a pattern and two
        // rewards suffice. The pool's own buys in h are not counted, so it cannot spend cheap
        // units on buying while rewarding dearer ones. When y is 0 the row holds trivially.
        for (const auto& [c, k] : othersOn[h]) coef(row, c, k);
        coef(row, poolColumns[a].R[j], 1);
        for (int t : before) coef(row, t, 1);
        coef(row, poolColumns[a].Y[i], -size);
      }
    }
  }
  if (regime.Discount) {
    const int z = glp_add_cols(lp, 1);
    double most = regime.Cap >= 0 ? regime.Cap : 1e12;
    if (regime.Amount >= 0) most = std::min(most, regime.Amount);
    glp_set_col_bnds(lp, z, GLP_DB, 0, most);
    glp_set_obj_coef(lp, z, 1);
    // z <= percent of (cart - lines), or z <= cart - lines for a fixed amount.
    const double share = regime.Amount >= 0 ? 1.0 : regime.Percent / 100.0;
    const int row = glp_add_rows(lp, 1);
    // Written as z + share * lines <= share * cart. With a cart of 10000, 10 percent and line
    // savings of 2000, z can reach 800.
    glp_set_row_bnds(lp, row, GLP_UP, 0, share * cartCents);
    coef(row, z, 1);
    // Up to here only line savings and z have objective coefficients, so these give the lines'
    // total. z is left out because its entry in this row already exists.
    for (int c = 1; c <= glp_get_num_cols(lp); ++c) {
      const double v = glp_get_obj_coef(lp, c);
      if (c != z && v != 0) coef(row, c, share * v);
    }
  }
  if (aboveCents >= 0) {
    const int row = glp_add_rows(lp, 1);
    glp_set_row_bnds(lp, row, GLP_LO, aboveCents + 0.5, 0);
    // Runs after z was added, so the bill discount counts towards the required saving.
    for (int c = 1; c <= glp_get_num_cols(lp); ++c) {
      if (const double v = glp_get_obj_coef(lp, c); v != 0) coef(row, c, v);
    }
  }
  glp_load_matrix(lp, int(ia.size()) - 1, ia.data(), ja.data(), ar.data());

  glp_iocp parm;
  glp_init_iocp(&parm);
  // With the presolver on, glp_intopt solves the relaxation itself; otherwise an optimal basis
  // from the simplex method would be needed first.
  parm.presolve = GLP_ON;
  parm.msg_lev = GLP_MSG_OFF;
  parm.tm_lim = timeLimitMilliseconds;
  parm.mir_cuts = GLP_ON;
  parm.gmi_cuts = GLP_ON;
  parm.cov_cuts = GLP_ON;
  const int rc = glp_intopt(lp, &parm);
  TSolution s;
  const int status = glp_mip_status(lp);
  // At the time limit the best allocation found so far is still used. A program the presolver
  // finds infeasible returns GLP_ENOPFS, skips this block and keeps the defaults.
  if (rc == 0 || rc == GLP_ETMLIM) {
    s.Feasible = status == GLP_OPT || status == GLP_FEAS;
    // Out of time with nothing found proves nothing; a search that ran out of nodes proves there
    // is no allocation.
    s.Proven = status == GLP_OPT || (rc == 0 && status == GLP_NOFEAS);
    for (int c = 1; c <= glp_get_num_cols(lp); ++c) {
      // Leaves out the continuous columns, and with them the bill discount, which the caller
      // recomputes.
      if (glp_get_col_kind(lp, c) != GLP_CV) s.Lines += glp_get_obj_coef(lp, c) * glp_mip_col_val(lp, c);
    }
  }
  glp_delete_prob(lp);
  return s;
}

}  // namespace

TIntegerOptimum IntegerProgramOptimum(const std::vector<TPromotion>& rules,
                                      const std::vector<TPromotionCartUnit>& units,
                                      const std::function<Currency(Currency)>& orderDiscount, int timeLimitMilliseconds,
                                      std::optional<Currency> above) {
  const TModelBuilder model(rules, units);
  Currency cart;
  for (const auto& u : units) cart += u.UnitPrice;
  const double cartCents = Cents(cart);

  std::vector<const TPromotion*> tiers;
  for (const TPromotion& r : rules) if (r.Kind == TPromotionKind::pkOrderFixedOff) tiers.push_back(&r);
  // Neighbouring tiers bound each other's ranges, so they must be in ascending order of threshold.
  std::sort(tiers.begin(), tiers.end(), [](auto a, auto b) { return a->MinOrderAmount < b->MinOrderAmount; });

  std::vector<TRegime> regimes;
  const double firstThreshold = tiers.empty() ? 1e15 : Cents(tiers.front()->MinOrderAmount);
  // Ranges end one cent below the next threshold. A cart of 10000 with tiers at 3000 and 6000
  // gives 0 to 2999, 3000 to 5999 and 6000 to 10000. Without tiers the large placeholder leaves
  // one range up to the cart total.
  regimes.push_back({0, std::min(cartCents, firstThreshold - 1)});
  for (std::size_t t = 0; t < tiers.size(); ++t) {
    TRegime r;
    r.Low = Cents(tiers[t]->MinOrderAmount);
    r.High = t + 1 < tiers.size() ? Cents(tiers[t + 1]->MinOrderAmount) - 1 : cartCents;
    r.Discount = true;
    if (tiers[t]->DiscountPercent != Currency()) {
      r.Percent = tiers[t]->DiscountPercent.ToDouble();
      if (tiers[t]->MaxDiscountAmount > Currency()) r.Cap = Cents(tiers[t]->MaxDiscountAmount);
    } else {
      r.Amount = Cents(tiers[t]->DiscountAmount);
    }
    regimes.push_back(r);
  }

  TIntegerOptimum best;
  // Counts the enumerated patterns only, not the columns added for pools.
  best.Columns = int(model.Patterns.size());
  // The known saving is the floor, and it is returned when no range offers more.
  if (above) best.Saving = *above;
  for (const TRegime& regime : regimes) {
    // A last tier whose threshold exceeds the cart total has an empty range.
    if (regime.Low > regime.High) continue;
    const TSolution s = SolveRegime(model, cartCents, regime, timeLimitMilliseconds, above ? Cents(*above) : -1.0);
    // One range cut short is enough to leave the overall optimum unproven.
    best.Proven = best.Proven && s.Proven;
    if (!s.Feasible) continue;
    // GLPK returns floating-point sums, so 1249.9999998 must round to 1250 cents rather than be
    // truncated to 1249.
    const Currency lines = Currency::FromRaw(std::int64_t(s.Lines + (s.Lines >= 0 ? 0.5 : -0.5)) * 100);
    Currency saving = lines;
    // The caller's function replaces the program's own estimate of the bill discount; without one,
    // only line savings count.
    if (orderDiscount) saving += orderDiscount(std::max(Currency(), cart - lines));
    best.Saving = std::max(best.Saving, saving);
  }
  return best;
}
