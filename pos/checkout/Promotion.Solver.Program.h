#pragma once

// The whole allocation from the current counts as one integer program, solved by GLPK: a column
// per recipe (how often it applies) and, per shared pool, its applications with their rewards and
// buys per group. The pool's rule that rewards fall on the cheapest units still free when it
// applies is a constraint: a reward in a group leaves no unit of a cheaper group of the pool free,
// every such unit being a reward of the pool, taken by a recipe (recipes apply before the pools) or
// by a pool of another rule that applies before it, in an order the program chooses. Pools whose
// units all cost the same (one price level) are free of that rule, and units taken before another
// pool only let it reward dearer ones: they go first, which loses no allocation. Pools already
// used have no columns. Every plan from the counts is an allocation of the program, so
// what GLPK proves of the program bounds the plans; where the search runs out of time, its
// allocation is the best or close to it (ties of equal weight are left to the search).
//
// A mix and match (AggregatesMix) has many sets of units, each saving what its units' prices make
// of it (a percentage rounded to a cent, what they cost above the bundle price, or a fixed amount
// up to their price): as whole columns they leave GLPK thousands of equal or near-equal branches.
// The program can hold any fraction of its sets instead (mixesByUnits), and what stays whole is
// how many units of each group the mix takes and how often it applies. A solution's mix then
// stands for the best split of those units into sets (TMixSplit), one unit of an item to a set
// where the rule says so: the fractions of sets hold no more units of an item than there are
// sets, and units so counted always split into sets of distinct items. The program still holds
// every plan, so what GLPK proves of it bounds the plans, and it proves many carts' best in
// milliseconds where the whole sets take it seconds or more. Where the split saves what the
// fractions of sets do, the solution's allocation saves what GLPK says; where the fractions save
// more (by up to half a cent a set), its optimum bounds the plans but is no allocation's, and
// counts as found only. On other carts GLPK does better with the sets whole. Internal to the
// solver.

#include "Promotion.Solver.MixSplit.h"
#include "Promotion.Solver.State.h"

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct glp_prob;

// A pool's part of an allocation: its rewards and buys per group.
struct TProgramPool {
  int Pool = 0;
  std::vector<int> Rewards;
  std::vector<int> Buys;
};

struct TProgramAllocation {
  std::vector<int> Recipes;         // applications per recipe the program was given
  std::vector<TProgramPool> Pools;  // the pools that apply, after the recipes, in this order
};

// The best allocation by savings, then priority, then fewer applications, and how far GLPK
// proved it: not at all, its savings as the most there are, or that nothing ranks above it.
// Rank: the priority times `priorityWeight` less the applications. No allocation when GLPK
// proved that none ranks above a plan in hand, its savings and rank then.
struct TProgramBest {
  enum class TProof { None, Lines, Whole };
  std::optional<TProgramAllocation> Allocation;
  TProof Proof = TProof::None;
  std::int64_t LinesRaw = 0;  // the savings, as Currency::Raw
  std::int64_t Rank = 0;      // when proved whole
};

// Whether some allocation saves at least a given amount on its lines at a given rank or more:
// the allocation found, if any (the first found of that rank, or the highest ranked), and how far
// GLPK settled the question: not at all, that none saves that much, or that none ranks above Rank.
struct TProgramReach {
  enum class TProof { None, NoneSaves, Highest };
  std::optional<TProgramAllocation> Allocation;
  TProof Proof = TProof::None;
  std::int64_t Rank = 0;  // when Highest
};

// How much less than the relaxation's optimum an allocation can save at most, for the value it
// gives one column: the column's reduced cost times its distance from the bound the optimum
// leaves it at. The losses of several columns add up.
struct TColumnLoss {
  double Rate = 0;  // cents per unit of distance, never negative
  int Bound = 0;
  bool Up = true;   // the optimum leaves the column at its lower bound (else at its upper)
  double At(int value) const { return Rate * double(Up ? value - Bound : Bound - value); }
};

