#include "Promotion.Solver.Program.h"

#include <AsciiText.h>

#include <glpk.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <limits>
#include <numeric>
#include <string>

namespace {

// GLPK ends the process on an internal error unless a hook jumps out of it; the solver then goes
// on without the program. Only GLPK's own C frames and the calls handed to Guarded, which hold
// nothing to destroy, lie between the jump and its target.
thread_local std::jmp_buf* GlpkFailure = nullptr;

void OnGlpkError(void*) { std::longjmp(*GlpkFailure, 1); }

double Cents(Currency amount) { return double(amount.Raw()) / 100.0; }

int Whole(double value) { return int(std::lround(value)); }

// A bound of at least `raw` (as Currency::Raw) on savings in cents: savings are whole hundredths
// of a cent, so the bound goes half a step lower, for rounding.
double CentsFrom(std::int64_t raw) { return double(raw) / 100.0 - 0.005; }

// What is left of `milliseconds` counted from `started`.
int MillisecondsLeft(std::chrono::steady_clock::time_point started, int milliseconds) {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  return milliseconds - int(spent.count());
}

// The greatest whole number of `step` at or below `raw`.
std::int64_t DownToStep(std::int64_t raw, std::int64_t step) {
  const std::int64_t over = raw % step;
  return raw - (over < 0 ? over + step : over);
}

// What an application of a rule of this priority adds to an allocation's rank (see TProgramBest).
std::int64_t RankOfApplication(int priority, std::int64_t priorityWeight) { return priority * priorityWeight - 1; }

// Up to this many units, pools whose units all cost the same go before the others (see
// TAllocationProgram::SingleLevel). On the benchmark's 400-unit carts, GLPK's plans within its
// share came out worse so on one (by 0.4 %) and better on none; on its 100-unit ones, better on
// one (by 4 %) and worse on none.
constexpr int SingleLevelFirstUpToUnits = 120;

// The most sets a mix's split weighs for one allocation (see TMixSplit): a few milliseconds.
constexpr std::size_t MostSplitSets = 100'000;

// How far, in cents, a mix's sets in a solution may save above its split and still be taken for
// it: GLPK's tolerance on the rows that tie the sets to the units.
constexpr double SplitTolerance = 1e-6;

// Holds a question's stop where the mixes' splits find it while the question is asked.
class TAsking {
public:
  TAsking(const std::function<bool()>*& at, const std::function<bool()>& stop) : At(at) { At = &stop; }
  ~TAsking() { At = nullptr; }
  TAsking(const TAsking&) = delete;
  TAsking& operator=(const TAsking&) = delete;

private:
  const std::function<bool()>*& At;
};

}  // namespace

std::int64_t RelaxedRawBound(double cents, std::int64_t step) {
  const double raw = cents * 100.0;
  return DownToStep(std::int64_t(std::floor(raw + 1.0 + 1e-7 * std::abs(raw))), step);
}

TAllocationProgram::TAllocationProgram(const TPromotionSolverState& state, const std::vector<const TRecipe*>& recipes,
                                       bool mixesByUnits)
    : S(state), FRecipeList(recipes), FRecipes(recipes.size()), FProblem(glp_create_prob()) {
  FSingleLevelFirst = std::accumulate(S.Remaining.begin(), S.Remaining.end(), 0) <= SingleLevelFirstUpToUnits;
  glp_term_out(GLP_OFF);
  glp_set_obj_dir(FProblem, GLP_MAX);
  const std::size_t groups = S.Groups.size();
  // Rows per group: what everything takes of it, and what the recipes take of it.
  std::vector<int> capacity(groups);
  for (std::size_t g = 0; g < groups; ++g) capacity[g] = AddRow(GLP_UP, 0, S.Remaining[g]);
  FLinesRow = AddRow(GLP_FR, 0, 0);
  FUseRow.resize(groups);
  FUseColumn.resize(groups);
  for (std::size_t g = 0; g < groups; ++g) {
    FUseRow[g] = AddRow(GLP_FX, 0, 0);
    FUseColumn[g] = AddColumn(GLP_CV, 0, S.Remaining[g], 0);
    Set(FUseRow[g], FUseColumn[g], -1);
  }
  // The mixes' columns first: the recipes' follow each other.
  for (const TRecipe* recipe : recipes) {
    if (mixesByUnits && AggregatesMix(S.Rules[std::size_t(recipe->RuleIndex)])) MixOf(recipe->RuleIndex, capacity);
  }
  FFirstRecipe = glp_get_num_cols(FProblem) + 1;
  for (const TRecipe* recipe : recipes) {
    int most = std::numeric_limits<int>::max();
    for (const auto& [g, count] : recipe->Takes) most = std::min(most, S.Remaining[std::size_t(g)] / count);
    const int column = AddSaving(most, recipe->Discount);
    if (Aggregated(recipe->RuleIndex)) {
      // A set of the mix: any fraction of it, its units those of the mix's whole columns.
      TMixColumns& mix = MixOf(recipe->RuleIndex, capacity);
      glp_set_col_kind(FProblem, column, GLP_CV);
      mix.Sets.emplace_back(column, Cents(recipe->Discount));
      Set(mix.Count, column, -1);
      for (const auto& [g, count] : recipe->Takes) {
        // A group with no units left has no column: the recipe's is held at zero then.
        const auto units = std::find_if(mix.Units.begin(), mix.Units.end(), [g = g](const TMixUnits& u) { return u.Group == g; });
        if (units != mix.Units.end()) Set(units->Link, column, -count);
      }
      continue;
    }
    FPriorities.emplace_back(column, S.Rules[std::size_t(recipe->RuleIndex)].Priority);
    for (const auto& [g, count] : recipe->Takes) {
      Set(capacity[std::size_t(g)], column, count);
      Set(FUseRow[std::size_t(g)], column, count);
    }
  }
  FPoolColumns.resize(S.Pools.size());
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    AddPool(p);
    const TPoolColumns& pool = FPoolColumns[p];
    for (std::size_t i = 0; i < pool.Rewards.size(); ++i) {
      const std::size_t g = std::size_t(S.Pools[p].Groups[i]);
      Set(capacity[g], pool.Rewards[i], 1);
      Set(capacity[g], pool.Buys[i], 1);
    }
  }
  OrderPools();
  for (std::size_t p = 0; p < S.Pools.size(); ++p) KeepRewardsCheapest(p);
  FRows.insert(FRows.begin(), 0);
  FColumns.insert(FColumns.begin(), 0);
  FValues.insert(FValues.begin(), 0.0);
  glp_load_matrix(FProblem, int(FValues.size()) - 1, FRows.data(), FColumns.data(), FValues.data());
  FRows = {};
  FColumns = {};
  FValues = {};
}