// The most hundredths of a cent (as Currency::Raw) a relaxation's optimum of `cents` allows: rounded
// up, with room for the simplex's rounding, so never below the true optimum; then down to a whole
// number of `step`, where every allocation's savings are one.
std::int64_t RelaxedRawBound(double cents, std::int64_t step = 1);

// The relaxation at its optimum (its savings in cents), as a bound for the allocations that give
// some columns set values: none saves more than Lines less the losses of those columns.
struct TProgramRelaxed {
  struct TPool {
    TColumnLoss Applications;
    std::vector<TColumnLoss> Rewards, Buys;  // per entry of the pool's Groups; empty when it cannot apply
  };
  double Lines = 0;
  std::int64_t SavingsStep = 1;  // see TAllocationProgram::SavingsStep
  std::vector<TColumnLoss> Recipes;  // per recipe the program was given
  std::vector<TPool> Pools;

  // The most an allocation with these losses saves, as Currency::Raw.
  std::int64_t MostRaw(double loss) const { return RelaxedRawBound(Lines - loss, SavingsStep); }
};

// A shared pool's applications and, per group of the state, its rewards and the units it takes,
// each from a least to a most.
struct TPoolBox {
  int Pool = 0;
  int LeastApplications = 0;
  int MostApplications = 0;
  std::vector<int> LeastRewards, MostRewards, LeastUsed, MostUsed;
};

class TAllocationProgram {
public:
  // For the counts `state` has now. `recipes`: the recipes that are not shared pools'. With
  // `mixesByUnits`, the mixes AggregatesMix names hold their sets as fractions (see above).
  TAllocationProgram(const TPromotionSolverState& state, const std::vector<const TRecipe*>& recipes,
                     bool mixesByUnits = false);
  ~TAllocationProgram();
  TAllocationProgram(const TAllocationProgram&) = delete;
  TAllocationProgram& operator=(const TAllocationProgram&) = delete;

  // The allocation that saves the most on its lines, those savings at most `mostLines` when given,
  // found before `milliseconds` pass or `stop` says to stop (asked between the program's steps).
  // Nothing when none was found in time; otherwise the best found, not always the best there is:
  // its Proof is Lines where GLPK proved that none saves more (within `mostLines`), else None.
  std::optional<TProgramBest> Solve(std::optional<Currency> mostLines, int milliseconds, const std::function<bool()>& stop);

  // The allocation that ranks first (see TProgramBest): the most savings, then the highest rank
  // among them. Nothing when none was found. With `inHand`, the savings and rank of a plan in
  // hand, only allocations that rank above it are looked at: every branch that cannot is closed
  // from the start, which often proves at once that none does. Once the savings are proved, the
  // search for the highest rank among them has at most `rankMilliseconds` of the time left.
  std::optional<TProgramBest> SolveBest(std::int64_t priorityWeight, int milliseconds, const std::function<bool()>& stop,
                                        const TProgramBest* inHand = nullptr, int rankMilliseconds = INT_MAX);

  // Among the allocations that save at least `linesFromRaw` on their lines (and at most
  // `linesToRaw` when given), one whose rank is at least `rank`: GLPK stops at the first one it
  // finds.
  TProgramReach Reach(std::int64_t priorityWeight, std::int64_t linesFromRaw, std::int64_t rank, int milliseconds,
                      const std::function<bool()>& stop, std::optional<std::int64_t> linesToRaw = std::nullopt);

  // At least the most any allocation saves on its lines (as Currency::Raw), by the relaxation.
  std::optional<std::int64_t> MostLinesRelaxed(int milliseconds);

  // The relaxation of the savings solved to its optimum, with each column's loss; nothing when
  // that takes longer than `milliseconds`.
  std::optional<TProgramRelaxed> Relaxed(int milliseconds);

  // What every allocation's savings are a whole number of, as Currency::Raw: the greatest common
  // divisor of what the recipes and the pools' rewards save (1 when nothing saves).
  std::int64_t SavingsStep() const { return FSavingsStep > 0 ? FSavingsStep : 1; }