TAllocationProgram::~TAllocationProgram() {
  if (FProblem) glp_delete_prob(FProblem);
}

bool TAllocationProgram::AggregatesMix(const TPromotion& rule) {
  // A set at a bundle price or a fixed amount off saves what its units' prices make of it too.
  // Above a hundred percent a set saves its units' price, which is no percentage of it.
  return rule.Kind == TPromotionKind::pkMixAndMatch && rule.MixMatchQty > 0 && rule.DiscountPercent <= Currency(100);
}

std::size_t TAllocationProgram::MixKinds(const TPromotionSolverState& state, const TPromotion& rule) {
  return KindsOf(state, rule).Prices.size();
}

TAllocationProgram::TMixKinds TAllocationProgram::KindsOf(const TPromotionSolverState& state, const TPromotion& rule) {
  // Where a set holds one unit of an item only, each group is a kind of its own, and the groups
  // of one item code share its number; otherwise the groups of one price are one kind.
  TMixKinds kinds;
  std::vector<const std::string*> itemCodes;
  for (std::size_t g = 0; g < state.Groups.size(); ++g) {
    if (state.Remaining[g] == 0 || !IsUnitEligible(state.Groups[g].Units.front(), rule)) continue;
    const Currency price = state.Groups[g].Price();
    kinds.Groups.push_back(int(g));
    if (!rule.MNMAllowsSameItem) {
      const std::string& code = state.Groups[g].Units.front().ItemCode;
      auto item = std::find_if(itemCodes.begin(), itemCodes.end(), [&](const std::string* c) { return SameTextAscii(*c, code); });
      if (item == itemCodes.end()) item = itemCodes.insert(itemCodes.end(), &code);
      kinds.Items.push_back(int(item - itemCodes.begin()));
      kinds.KindOf.push_back(int(kinds.Prices.size()));
      kinds.Prices.push_back(price);
      continue;
    }
    auto at = std::find(kinds.Prices.begin(), kinds.Prices.end(), price);
    if (at == kinds.Prices.end()) at = kinds.Prices.insert(kinds.Prices.end(), price);
    kinds.KindOf.push_back(int(at - kinds.Prices.begin()));
  }
  return kinds;
}

TAllocationProgram::TMixColumns& TAllocationProgram::MixOf(int ruleIndex, const std::vector<int>& capacity) {
  for (TMixColumns& mix : FMixes) {
    if (mix.RuleIndex == ruleIndex) return mix;
  }
  const TPromotion& rule = S.Rules[std::size_t(ruleIndex)];
  TMixKinds kinds = KindsOf(S, rule);
  TMixColumns& mix = FMixes.emplace_back();
  mix.RuleIndex = ruleIndex;
  int units = 0;
  for (const int g : kinds.Groups) units += S.Remaining[std::size_t(g)];
  mix.Applications = AddColumn(GLP_IV, 0, units / rule.MixMatchQty, 0);
  FPriorities.emplace_back(mix.Applications, rule.Priority);
  mix.Count = AddRow(GLP_FX, 0, 0);
  Set(mix.Count, mix.Applications, 1);
  for (std::size_t i = 0; i < kinds.Groups.size(); ++i) {
    const std::size_t g = std::size_t(kinds.Groups[i]);
    TMixUnits& columns = mix.Units.emplace_back();
    columns.Group = int(g);
    columns.Column = AddColumn(GLP_IV, 0, S.Remaining[g], 0);
    columns.Link = AddRow(GLP_FX, 0, 0);
    Set(columns.Link, columns.Column, 1);
    Set(capacity[g], columns.Column, 1);
    Set(FUseRow[g], columns.Column, 1);
    columns.Price = kinds.KindOf[i];
  }
  mix.Prices = std::move(kinds.Prices);
  mix.Split = std::make_shared<TMixSplit>(
      mix.Prices, rule.MixMatchQty, [rule = &rule](Currency total) { return TPromotionSolverState::SetDiscountFor(*rule, total); },
      std::move(kinds.Items));
  return mix;
}

bool TAllocationProgram::Aggregated(int ruleIndex) const {
  return std::any_of(FMixes.begin(), FMixes.end(), [&](const TMixColumns& mix) { return mix.RuleIndex == ruleIndex; });
}