  // Whether the program may hold this rule's sets as fractions, its units per group whole (see
  // above).
  static bool AggregatesMix(const TPromotion& rule);
  // What the split of such a mix counts the units `state` has left by: its prices, or its groups
  // where a set holds one unit of an item only.
  static std::size_t MixKinds(const TPromotionSolverState& state, const TPromotion& rule);

  // Keeps the allocations, from now on, to those whose pool lies within `box`. False, holding
  // nothing, where the pool cannot apply from these counts.
  bool HoldPool(const TPoolBox& box);
  // Keeps the allocations, from now on, to those that apply at least one of these recipes (their
  // indexes among the recipes the program was given). False, holding nothing, where none of them
  // can apply from these counts.
  bool HoldAnyOf(const std::vector<std::size_t>& recipes);

  // Rows that keep each shared pool's buys at or above its rewards (KeepBuysAboveRewards) and, with
  // `gomory`, Gomory cuts in GLPK's branch and bound.
  void UseCuts(bool cuts, bool gomory);
  // With `pseudocosts`, GLPK's turn for the rank (SolveBest) branches by pseudocosts instead of
  // Driebeck and Tomlin's heuristic. GLPK weighs a branch's pseudocosts, the first time, by a few
  // dual simplex steps on a copy of the program, with no look at the clock between them: small
  // programs only.
  void RankByPseudocosts(bool pseudocosts) { FRankByPseudocosts = pseudocosts; }

private:
  enum class TOutcome { None, Found, Optimal, Infeasible };

  // SolveBest's search, which leaves the objective and the bounds on savings and rank as it ends.
  std::optional<TProgramBest> RankFirst(std::int64_t priorityWeight, int milliseconds, const std::function<bool()>& stop,
                                        const TProgramBest* inHand, int rankMilliseconds);
  // Keeps the rank (see TProgramBest) at `least` or more; nothing for no bound.
  void BoundRank(std::int64_t priorityWeight, std::optional<std::int64_t> least);
  // With `enough`, GLPK stops at the first allocation whose objective comes to at least that.
  // An optimum whose mixes' sets save more than their splits is no more than Found.
  // With `pseudocosts`, it branches by pseudocosts (see RankByPseudocosts).
  TOutcome Optimize(int milliseconds, const std::function<bool()>& stop, std::optional<double> enough = std::nullopt,
                    bool pseudocosts = false);
  TOutcome OptimizeOnce(int milliseconds, const std::function<bool()>& stop, std::optional<double> enough,
                        bool pseudocosts);
  // Runs GLPK calls with a hook that jumps out of an internal error instead of ending the
  // process; the program is gone after one.
  template <typename TCall>
  void Guarded(TCall call);
  // The solution read as an allocation; nothing when its pools have no order (a cycle).
  std::optional<TProgramAllocation> Allocation() const;
  // Solves the relaxation of the savings to its optimum within `milliseconds`.
  bool SolveRelaxed(int milliseconds);
  // The savings of the solution's allocation, as Currency::Raw.
  std::int64_t SavingsOfSolution() const;
  // The rank of the solution found (see TProgramBest).
  std::int64_t RankOfSolution(std::int64_t priorityWeight) const;
  // Objective coefficients: per column, its savings in cents or its part of the rank.
  void SetObjective(bool rank, std::int64_t priorityWeight);

  struct TMixUnits {
    int Group = 0;
    int Column = 0;  // how many units of the group the mix takes
    int Link = 0;    // the row that makes them those its sets take
    int Price = 0;   // index into the mix's prices
  };
  struct TMixColumns {
    int RuleIndex = 0;
    int Applications = 0;
    int Count = 0;  // the row that makes them its sets' sum
    std::vector<Currency> Prices;
    std::vector<TMixUnits> Units;
    std::vector<std::pair<int, double>> Sets;  // (column, cents) of its recipes
    std::shared_ptr<TMixSplit> Split;
  };