std::vector<int> TAllocationProgram::MixCounts(const TMixColumns& mix) const {
  std::vector<int> counts(mix.Prices.size(), 0);
  for (const TMixUnits& units : mix.Units) counts[std::size_t(units.Price)] += Whole(glp_mip_col_val(FProblem, units.Column));
  return counts;
}

std::optional<TMixSplit::TSplit> TAllocationProgram::BestSplit(const TMixColumns& mix) const {
  static const std::function<bool()> never = [] { return false; };
  return mix.Split->Best(MixCounts(mix), MostSplitSets, FStop ? *FStop : never);
}

TMixSplit::TSplit TAllocationProgram::SplitOf(const TMixColumns& mix) const {
  if (std::optional<TMixSplit::TSplit> best = BestSplit(mix)) return std::move(*best);
  // Too many splits to weigh: sets in the order of the prices.
  const TPromotion& rule = S.Rules[std::size_t(mix.RuleIndex)];
  const std::vector<int> counts = MixCounts(mix);
  TMixSplit::TSplit split;
  std::vector<int> set(counts.size(), 0);
  Currency total;
  int inSet = 0;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    for (int n = counts[k]; n > 0; --n) {
      ++set[k];
      total += mix.Prices[k];
      if (++inSet < rule.MixMatchQty) continue;
      split.Saves += TPromotionSolverState::SetDiscountFor(rule, total);
      split.Sets.push_back(set);
      std::fill(set.begin(), set.end(), 0);
      total = Currency();
      inSet = 0;
    }
  }
  return split;
}

double TAllocationProgram::SetsCents(const TMixColumns& mix) const {
  double cents = 0;
  for (const auto& [column, saves] : mix.Sets) cents += saves * glp_mip_col_val(FProblem, column);
  return cents;
}

bool TAllocationProgram::MixesSplitExactly() const {
  return std::all_of(FMixes.begin(), FMixes.end(), [&](const TMixColumns& mix) {
    return SetsCents(mix) <= Cents(SplitRecipes(mix).Saves) + SplitTolerance;
  });
}

TAllocationProgram::TMixRecipes TAllocationProgram::SplitRecipes(const TMixColumns& mix) const {
  const TMixSplit::TSplit split = SplitOf(mix);
  // The units of each price, by group.
  std::vector<std::vector<std::pair<int, int>>> byPrice(mix.Prices.size());
  for (const TMixUnits& units : mix.Units) {
    const int count = Whole(glp_mip_col_val(FProblem, units.Column));
    if (count > 0) byPrice[std::size_t(units.Price)].emplace_back(units.Group, count);
  }
  TMixRecipes recipes;
  std::vector<int> used(S.Groups.size(), 0);
  for (const std::vector<int>& set : split.Sets) {
    std::fill(used.begin(), used.end(), 0);
    for (std::size_t k = 0; k < set.size(); ++k) {
      for (int n = set[k]; n > 0; --n) {
        auto& [group, left] = byPrice[k].front();
        ++used[std::size_t(group)];
        if (--left == 0) byPrice[k].erase(byPrice[k].begin());
      }
    }
    // A set that is none of the recipes given (it saves nothing, or another rule's recipe of the
    // same units was kept instead) is left out.
    for (std::size_t i = 0; i < FRecipes; ++i) {
      const TRecipe& recipe = *FRecipeList[i];
      if (recipe.RuleIndex == mix.RuleIndex && std::equal(used.begin(), used.end(), recipe.Used.begin(), recipe.Used.end())) {
        recipes.Recipes.push_back(i);
        recipes.Saves += recipe.Discount;
        break;
      }
    }
  }
  return recipes;
}

void TAllocationProgram::AddPool(std::size_t p) {
  const TSharedPool& pool = S.Pools[p];
  const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
  int available = 0;
  bool saves = false;
  for (int g : pool.Groups) {
    available += S.Remaining[std::size_t(g)];
    saves = saves || (S.Remaining[std::size_t(g)] > 0 &&
                      TPromotionSolverState::RewardDiscountFor(rule, S.Groups[std::size_t(g)].Price()) > Currency());
  }
  const int most = available / (pool.BuyQty + pool.RewardQty);
  if (most <= 0 || !saves || (p < S.PoolUsed.size() && S.PoolUsed[p] != 0)) return;
  TPoolColumns& columns = FPoolColumns[p];
  columns.Applications = AddColumn(GLP_IV, 0, most, 0);
  FPriorities.emplace_back(columns.Applications, rule.Priority);
  const int rewardRow = AddRow(GLP_FX, 0, 0);
  const int buyRow = AddRow(GLP_FX, 0, 0);
  Set(rewardRow, columns.Applications, -pool.RewardQty);
  Set(buyRow, columns.Applications, -pool.BuyQty);
  for (int g : pool.Groups) {
    const int size = S.Remaining[std::size_t(g)];
    columns.Rewards.push_back(AddSaving(size, TPromotionSolverState::RewardDiscountFor(rule, S.Groups[std::size_t(g)].Price())));
    columns.Buys.push_back(AddColumn(GLP_IV, 0, size, 0));
    Set(rewardRow, columns.Rewards.back(), 1);
    Set(buyRow, columns.Buys.back(), 1);
  }
}

int TAllocationProgram::AddSaving(int most, Currency discount) {
  const double cents = Cents(discount);
  const int column = AddColumn(GLP_IV, 0, most, cents);
  FLineCents.emplace_back(column, cents);
  Set(FLinesRow, column, cents);
  if (most > 0) FSavingsStep = std::gcd(FSavingsStep, discount.Raw());
  return column;
}

std::int64_t TAllocationProgram::OnStepFrom(std::int64_t raw) const { return -DownToStep(-raw, SavingsStep()); }

bool TAllocationProgram::SingleLevel(std::size_t p) const {
  const TSharedPool& pool = S.Pools[p];
  return FSingleLevelFirst && !pool.Groups.empty() && !(PriceAt(pool, 0) < PriceAt(pool, pool.Groups.size() - 1));
}

void TAllocationProgram::OrderPools() {
  const std::size_t pools = S.Pools.size();
  FFirst.assign(pools, std::vector<int>(pools, 0));
  const auto shareGroups = [&](std::size_t a, std::size_t b) {
    for (int g : S.Pools[a].Groups) {
      const auto& others = S.Pools[b].Groups;
      if (std::find(others.begin(), others.end(), g) != others.end()) return true;
    }
    return false;
  };
  // Pools of one rule never share a group; pools of different rules that do apply in some order,
  // but for pools of one level, which go first.
  for (std::size_t a = 0; a < pools; ++a) {
    for (std::size_t b = a + 1; b < pools; ++b) {
      if (!FPoolColumns[a].Applications || !FPoolColumns[b].Applications) continue;
      if (S.Pools[a].RuleIndex == S.Pools[b].RuleIndex || !shareGroups(a, b)) continue;
      if (SingleLevel(a) || SingleLevel(b)) continue;
      FFirst[a][b] = AddColumn(GLP_BV, 0, 1, 0);
    }
  }
  for (std::size_t a = 0; a < pools; ++a) {
    for (std::size_t b = a + 1; b < pools; ++b) {
      for (std::size_t c = b + 1; c < pools; ++c) {
        if (!FFirst[a][b] || !FFirst[b][c] || !FFirst[a][c]) continue;
        const int row = AddRow(GLP_DB, 0, 1);  // a before b before c means a before c
        Set(row, FFirst[a][b], 1);
        Set(row, FFirst[b][c], 1);
        Set(row, FFirst[a][c], -1);
      }
    }
  }
}