  // The mix of a rule the program aggregates, its columns added when first asked for.
  // The kinds a mix's split counts the units `state` has left by (see MixKinds).
  struct TMixKinds {
    std::vector<int> Groups;       // the groups of its units
    std::vector<int> KindOf;       // per one of those, its kind
    std::vector<Currency> Prices;  // per kind
    std::vector<int> Items;        // per kind, its item's number where a set holds one unit of an item only
  };
  static TMixKinds KindsOf(const TPromotionSolverState& state, const TPromotion& rule);
  TMixColumns& MixOf(int ruleIndex, const std::vector<int>& capacity);
  bool Aggregated(int ruleIndex) const;
  // The solution's units of the mix per price, and their best split into sets (nothing when that
  // takes too long).
  std::vector<int> MixCounts(const TMixColumns& mix) const;
  std::optional<TMixSplit::TSplit> BestSplit(const TMixColumns& mix) const;
  // The best split, or where that takes too long, sets in the order of the prices.
  TMixSplit::TSplit SplitOf(const TMixColumns& mix) const;
  // What the mix's sets in the solution save, in cents.
  double SetsCents(const TMixColumns& mix) const;
  // The recipes of the split of the mix's units in the solution (by index into those given), one
  // entry per set, and what they save.
  struct TMixRecipes {
    std::vector<std::size_t> Recipes;
    Currency Saves;
  };
  TMixRecipes SplitRecipes(const TMixColumns& mix) const;
  // Whether every mix's split saves what its sets in the solution do: then the solution's
  // allocation saves what its objective says.
  bool MixesSplitExactly() const;

  struct TPoolColumns {
    int Applications = 0;
    std::vector<int> Rewards, Buys;  // per entry of the pool's Groups
  };

  // A column of at most `most` that saves `discount` each, counted in the line savings.
  int AddSaving(int most, Currency discount);
  // The least whole number of SavingsStep at or above `raw`.
  std::int64_t OnStepFrom(std::int64_t raw) const;
  void AddPool(std::size_t p);
  // Whether the pool's units all cost the same and it goes before the other pools.
  bool SingleLevel(std::size_t p) const;
  void OrderPools();
  void KeepRewardsCheapest(std::size_t p);
  void KeepBuysAboveRewards(std::size_t p);
  // The price of the units at position `i` of the pool's groups (they go by price).
  Currency PriceAt(const TSharedPool& pool, std::size_t i) const;
  std::vector<std::size_t> PoolOrder(const std::vector<std::size_t>& applied) const;
  int AddColumn(int kind, double low, double high, double cents);
  int AddRow(int type, double low, double high);
  void Set(int row, int column, double value);

  const TPromotionSolverState& S;
  std::vector<const TRecipe*> FRecipeList;
  std::size_t FRecipes;
  int FFirstRecipe = 0;  // the recipes' columns follow each other from here
  glp_prob* FProblem;
  std::vector<int> FRows, FColumns;
  std::vector<double> FValues;
  int FLinesRow = 0;
  int FRankRow = 0;  // added when first bounded
  std::vector<std::pair<int, double>> FLineCents;  // (column, cents) of what saves
  std::int64_t FSavingsStep = 0;  // 0 until something saves
  std::vector<std::pair<int, int>> FPriorities;    // (column, rule priority) of what counts as applications
  std::vector<int> FUseRow;            // per group: the row that counts what recipes take of it
  std::vector<int> FUseColumn;         // per group: that count as a column
  std::vector<TPoolColumns> FPoolColumns;  // per pool; no columns for a pool that cannot apply
  std::vector<TMixColumns> FMixes;
  const std::function<bool()>* FStop = nullptr;  // the question's, while it is asked
  std::vector<std::vector<int>> FFirst;    // [a][b], a < b: 1 when pool a applies before pool b
  bool FSingleLevelFirst = false;
  bool FCuts = false;
  bool FGomory = false;
  bool FRankByPseudocosts = false;
};