void TAllocationProgram::KeepRewardsCheapest(std::size_t a) {
  const TPoolColumns& columns = FPoolColumns[a];
  if (!columns.Applications) return;
  const TSharedPool& pool = S.Pools[a];
  const std::size_t n = pool.Groups.size();
  // Rewarded[i]: the pool rewards a unit at position i or dearer (the groups go by price).
  std::vector<int> rewarded(n);
  for (std::size_t i = 0; i < n; ++i) {
    rewarded[i] = AddColumn(GLP_BV, 0, 1, 0);
    const int link = AddRow(GLP_UP, 0, 0);
    Set(link, columns.Rewards[i], 1);
    Set(link, rewarded[i], -std::max(1, S.Remaining[std::size_t(pool.Groups[i])]));
    if (i > 0) {
      const int chain = AddRow(GLP_LO, 0, 0);
      Set(chain, rewarded[i - 1], 1);
      Set(chain, rewarded[i], -1);
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t dearer = j + 1;
    while (dearer < n && !(PriceAt(pool, j) < PriceAt(pool, dearer))) ++dearer;
    if (dearer == n) break;
    const int h = pool.Groups[j];
    const int size = S.Remaining[std::size_t(h)];
    if (size == 0) continue;
    // With a reward on a dearer unit, every unit of h is taken before or rewarded here.
    const int row = AddRow(GLP_LO, 0, 0);
    Set(row, FUseColumn[std::size_t(h)], 1);
    Set(row, columns.Rewards[j], 1);
    Set(row, rewarded[dearer], -size);
    for (std::size_t b = 0; b < S.Pools.size(); ++b) {
      const bool singleLevel = b != a && SingleLevel(b) && FPoolColumns[b].Applications;
      const int first = b < a ? FFirst[b][a] : b > a ? FFirst[a][b] : 0;
      if (!singleLevel && !first) continue;
      const auto& others = S.Pools[b].Groups;
      const std::size_t k = std::size_t(std::find(others.begin(), others.end(), h) - others.begin());
      if (k == others.size()) continue;
      if (singleLevel) {
        // Taken by a pool of one level, which applies before a.
        Set(row, FPoolColumns[b].Rewards[k], 1);
        Set(row, FPoolColumns[b].Buys[k], 1);
        continue;
      }
      // Taken by pool b before a: at most what b takes of h, and nothing when b comes after.
      const int before = AddColumn(GLP_CV, 0, size, 0);
      Set(row, before, 1);
      const int taken = AddRow(GLP_UP, 0, 0);
      Set(taken, before, 1);
      Set(taken, FPoolColumns[b].Rewards[k], -1);
      Set(taken, FPoolColumns[b].Buys[k], -1);
      const int order = b < a ? AddRow(GLP_UP, 0, 0) : AddRow(GLP_UP, 0, size);
      Set(order, before, 1);
      Set(order, first, b < a ? -size : size);
    }
  }
}

bool TAllocationProgram::HoldPool(const TPoolBox& box) {
  if (!FProblem) return false;
  const TPoolColumns& columns = FPoolColumns[std::size_t(box.Pool)];
  if (!columns.Applications) return false;
  const auto hold = [&](int column, int least, int most) {
    const double low = std::max(double(least), glp_get_col_lb(FProblem, column));
    const double high = std::max(low, std::min(double(most), glp_get_col_ub(FProblem, column)));
    glp_set_col_bnds(FProblem, column, high > low ? GLP_DB : GLP_FX, low, high);
  };
  hold(columns.Applications, box.LeastApplications, box.MostApplications);
  const TSharedPool& pool = S.Pools[std::size_t(box.Pool)];
  for (std::size_t i = 0; i < pool.Groups.size(); ++i) {
    const std::size_t g = std::size_t(pool.Groups[i]);
    hold(columns.Rewards[i], box.LeastRewards[g], box.MostRewards[g]);
    // Its units there: rewards and buys.
    const int row = AddRow(GLP_DB, box.LeastUsed[g], std::max(box.LeastUsed[g], box.MostUsed[g]));
    const int index[] = {0, columns.Rewards[i], columns.Buys[i]};  // GLPK's arrays start at 1
    const double value[] = {0.0, 1.0, 1.0};
    glp_set_mat_row(FProblem, row, 2, index, value);
  }
  return true;
}

bool TAllocationProgram::HoldAnyOf(const std::vector<std::size_t>& recipes) {
  if (!FProblem) return false;
  std::vector<int> index{0};  // GLPK's arrays start at 1
  for (const std::size_t recipe : recipes) {
    const int column = FFirstRecipe + int(recipe);
    if (glp_get_col_ub(FProblem, column) >= 1) index.push_back(column);
  }
  if (index.size() == 1) return false;
  const std::vector<double> value(index.size(), 1.0);
  glp_set_mat_row(FProblem, AddRow(GLP_LO, 1, 0), int(index.size()) - 1, index.data(), value.data());
  return true;
}

void TAllocationProgram::UseCuts(bool cuts, bool gomory) {
  if (cuts && !FCuts && FProblem) {
    for (std::size_t p = 0; p < S.Pools.size(); ++p) KeepBuysAboveRewards(p);
  }
  FCuts = cuts;
  FGomory = cuts && gomory;
}

void TAllocationProgram::KeepBuysAboveRewards(std::size_t p) {
  const TPoolColumns& columns = FPoolColumns[p];
  if (!columns.Applications) return;
  const TSharedPool& pool = S.Pools[p];
  const std::size_t n = pool.Groups.size();
  // A pool rewards the cheapest of its own units too: no buy below a price level while a reward
  // lies above it. With the applications' rewards and buys at most R and B each, B times the
  // rewards above plus R times the buys below stay within B·R per application, whichever side is
  // empty: the hull of that rule for the level, which the rewarded levels' binaries are not.
  std::vector<int> index;
  std::vector<double> value;
  for (std::size_t k = 0; k + 1 < n; ++k) {
    if (!(PriceAt(pool, k) < PriceAt(pool, k + 1))) continue;
    index.assign(1, 0);  // GLPK's arrays start at 1
    value.assign(1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
      index.push_back(i > k ? columns.Rewards[i] : columns.Buys[i]);
      value.push_back(i > k ? pool.BuyQty : pool.RewardQty);
    }
    index.push_back(columns.Applications);
    value.push_back(-double(pool.BuyQty) * double(pool.RewardQty));
    glp_set_mat_row(FProblem, AddRow(GLP_UP, 0, 0), int(index.size()) - 1, index.data(), value.data());
  }
}

Currency TAllocationProgram::PriceAt(const TSharedPool& pool, std::size_t i) const {
  return S.Groups[std::size_t(pool.Groups[i])].Price();
}

std::optional<TProgramBest> TAllocationProgram::Solve(std::optional<Currency> mostLines, int milliseconds,
                                                      const std::function<bool()>& stop) {
  const TAsking asking(FStop, stop);
  if (!FProblem) return std::nullopt;
  if (mostLines) glp_set_row_bnds(FProblem, FLinesRow, GLP_UP, 0, Cents(*mostLines));
  else glp_set_row_bnds(FProblem, FLinesRow, GLP_FR, 0, 0);
  const TOutcome outcome = Optimize(milliseconds, stop);
  if (outcome != TOutcome::Found && outcome != TOutcome::Optimal) return std::nullopt;
  std::optional<TProgramAllocation> allocation = Allocation();
  if (!allocation) return std::nullopt;
  const std::int64_t lines = SavingsOfSolution();
  // Within GLPK's tolerance on the row an allocation may save a little more than the bar: it
  // proves nothing of the allocations under it.
  const bool proved = outcome == TOutcome::Optimal && (!mostLines || lines <= mostLines->Raw());
  return TProgramBest{std::move(allocation), proved ? TProgramBest::TProof::Lines : TProgramBest::TProof::None, lines, 0};
}

std::optional<TProgramBest> TAllocationProgram::SolveBest(std::int64_t priorityWeight, int milliseconds,
                                                          const std::function<bool()>& stop, const TProgramBest* inHand,
                                                          int rankMilliseconds) {
  const TAsking asking(FStop, stop);
  if (!FProblem) return std::nullopt;
  std::optional<TProgramBest> best = RankFirst(priorityWeight, milliseconds, stop, inHand, rankMilliseconds);
  if (FProblem) {
    SetObjective(false, priorityWeight);
    glp_set_row_bnds(FProblem, FLinesRow, GLP_FR, 0, 0);
    BoundRank(priorityWeight, std::nullopt);
  }
  return best;
}

std::optional<TProgramBest> TAllocationProgram::RankFirst(std::int64_t priorityWeight, int milliseconds,
                                                          const std::function<bool()>& stop, const TProgramBest* inHand,
                                                          int rankMilliseconds) {
  // GLPK's tolerance on a row is larger than a hundredth of a cent on a large cart, so what it
  // finds at the bar may save no more than the plan in hand: each allocation is judged by what it
  // saves. The bar is the next whole savings step above the plan in hand: on a 40-unit cart whose
  // plan in hand was the best, GLPK's presolver showed in a millisecond that nothing reaches it,
  // where a bar a hundredth of a cent above the plan kept GLPK busy for more than two seconds.
  const auto started = std::chrono::steady_clock::now();
  if (inHand) glp_set_row_bnds(FProblem, FLinesRow, GLP_LO, CentsFrom(OnStepFrom(inHand->LinesRaw + 1)), 0);
  else glp_set_row_bnds(FProblem, FLinesRow, GLP_FR, 0, 0);
  TOutcome bySavings = Optimize(milliseconds, stop);
  const bool aboveInHand = bySavings == TOutcome::Found || bySavings == TOutcome::Optimal;
  if (inHand && aboveInHand && SavingsOfSolution() <= inHand->LinesRaw) {
    bySavings = bySavings == TOutcome::Optimal ? TOutcome::Infeasible : TOutcome::None;
  }
  std::optional<TProgramBest> best;
  if (inHand && bySavings == TOutcome::Infeasible) {
    // None saves more than the plan in hand: then whether any that saves as much ranks higher.
    best = TProgramBest{std::nullopt, TProgramBest::TProof::Lines, inHand->LinesRaw, 0};
    BoundRank(priorityWeight, inHand->Rank + 1);
  } else {
    if (bySavings != TOutcome::Found && bySavings != TOutcome::Optimal) return std::nullopt;
    std::optional<TProgramAllocation> allocation = Allocation();
    if (!allocation) return std::nullopt;
    best = TProgramBest{std::move(allocation), TProgramBest::TProof::None, SavingsOfSolution(), 0};
    if (bySavings != TOutcome::Optimal) return best;
    best->Proof = TProgramBest::TProof::Lines;
  }
  glp_set_row_bnds(FProblem, FLinesRow, GLP_LO, CentsFrom(best->LinesRaw), 0);
  SetObjective(true, priorityWeight);
  const TOutcome byRank =
      Optimize(std::min(rankMilliseconds, MillisecondsLeft(started, milliseconds)), stop, std::nullopt, FRankByPseudocosts);
  if (byRank == TOutcome::Infeasible && !best->Allocation) {
    best->Proof = TProgramBest::TProof::Whole;
    best->Rank = inHand->Rank;
  }
  // Found and not optimal, it ranks higher than the plan in hand but maybe not than the allocation
  // the savings gave.
  const bool better = byRank == TOutcome::Optimal || (byRank == TOutcome::Found && !best->Allocation);
  if (better && SavingsOfSolution() >= best->LinesRaw) {
    if (std::optional<TProgramAllocation> allocation = Allocation()) {
      best->Allocation = std::move(allocation);
      if (byRank == TOutcome::Optimal) {
        best->Proof = TProgramBest::TProof::Whole;
        best->Rank = std::llround(glp_mip_obj_val(FProblem));
      }
    }
  }
  return best;
}

std::int64_t TAllocationProgram::SavingsOfSolution() const {
  // The mixes' sets as their splits' recipes.
  double cents = glp_mip_row_val(FProblem, FLinesRow);
  for (const TMixColumns& mix : FMixes) cents += Cents(SplitRecipes(mix).Saves) - SetsCents(mix);
  return std::llround(cents * 100);
}

void TAllocationProgram::BoundRank(std::int64_t priorityWeight, std::optional<std::int64_t> least) {
  if (!least) {
    if (FRankRow) glp_set_row_bnds(FProblem, FRankRow, GLP_FR, 0, 0);
    return;
  }
  if (!FRankRow) FRankRow = glp_add_rows(FProblem, 1);
  std::vector<int> index(1, 0);  // GLPK's arrays start at 1
  std::vector<double> value(1, 0.0);
  for (const auto& [column, priority] : FPriorities) {
    index.push_back(column);
    value.push_back(double(RankOfApplication(priority, priorityWeight)));
  }
  glp_set_mat_row(FProblem, FRankRow, int(index.size()) - 1, index.data(), value.data());
  // Ranks are whole numbers: half a step lower, for rounding.
  glp_set_row_bnds(FProblem, FRankRow, GLP_LO, double(*least) - 0.5, 0);
}

TProgramReach TAllocationProgram::Reach(std::int64_t priorityWeight, std::int64_t linesFromRaw, std::int64_t rank,
                                        int milliseconds, const std::function<bool()>& stop,
                                        std::optional<std::int64_t> linesToRaw) {
  const TAsking asking(FStop, stop);
  TProgramReach reach;
  if (!FProblem) return reach;
  const auto started = std::chrono::steady_clock::now();
  const double linesFrom = CentsFrom(OnStepFrom(linesFromRaw));
  if (linesToRaw) {
    // Half a step higher, for rounding, as the bound below is half a step lower.
    const double linesTo = double(DownToStep(*linesToRaw, SavingsStep())) / 100.0 + 0.005;
    if (linesTo < linesFrom) {
      reach.Proof = TProgramReach::TProof::NoneSaves;
      return reach;
    }
    glp_set_row_bnds(FProblem, FLinesRow, GLP_DB, linesFrom, linesTo);
  } else {
    glp_set_row_bnds(FProblem, FLinesRow, GLP_LO, linesFrom, 0);
  }
  // First any allocation that saves that much, found soonest with the savings as the objective;
  // most of the time it ranks high enough. Otherwise the one that ranks highest among them.
  const TOutcome saving = Optimize(milliseconds, stop, linesFrom);
  if (saving == TOutcome::Infeasible) reach.Proof = TProgramReach::TProof::NoneSaves;
  if (saving == TOutcome::Found || saving == TOutcome::Optimal) {
    reach.Allocation = Allocation();
    if (!reach.Allocation || RankOfSolution(priorityWeight) < rank) {
      reach.Allocation.reset();
      SetObjective(true, priorityWeight);
      const TOutcome ranking = Optimize(MillisecondsLeft(started, milliseconds), stop, double(rank) - 0.5);
      if (ranking == TOutcome::Found || ranking == TOutcome::Optimal) reach.Allocation = Allocation();
      if (ranking == TOutcome::Optimal) {
        reach.Proof = TProgramReach::TProof::Highest;
        reach.Rank = std::llround(glp_mip_obj_val(FProblem));
      }
      if (FProblem) SetObjective(false, priorityWeight);
    }
  }
  if (FProblem) glp_set_row_bnds(FProblem, FLinesRow, GLP_FR, 0, 0);
  return reach;
}

std::int64_t TAllocationProgram::RankOfSolution(std::int64_t priorityWeight) const {
  std::int64_t rank = 0;
  for (const auto& [column, priority] : FPriorities) {
    rank += RankOfApplication(priority, priorityWeight) * Whole(glp_mip_col_val(FProblem, column));
  }
  return rank;
}

bool TAllocationProgram::SolveRelaxed(int milliseconds) {
  if (!FProblem || milliseconds <= 0) return false;
  glp_set_row_bnds(FProblem, FLinesRow, GLP_FR, 0, 0);
  glp_smcp parameters;
  glp_init_smcp(&parameters);
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = milliseconds;
  // Without the presolver, so that every column's status and reduced cost are the final basis'.
  bool solved = false;
  Guarded([&] {
    glp_adv_basis(FProblem, 0);
    solved = glp_simplex(FProblem, &parameters) == 0 && glp_get_status(FProblem) == GLP_OPT;
  });
  return solved;
}

std::optional<std::int64_t> TAllocationProgram::MostLinesRelaxed(int milliseconds) {
  if (!SolveRelaxed(milliseconds)) return std::nullopt;
  return RelaxedRawBound(glp_get_obj_val(FProblem), SavingsStep());
}

std::optional<TProgramRelaxed> TAllocationProgram::Relaxed(int milliseconds) {
  if (!SolveRelaxed(milliseconds)) return std::nullopt;
  // At the optimum of a maximum, a column at its lower bound has a reduced cost of zero or below,
  // one at its upper bound zero or above; what rounding left of the other sign is dropped.
  const auto loss = [&](int column) -> TColumnLoss {
    if (!column) return {};
    const double reduced = glp_get_col_dual(FProblem, column);
    switch (glp_get_col_stat(FProblem, column)) {
      case GLP_NL: return {std::max(0.0, -reduced), Whole(glp_get_col_lb(FProblem, column)), true};
      case GLP_NU: return {std::max(0.0, reduced), Whole(glp_get_col_ub(FProblem, column)), false};
      default: return {};
    }
  };
  TProgramRelaxed relaxed;
  relaxed.Lines = glp_get_obj_val(FProblem);
  relaxed.SavingsStep = SavingsStep();
  for (std::size_t i = 0; i < FRecipes; ++i) relaxed.Recipes.push_back(loss(FFirstRecipe + int(i)));
  relaxed.Pools.resize(FPoolColumns.size());
  for (std::size_t p = 0; p < FPoolColumns.size(); ++p) {
    const TPoolColumns& columns = FPoolColumns[p];
    relaxed.Pools[p].Applications = loss(columns.Applications);
    for (const int column : columns.Rewards) relaxed.Pools[p].Rewards.push_back(loss(column));
    for (const int column : columns.Buys) relaxed.Pools[p].Buys.push_back(loss(column));
  }
  return relaxed;
}

void TAllocationProgram::SetObjective(bool rank, std::int64_t priorityWeight) {
  // A recipe's column both saves and counts as applications: both objectives are cleared before
  // either is set, or going back to the savings would leave the recipes worth nothing.
  for (const auto& [column, cents] : FLineCents) glp_set_obj_coef(FProblem, column, 0.0);
  for (const auto& [column, priority] : FPriorities) glp_set_obj_coef(FProblem, column, 0.0);
  if (!rank) {
    for (const auto& [column, cents] : FLineCents) glp_set_obj_coef(FProblem, column, cents);
    return;
  }
  for (const auto& [column, priority] : FPriorities) {
    glp_set_obj_coef(FProblem, column, double(RankOfApplication(priority, priorityWeight)));
  }
}

TAllocationProgram::TOutcome TAllocationProgram::Optimize(int milliseconds, const std::function<bool()>& stop,
                                                          std::optional<double> enough, bool pseudocosts) {
  const TOutcome outcome = OptimizeOnce(milliseconds, stop, enough, pseudocosts);
  // Where a mix's sets save more than any split of their units, the optimum bounds the
  // allocations but is none of them.
  if (outcome == TOutcome::Optimal && !MixesSplitExactly()) return TOutcome::Found;
  return outcome;
}

TAllocationProgram::TOutcome TAllocationProgram::OptimizeOnce(int milliseconds, const std::function<bool()>& stop,
                                                              std::optional<double> enough, bool pseudocosts) {
  if (!FProblem || milliseconds <= 0) return TOutcome::None;
  struct TAsk {
    const std::function<bool()>& Stop;
    std::optional<double> Enough;
  } ask{stop, enough};
  glp_iocp parameters;
  glp_init_iocp(&parameters);
  parameters.presolve = GLP_ON;
  parameters.msg_lev = GLP_MSG_OFF;
  parameters.tm_lim = milliseconds;
  parameters.gmi_cuts = FGomory ? GLP_ON : GLP_OFF;
  if (pseudocosts) parameters.br_tech = GLP_BR_PCH;
  parameters.cb_info = &ask;
  parameters.cb_func = [](glp_tree* tree, void* info) {
    const TAsk& ask = *static_cast<const TAsk*>(info);
    glp_prob* solved = glp_ios_get_prob(tree);
    const bool found = ask.Enough && glp_mip_status(solved) == GLP_FEAS && glp_mip_obj_val(solved) >= *ask.Enough;
    if (found || ask.Stop()) glp_ios_terminate(tree);
  };
  TOutcome outcome = TOutcome::None;
  Guarded([&] {
    const int result = glp_intopt(FProblem, &parameters);
    const int status = glp_mip_status(FProblem);
    if (result == GLP_ENOPFS || (result == 0 && status == GLP_NOFEAS)) {
      outcome = TOutcome::Infeasible;
      return;
    }
    if ((result != 0 && result != GLP_ETMLIM && result != GLP_ESTOP) || (status != GLP_OPT && status != GLP_FEAS)) return;
    outcome = result == 0 && status == GLP_OPT ? TOutcome::Optimal : TOutcome::Found;
  });
  return outcome;
}

template <typename TCall>
void TAllocationProgram::Guarded(TCall call) {
  std::jmp_buf failure;
  GlpkFailure = &failure;
  glp_error_hook(OnGlpkError, nullptr);
  if (setjmp(failure) != 0) {
    // GLPK's memory, this program's included, is unusable after an error: all of it goes.
    glp_error_hook(nullptr, nullptr);
    GlpkFailure = nullptr;
    FProblem = nullptr;
    glp_free_env();
    return;
  }
  call();
  glp_error_hook(nullptr, nullptr);
  GlpkFailure = nullptr;
}

std::optional<TProgramAllocation> TAllocationProgram::Allocation() const {
  TProgramAllocation allocation;
  allocation.Recipes.resize(FRecipes);
  for (std::size_t i = 0; i < FRecipes; ++i) {
    if (Aggregated(FRecipeList[i]->RuleIndex)) continue;  // the mix's split says
    allocation.Recipes[i] = Whole(glp_mip_col_val(FProblem, FFirstRecipe + int(i)));
  }
  for (const TMixColumns& mix : FMixes) {
    for (const std::size_t i : SplitRecipes(mix).Recipes) ++allocation.Recipes[i];
  }
  std::vector<std::size_t> applied;
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    const int column = FPoolColumns[p].Applications;
    if (column && Whole(glp_mip_col_val(FProblem, column)) > 0) applied.push_back(p);
  }
  for (std::size_t p : PoolOrder(applied)) {
    TProgramPool part{int(p), std::vector<int>(S.Groups.size(), 0), std::vector<int>(S.Groups.size(), 0)};
    const TPoolColumns& columns = FPoolColumns[p];
    for (std::size_t i = 0; i < columns.Rewards.size(); ++i) {
      const std::size_t g = std::size_t(S.Pools[p].Groups[i]);
      part.Rewards[g] = Whole(glp_mip_col_val(FProblem, columns.Rewards[i]));
      part.Buys[g] = Whole(glp_mip_col_val(FProblem, columns.Buys[i]));
    }
    allocation.Pools.push_back(std::move(part));
  }
  if (allocation.Pools.size() != applied.size()) return std::nullopt;  // the order had a cycle
  return allocation;
}

std::vector<std::size_t> TAllocationProgram::PoolOrder(const std::vector<std::size_t>& applied) const {
  const auto before = [&](std::size_t a, std::size_t b) {
    if (a < b) return FFirst[a][b] && Whole(glp_mip_col_val(FProblem, FFirst[a][b])) == 1;
    return FFirst[b][a] && Whole(glp_mip_col_val(FProblem, FFirst[b][a])) == 0;
  };
  // The pools of one level first; then again and again the first pool no pool still waiting must
  // precede; none left on a cycle.
  std::vector<std::size_t> waiting = applied;
  std::stable_partition(waiting.begin(), waiting.end(), [&](std::size_t p) { return SingleLevel(p); });
  std::vector<std::size_t> order;
  while (!waiting.empty()) {
    const auto next = std::find_if(waiting.begin(), waiting.end(), [&](std::size_t p) {
      return std::none_of(waiting.begin(), waiting.end(), [&](std::size_t q) { return q != p && before(q, p); });
    });
    if (next == waiting.end()) break;
    order.push_back(*next);
    waiting.erase(next);
  }
  return order;
}

int TAllocationProgram::AddColumn(int kind, double low, double high, double cents) {
  const int column = glp_add_cols(FProblem, 1);
  glp_set_col_kind(FProblem, column, kind);
  if (kind != GLP_BV) glp_set_col_bnds(FProblem, column, high > low ? GLP_DB : GLP_FX, low, std::max(low, high));
  glp_set_obj_coef(FProblem, column, cents);
  return column;
}

int TAllocationProgram::AddRow(int type, double low, double high) {
  const int row = glp_add_rows(FProblem, 1);
  if (type == GLP_DB && !(high > low)) type = GLP_FX;
  glp_set_row_bnds(FProblem, row, type, low, type == GLP_FX ? low : high);
  return row;
}

void TAllocationProgram::Set(int row, int column, double value) {
  FRows.push_back(row);
  FColumns.push_back(column);
  FValues.push_back(value);
}
