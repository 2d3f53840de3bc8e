#pragma once

// The search of the promotion solver over its states (see SolvePromotions): its bounds, the
// quick plans it starts from and the search itself. Internal to the solver.

#include "Promotion.Solver.Bound.h"
#include "Promotion.Solver.Branch.h"
#include "Promotion.Solver.Lattice.h"
#include "Promotion.Solver.Memo.h"
#include "Promotion.Solver.Plan.h"
#include "Promotion.Solver.Program.h"
#include "Promotion.Solver.State.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Finds the best plan in two steps. First the best weight: savings, then priority, then fewer
// applications, folded into one number so that a branch and bound can skip every state that
// cannot beat the plans in hand, equal ones included. Then, from the start, the first recipe in
// key order through which that weight is still reachable, again and again: since no recipe key is
// the start of another, that gives the plan with the smallest key among the best ones without
// comparing plans of equal weight one by one.
class TPromotionSearch {
public:
  static constexpr TPlanWeight Unbounded = TPlanWeight(1) << 120;
  // Most bounds by branching over the whole counts settle within a few thousand relaxations; the
  // rest is left to the search. Where the program settles a null-window search's state sooner,
  // the bound gets fewer before it (see Reaches).
  static constexpr int WholeBoundNodes = 20000;
  static constexpr int WholeBoundNodesBeforeProgram = 300;

  TPromotionSearch(TPromotionSolverState& state, const TOrderDiscountFunction& orderDiscount,
                   const std::vector<Currency>& thresholds);

  TPlanWeight WeightOf(const TPlan& plan) const {
    return TPlanWeight(plan.Score.Raw()) * FScoreScale + TPlanWeight(plan.Priority) * FPriorityScale -
           plan.Applications * FAppScale;
  }

  // Prices the groups' units once every rule is prepared (see Promotion.Solver.Bound.h).
  void PreparePrices();

  // The whole-unit bound (see GroupBounds), of the full counts: worked out once, by whichever
  // pass needs it first. After PreparePrices; without it, the search is not bounded by it.
  void PrepareGroupBound();

  // Whether lattices settled the best weight on the lines: the pass on the lines then needs no
  // group bound, which would rule out little more.
  bool SettledByLattices() const { return FLattice.has_value() || !FLevelLattices.empty(); }

  // The best plan from the current counts when it weighs more than `above`; nothing when no plan
  // does. When the budget runs out, the best plan met so far above `above`, if any. `inHand`, on
  // the lines: a plan the search may start from (its states are known to reach). A pass on the
  // lines after another one (cut short by a cap on its share) goes on from what that one learnt.
  std::optional<TPlan> Run(bool billMode, TPlanWeight above, const TPlan* inHand = nullptr);

  // Whether the whole-application bound shows within a few hundred relaxations, and before `share`
  // of the budget is spent, that no plan from the start weighs more than `plan`. The integer
  // program and the pool-last plans then have nothing to add. Where the best allocation it meets
  // makes a better plan, `plan` becomes that one first.
  bool NothingBeats(TPlan& plan, double share);

  // How a quick allocation ranks the applications that fit.
  enum class TGreedyRank { PerUnit, PerPrice, Whole };

  // A quick allocation over every kind: again and again the fitting application that saves the
  // most per unit it takes, per amount of the price it takes, or in all. With `poolsLast`, shared
  // pools only once nothing else fits: other rules then take the cheap units first, and the pools'
  // rewards fall on dearer ones. With `most`, only applications that keep the line savings at
  // most that (a plan that leaves a minimum spend to pay). A fallback for a search cut short by
  // the budget; a finished search never ranks below it.
  TPlan Greedy(TGreedyRank rank, bool poolsLast = false, std::optional<Currency> most = std::nullopt);

  // The relaxation's solution rounded down and completed by the quick allocation. Shared pools
  // go first (their rewards on the cheapest units still free, their buys on the units the
  // relaxation prices lowest) or, with `poolsLast`, after the other rules took their units. Close
  // to the best plan on large carts, where the search has no time to prove anything.
  TPlan Rounded(bool poolsLast) { return RoundedFrom(FRelaxedRecipes, FRelaxedPools, poolsLast); }

  // Quick plans for carts with shared pools. A pool's rewards fall on the cheapest of its units
  // still free when it applies, so good plans often leave the pool's cheap units to other rules.
  // For every pool, price its rewards may reach and number of its applications (all of them, or on
  // large carts a spread of them refined around the best): the other rules, and the other pools
  // over a single group, allocated by the whole-application bound with the pool's rewards and buys
  // held back and every pool unit cheaper than that price taken, then replayed as a plan with the
  // pool last. Until `share` of the budget is spent.
  TPlan PoolLast(double share);

  // Plans from the whole allocation as an integer program (Promotion.Solver.Program.h), found
  // until `share` of the budget is spent: first the one that ranks first (most savings on its
  // lines, then priority, then fewer applications), looked for only among those that rank above
  // `inHand` when given (which comes first when GLPK proves that none does); then, for each
  // minimum-spend threshold that one falls below and might be worth keeping to, the one that
  // saves the most while leaving at least the threshold to pay. Their scores are line savings.
  // When GLPK proves the first one's savings the most there are, the program also serves
  // Reaches, and what it proved bounds Run's first pass. Its relaxation, solved once, tells
  // Descend the moves through which no plan saves enough. With `rankShare`, GLPK's search for the
  // best rank among the plans that save the most has at most that share of the budget.
  std::vector<TPlan> Programmed(const std::vector<Currency>& thresholds, double share, const TPlan* inHand = nullptr,
                                std::optional<double> rankShare = std::nullopt);
  // Only the plans for the thresholds that plans of `lineSavings` fall below and might be worth
  // keeping to (see Programmed), until `share`.
  std::vector<TPlan> ProgrammedUnderThresholds(const std::vector<Currency>& thresholds, Currency lineSavings, double share);
  // A plan saving as much on its lines as it can up to `most`, made from `from` by exchanging a
  // few of its applications at a time for applications of the recipes that fit. Until `share` of
  // the budget is spent; the empty plan where no exchange brings `from` down to `most`.
  TPlan CloserUnder(const TPlan& from, Currency most, double share);
  // The program's part without its plans, where no plan beats one in hand (NothingBeats) or the
  // program's plans are done: its relaxation for Descend (unless Programmed solved it already), and
  // its proofs for Reaches.
  void PrepareProgramProofs();
  // Whether the program's first plan is proved to save the most there is: no quick plan saves more.
  bool ProgramPlanSavesMost() const { return FProgramPlanSavesMost; }
  // Whether it proved anything of the best savings there are.
  bool ProgramProves() const { return FProgramProves; }
  // Whether it proved the best weight too (savings, priority, fewer applications), with a plan.
  bool ProgramProvesWeight() const { return FProgramPlan.has_value(); }
  // Whether a pass on the lines has shown the best weight there is: only the order of equal plans
  // was left to it.
  bool LinesWeightSettled() const { return FLinesWeightSettled; }

  // Where no shared pool spans groups and the lattice of counts is small: the best weight from
  // every count at once (TLatticeValues), over the applications through which a plan from the
  // start can still weigh `reached` (the weight of a plan in hand), less those another one
  // worth as much takes the place of (FBoundColumns). PlanLattice keeps the plan of that work
  // and tells how many steps it takes; nothing where it does not apply. SettleByLattice then
  // does the work: the best weight from the start is known, and Descend learns at once which
  // moves still reach it; false, with nothing kept, when the budget runs out first. Neither the
  // integer program nor the pool-last plans have anything to add then.
  std::optional<TLatticeWork> PlanLattice(TPlanWeight reached);
  bool SettleByLattice();

  // Where shared pools span groups, the lattice of counts over their single applications bounds
  // the plans only: a pool rewards its cheapest units all at once. Given the level of its dearest
  // reward, though, every single application rewards units at or below that level and buys at or
  // above it, and every unit of the pool below it is spent when the pool applies: over such
  // applications, with those units spent, the lattice is exact for one pool and nearly so for
  // more. A depth-first search over the pools' levels, each lattice's best allocation turned
  // into a plan, until `share` of the budget is spent: true when it proves that no plan beats
  // `best` (which becomes the best plan it met first). What it proves bounds Run, and the
  // lattices that bound the plans as heavy as `best` then bound every state of the search.
  // PlanPoolLevels first: the work of the lattice with every level free, aiming at `reached`
  // (none when prices alone show that no plan weighs more); nothing where there are no such pools
  // or that lattice is too large.
  std::optional<TLatticeWork> PlanPoolLevels(TPlanWeight reached);
  bool SettleByPoolLevels(TPlan& best, double share);

  // Whether the best weight from the current counts, known to be at most `target`, is `target`,
  // as far as the integer program settles it: the best weight is at most Bound, and Reached when
  // the program met an allocation that holds as a plan of at least `target` (Plan). Nothing when
  // GLPK settles nothing in its part of the budget.
  struct TProgramProof {
    TPlanWeight Bound;
    bool Reached;
    TPlan Plan;
  };
  std::optional<TProgramProof> ProgramProof(TPlanWeight target);
  // What a proof by the program may take from now: milliseconds, and the share of the budget it
  // ends at. Nothing where the program is too large or the budget is spent.
  struct TProofTime {
    int Milliseconds;
    double Until;
  };
  std::optional<TProofTime> ProofTime();
  // The same in the bill pass, for a rest from the current counts after `savings` on the way,
  // its weight with the bill discount of what the whole plan leaves to pay (Reached: a rest of at
  // least `target`), until `share` of the budget is spent (by default, a proof's part of it).
  // Stretch by stretch between the thresholds, where the savings and the bill discount rise
  // together: the savings that give a weight of `target` whatever the rank, and those that give
  // it only at a rank high enough.
  std::optional<TProgramProof> BillProgramProof(Currency savings, TPlanWeight target, std::optional<double> share = std::nullopt);

  // Work a null-window search may do before the program, where it serves, is asked instead: most
  // of those searches end well within the default, and a proof by the program takes a millisecond
  // or more. Tests lower it to have the program answer nearly every time.
  void SetStepsBeforeProgram(std::uint64_t steps) { FStepsBeforeProgram = steps; }

  // The least units left from which the bill pass asks the program what beats its best plan once
  // its first search runs on: on smaller carts the search settles it sooner all the same (on a
  // 10-unit cart in 45 ms, where the program took 250). Tests lower it to have the program answer
  // on their small carts too.
  void SetBillProgramFromUnits(int units) { FBillProgramFromUnits = units; }

  // Pool moves Descend takes by the search's prices before it prices the states after them afresh
  // (a relaxation per pool): most pools have a few, some thousands that fresh prices rule out.
  // Tests lower it to have fresh prices every time.
  void SetPoolMovesAtOnce(std::size_t moves) { FPoolMovesAtOnce = moves; }

  // The fewest of a shared pool's moves Descend disproves at once (see RunRulesOut): on fewer,
  // one bound each costs no more. Tests lower it to have runs on their small carts, and count the
  // runs disproved.
  void SetPoolRunLeast(std::size_t moves) { FPoolRunLeast = moves; }
  int PoolRunsRuledOut() const { return FPoolRunsRuledOut; }
  int PoolBoxesRuledOut() const { return FPoolBoxesRuledOut; }
  // The share of the budget from which runs of other recipes' moves are tried (see RunRulesOut).
  // Tests have them from the start, or never.
  void SetRecipeRunsFrom(double share) { FRecipeRunsFrom = share; }
  int RecipeRunsRuledOut() const { return FRecipeRunsRuledOut; }
  // Whether the program's boxes are asked for whatever the moves cost, each with a proof's whole
  // time (see RunRulesOut).
  void SetBoxesAlways(bool always) { FBoxesAlways = always; }

  // Whether Reaches looks near the known plan (see ReachesNearKnown), and how often that settled
  // a null-window search. Tests turn it off for a search to compare with.
  void SetNearPlans(bool tried) { FNearPlans = tried; }
  int NearPlansReached() const { return FNearPlansReached; }

  // The item-discount plan: every unit with the best single-unit recipe it has.
  TPlan Incumbent();

  Currency OrderDiscountOf(Currency total) const { return FOrderDiscount(std::max(Currency(), total)); }

  // Whether leaving at least `threshold` to pay might beat a plan of these line savings: the plan
  // leaves less, and paying exactly the threshold less its bill discount costs no more than it.
  bool ThresholdWorthTrying(Currency threshold, Currency lineSavings) const;

private:
  // A recipe ready for the search: what it adds to a plan's weight, and by how much more than that
  // the bound falls when it is applied (never below zero). Every plan through the recipe stays at
  // least that far below the bound of the state it starts from.
  struct TMove {
    const TRecipe* Recipe;
    TPlanWeight Weight;
    TPlanWeight Slack;
  };

  // Moves made during the search live in the arena like the memo: a large search makes hundreds
  // of thousands of them, and freeing them one by one took milliseconds past the budget.
  using TMoveList = std::pmr::vector<TMove>;

  // What the search knows of a state: its best plan weighs at least Low (reached by applying Move
  // first, or by applying nothing when Move is null) and at most High; Low == High when known.
  struct TStateValue {
    TPlanWeight Low;
    TPlanWeight High;
    const TRecipe* Move;
  };

  // Levels of the shared pools (Promotion.Solver.Search.Levels.cpp).

  // A pool over several groups with single applications as columns: the rank of each group's
  // price among the pool's (-1 for groups outside it), and how many there are.
  struct TLevelPool {
    int Pool;
    int Levels;
    std::vector<int> LevelOf;
  };
  std::vector<TLevelPool> LevelPools() const;

  // Per group, the pools of FLevelPools (as bits) whose level in `chosen` (-1: any) spends it.
  std::vector<std::uint64_t> SpentBy(const std::vector<int>& chosen) const;

  // The columns with each pool of FLevelPools at its level in `chosen` (weights in cents where
  // the lattices count them so), per column its column of FColumns, the groups spent, and the
  // prices of these columns alone with the most they give the units left. Nothing when no lattice
  // of the units left would fit.
  struct TLevelColumns {
    std::vector<TBoundColumn> Columns;
    std::vector<std::size_t> Origin;
    std::vector<char> Spent;
    std::vector<TPlanWeight> Prices;
    TPlanWeight Bound = 0;
  };
  std::optional<TLevelColumns> LevelColumns(const std::vector<int>& chosen) const;

  // The lattice with each pool of FLevelPools at its level in `chosen`, and per column it takes,
  // its column of FColumns (`origin`). Nothing, with `below` set, when the prices of its columns
  // already show that no plan there weighs `reached`; `bound` is what they show.
  std::optional<TLatticeValues> LevelLattice(const std::vector<int>& chosen, TPlanWeight reached,
                                             std::vector<std::size_t>& origin, bool& below, TPlanWeight& bound) const;

  // Where choosing the level of one free pool of `chosen` bounds every choice tighter than
  // `bound`, by the prices alone: those choices that may weigh `reached`, the most promising
  // last. Nothing where no pool does (or there are too many levels to look at).
  std::optional<std::vector<std::vector<int>>> TighterLevels(const std::vector<int>& chosen, TPlanWeight bound,
                                                             TPlanWeight reached) const;

  // Which pool of FLevelPools still free in `chosen` to choose the level of, where the allocation
  // `applied` (per column of FColumns) does not hold as a plan: one whose applications share no
  // level or leave a unit below it unspent, the one with the most applications; else any. With
  // the level of the allocation's dearest reward there. Nothing when every pool is chosen.
  struct TLevelBranch {
    std::size_t At;
    int Level;
  };
  std::optional<TLevelBranch> LevelBranch(const std::vector<int>& chosen, const std::vector<int>& applied) const;

  // Applications per column of FColumns as a plan: the recipes, then each pool's applications as
  // one recipe over the units its columns take, then the quick allocation.
  TPlan PlanOfColumns(const std::vector<int>& applied);

  // Whether SettleByPoolLevels left lattices to bound the states of the pass on the lines.
  bool LevelsServe() const { return !FLevelLattices.empty() && !FBillMode; }

  // At most what a plan from the current state weighs, by those lattices.
  TPlanWeight LevelsBound() const;

  // Quick plans (Promotion.Solver.Search.QuickPlans.cpp).

  // Applications per recipe of FSorted and per shared pool rounded down, then completed by the
  // quick allocation; shared pools before or after the recipes, `lastPool` (if any) after the others.
  TPlan RoundedFrom(const std::vector<long double>& recipeAmounts, const std::vector<long double>& poolAmounts,
                    bool poolsLast, int lastPool = -1);

  // The whole allocation the whole-application bound met, as a plan: its recipes, then each shared
  // pool's applications as one recipe, then the quick allocation. Of the plans with each pool's
  // rewards on the cheapest units left, and with them on the units its columns take
  // (PlanOfColumns), the better: on carts of several pools each falls far short of the other on some.
  TPlan Allocated(const std::vector<int>& counts);

  TPlan PoolLastAt(std::size_t p, Currency top, int applications);

  // What a fill of CloserUnder adds to a plan: its applications and their discounts.
  struct TFill {
    std::vector<const TRecipe*> Taken;
    Currency Added;
    std::vector<TRecipePtr> Made;  // the pools' recipes made on the way, Taken's among them
  };
  // The recipes a fill tries before the shared pools', most discount first.
  std::vector<const TRecipe*> FillRecipes();
  // The applications of `fills`, then of the shared pools, that fit on the counts left and save
  // the most up to `room`, within a fixed number of them tried.
  TFill Fill(const std::vector<const TRecipe*>& fills, Currency room, TWorkCounter& work);

  // `applied` (in the order applied) taken back off the counts, as the plan they make before
  // `rest`.
  TPlan Unwind(const std::vector<const TRecipe*>& applied, TPlan rest);

  // The program's allocation as a plan, its recipes first and then its pools; with `complete`,
  // what is left then goes to the quick allocation. The empty plan when it does not fit.
  TPlan PlanOf(const TProgramAllocation& allocation, bool complete);

  // The most a plan that saves `linesRaw` (as Currency::Raw) on its lines can weigh, whatever its rank.
  TPlanWeight BelowSavings(std::int64_t linesRaw) const { return TPlanWeight(linesRaw) * FScoreScale + FRankHigh; }

  // The pools' rows of buys above rewards, Gomory cuts and the rank's branching by pseudocosts
  // where they pay (see TAllocationProgram::UseCuts and RankByPseudocosts).
  void TuneBySize(TAllocationProgram& program) const;
  // To `plans`, for each threshold plans of `lineSavings` fall below and that might be worth keeping
  // to, the program's allocation that saves the most while leaving that much to pay, the thresholds
  // sharing what is left until `share`.
  // Where GLPK proves that allocation the most there is, what it saves bounds the bill pass.
  void AddPlansUnderThresholds(TAllocationProgram& program, const std::vector<Currency>& thresholds, Currency lineSavings,
                               double share, const std::function<bool()>& stop, std::vector<TPlan>& plans);

  // No plan that leaves at least `threshold` to pay saves more than `mostLines` on its lines: each
  // leaves at least the cart total less that, which is where the stretch above the threshold is
  // at its best (see WithBill).
  void NoteThresholdProof(Currency threshold, Currency mostLines);

  // Solves the program's relaxation once, for Descend (FProgramRelaxed, FProgramRecipe).
  void NoteRelaxation(TAllocationProgram& program);

  // A best proved whole as a plan, when its allocation holds as one of the weight proved.
  std::optional<TPlan> ProvedPlan(const TProgramBest& best);

  // The weight of a best proved whole.
  TPlanWeight WeightOf(const TProgramBest& best) const { return ProgramWeight(best.LinesRaw, best.Rank); }

  // A plan's rank in the program's terms (see TProgramBest).
  std::int64_t RankOf(const TPlan& plan) const {
    return std::int64_t(plan.Priority) * std::int64_t(FPriorityScale / FAppScale) - plan.Applications;
  }

  // The weight of an allocation of the program that saves `linesRaw` at rank `rank`.
  TPlanWeight ProgramWeight(std::int64_t linesRaw, std::int64_t rank) const {
    return TPlanWeight(linesRaw) * FScoreScale + TPlanWeight(rank) * FAppScale;
  }

  // Keeps a pool recipe a quick plan took until the call ends, counting its memory.
  void Keep(TRecipePtr recipe);

  static int UnitsOf(const TRecipe& recipe);
  int UnitsLeft() const;
  // What every plan's savings are a whole number of, as Currency::Raw: the greatest common divisor
  // of what the recipes and the pools' rewards save (1 when nothing saves).
  std::int64_t SavingsStep() const;

  // ProgramProof's and BillProgramProof's questions of `program`, until `until` of the budget is
  // spent.
  std::optional<TProgramProof> ReachProof(TAllocationProgram& program, TPlanWeight target, double until);
  std::optional<TProgramProof> BillReachProof(TAllocationProgram& program, Currency savings, TPlanWeight target,
                                              double until);
  // Whether the program with the mixes by units may settle questions sooner (see
  // TAllocationProgram): the cart is small enough and has such mixes, each of whose units its
  // split can count.
  bool MixesByUnitsServe();
  // Whether a proof asks the program with the mixes by units first: where they serve, while it has
  // settled as many proofs as it has not; and what it did.
  bool ByUnitsFirst();
  void NoteByUnits(bool settled);
  // `prove` asked of `program` until `until` of the budget, built by units where `byUnits` says,
  // with part of the time; then, where that settles nothing, of the program with whole sets with
  // all of it (`program` is built anew for that, or first where it comes empty).
  using TProve = std::function<std::optional<TProgramProof>(TAllocationProgram& program, double until)>;
  std::optional<TProgramProof> ProveByUnitsFirst(std::optional<TAllocationProgram>& program, bool byUnits,
                                                 TPlanWeight target, double until, const TProve& prove);

  static bool SavesMorePerUnit(const TRecipe& a, const TRecipe& b);

  Currency PriceOf(const TRecipe& recipe) const;

  bool SavesMorePerPrice(const TRecipe& a, const TRecipe& b) const;

  // Preparation and bounds (Promotion.Solver.Search.Prepare.cpp).

  // A cut per rule (per shared pool) whose every column takes the same number of units, two or more.
  void PrepareCuts();

  // Applications per column of FColumns as applications per recipe of FSorted and per shared pool.
  void SplitAmounts(const std::vector<long double>& amounts, std::vector<long double>& recipes,
                    std::vector<long double>& pools) const;

  void SortRecipes();
  // Without a bill discount, of the recipes that take the same units only the heaviest can be in
  // the best plan: one swapped in for a lighter one leaves every count as it was. The others only
  // widen the program, the bounds and the search. (The bill pass may want a smaller discount.)
  void DropOutweighed();

  int PriorityOf(const TRecipe& recipe) const { return S.Rules[recipe.RuleIndex].Priority; }

  TPlan Extend(const TPlan& rest, const TRecipe* recipe);

  // A weight as its score (in Currency's raw units) and rank (priority and applications).
  std::pair<TPlanWeight, TPlanWeight> SplitWeight(TPlanWeight weight) const;
  // Weights as the lattices count them (FInCents: a cent as one score unit; a weight below a
  // whole cent rounds down), and back.
  TPlanWeight InCents(TPlanWeight weight) const;
  TPlanWeight FromCents(TPlanWeight weight) const;

  // Every plan weighs a whole number of applications' worth: a bound can be rounded down to one.
  TPlanWeight Whole(TPlanWeight weight) const { return weight & ~(FAppScale - 1); }

  TPlanWeight RecipeWeight(const TRecipe& recipe) const;

  // A weight in cents for the relaxation, priority and applications still in its last digits.
  long double ValueOf(TPlanWeight weight) const {
    return static_cast<long double>(weight) / static_cast<long double>(FScoreScale * 100);
  }

  TMove MoveOf(const TRecipe* recipe) const;

  // Single applications of a shared pool as columns: rewards on units no dearer than any unit
  // bought. Pools with too many of them are priced per unit instead: an application rewards its
  // cheapest units, so it saves at most RewardQty / (BuyQty + RewardQty) of its units' rewards.
  void AddPoolColumns(int poolIndex, std::vector<TBoundColumn>& columns) const;

  // The bill discount is at most the largest one of any order total up to what is still to pay:
  // for a given rule it never falls as the total grows, so within each stretch between two
  // thresholds the largest is at its top end.
  void PrepareBillBound(std::vector<Currency> thresholds);

  // The search (Promotion.Solver.Search.cpp).

  // Candidate order: larger savings first, then rule order, then the recipes' texts.
  static bool CandidateBefore(const TRecipe* a, const TRecipe* b);

  // Least slack first, then candidate order.
  static bool MoveBefore(const TMove& a, const TMove& b);

  bool Fits(const TRecipe& recipe) const;

  // FGroupBound once the recipe is applied.
  TPlanWeight GroupBoundAfter(const TRecipe& recipe) const;

  // What the remaining units and unused pools are worth at most, by the whole-application bound
  // (Promotion.Solver.Branch.h).
  // Until `share` of the budget is spent. With `allocated`, each better whole allocation it meets
  // becomes a plan as it is met (Allocated), the best of them kept there: the plans of the last
  // ones are not always the best, and the budget may end before the last one would be one.
  TBranchedBound WholeBound(TPlanWeight atLeast, TPlanWeight enough, double share = 1.0,
                            std::optional<TPlan>* allocated = nullptr, int nodes = WholeBoundNodes);

  // The relaxation's prices from the current counts (see WholePrices), with the shared pool
  // `closing` used up when not -1: a first bound for the states a move from here (of that pool).
  TWholePrices WholePricesNow(int closing);

  // Columns for the whole-application bound, each with its column of FColumns.
  struct TOpenColumns {
    const std::vector<TBoundColumn>& Columns;
    const std::vector<std::size_t>& Origin;
  };
  struct TOpenScratch {
    std::vector<TBoundColumn> Columns;
    std::vector<std::size_t> Origin;
  };

  // The columns of FBoundColumns whose shared pool, if any, is still unused and is not `closing`
  // (-1: none); copied to `scratch` when some are left out.
  TOpenColumns OpenColumns(TOpenScratch& scratch, int closing) const;

  // BranchedBound over those columns, its best allocation given per column of FColumns, as are
  // the allocations told to `found`.
  TBranchedBound BoundOver(const TOpenColumns& open, TPlanWeight atLeast, TPlanWeight enough, int mostNodes,
                           const std::function<bool()>& stop, const TAllocationFound& found = {}) const;

  // FBoundColumns: FColumns less every one that takes at least the units of a recipe's column
  // worth as much or more. That recipe can take its place in any allocation, so the bound over
  // the others is the same, and the programs of its branch and bound are smaller.
  void PrepareBoundColumns();

  // Shared-pool recipes depend only on the counts left in the pool's groups: made once per such
  // state, kept in the order the search tries them. Only those whose slack is at most `mostSlack`
  // need be made (the caller skips the others), and on a large pool most are far above it;
  // `leftOut` tells whether some were not made.
  const TMoveList& PoolMovesNow(int pool, TPlanWeight mostSlack, bool& leftOut);

  // Which of the shared pool's moves from the current counts to make: those whose units cost, at
  // `unitCost`, at most `mostSlack` above their weight, no more than `mostRecipes`.
  TPoolRecipeLimit PoolLimit(int pool, const std::vector<TPlanWeight>& unitCost, TPlanWeight mostSlack,
                             std::size_t mostRecipes) const;

  // The shared pool's moves from the current counts whose units cost, at `unitCost`, no more than
  // `mostSlack` above what they are worth (Descend's, made once per state it passes). Prices made
  // with the pool used up need not cover its own recipes: both may be negative. False, adding
  // none, when there are `mostMoves` or more.
  bool AppendPoolMoves(int pool, const std::vector<TPlanWeight>& unitCost, TPlanWeight mostSlack, std::size_t mostMoves,
                       std::vector<TMove>& moves);

  // States are told apart by their counts (and in bill mode by the savings on the way there); a
  // compact binary form keys the memo.
  const std::string& StateKey(Currency savings, std::string& key) const;

  // States are hashed incrementally: a random word per group and count and per shared pool,
  // XORed together (Zobrist hashing), so a move's hash change costs a few lookups and the memo
  // slot of a child can be loaded before the search gets there.
  void PrepareStateHash();

  std::uint64_t HashAfterApplying(const TRecipe& recipe, int sign) const;

  // In bill mode the savings on the way belong to the state.
  std::uint64_t StateHash(std::uint64_t counts, Currency savings) const;

  // Whether a stored key is the current state's, read without building the current one.
  bool IsCurrentState(std::string_view key, Currency savings) const;

  TStateValue* AddState(Currency savings, TPlanWeight high);

  TStateValue* FindState(Currency savings) const;

  void Apply(const TRecipe& recipe, int sign);

  TPlanWeight BillBound(Currency savings) const;
  // At most what a rest from a state of these savings weighs with the bill discount, where the
  // rest alone weighs at most `rest`: the more the rest saves, the less is left to pay.
  TPlanWeight WithBill(Currency savings, TPlanWeight rest) const;

  TPlan BasePlan(Currency savings) const;

  // In the bill pass, after a search from the start cut short: the program's plans that beat the
  // best one known, in turn, until it proves that none does. What the best plan from the start
  // weighs at most: `reachable`, or the best known's weight once the program proved that.
  TPlanWeight BillByProgram(TPlanWeight reachable);

  // The best weight reachable from the current state when it lies between `alpha` and `beta`.
  // Otherwise a value at most `alpha` that the state cannot exceed, or a value at least `beta`
  // that it reaches. Every state keeps what was learnt of it and the first recipe of the best
  // plan met, so that a search cut short by the budget still has a plan to give.
  TPlanWeight Search(Currency savings, TPlanWeight alpha, TPlanWeight beta);

  // Whether some shared pool is applied on the current path.
  bool AnyPoolUsed() const;

  // Whether the lattice's values (SettleByLattice) answer Reaches for Descend's target: outside
  // the bill pass, for a target no lighter than the plan they were made for.
  bool LatticeServes() const;

  // Whether the lattice's values show that the state after `recipe` cannot reach `rest`.
  bool LatticeRulesOut(const TRecipe& recipe, TPlanWeight rest);
  // The same by the lattices over the pools' levels, where they serve.
  bool LevelsRuleOut(const TRecipe& recipe, TPlanWeight rest);

  // What the program's relaxation says a plan through `recipe` saves less than its optimum.
  double LossOf(const TRecipe& recipe) const;

  // Whether the program's relaxation shows that no plan from the start whose recipes lose `loss`
  // in all (see LossOf) weighs FDescendTarget. Outside the bill pass only.
  bool RelaxationRulesOut(double loss) const;

  // The best plan from the current state, whose weight is known to be `target`: the first move
  // in key order that still reaches it, then the same from there. Moves whose keys are the same
  // text (rules of different kinds sharing a key) are all followed and their plans compared.
  // False when the budget runs out first. `unreachable` (in SameMoveBefore order) are moves known
  // not to reach from here. A move m that cannot reach the target from a state cannot reach what
  // is left of it after another move w either: a plan of w, m and a rest is also one of m, w and
  // that rest, w still applying after m (a pool's rewards stay its cheapest units when others
  // go). So a move is disproved once along the path, though a shared pool's moves are made
  // afresh for every count of its groups: they are matched by what they take and reward. By the
  // same exchange, a move that is part of a known plan of the target's weight, whose other moves
  // include the path so far, reaches at once: the rest of that plan shows it.
  bool Descend(Currency savings, TPlanWeight target, TPlan& plan, const std::vector<const TRecipe*>& unreachable = {});

  // Prices that bound the states a move from the current one (see WholePrices), made as they are
  // needed: at [0] for the recipes' moves, at [1 + pool] for each shared pool's, made with that pool
  // used up.
  using TNearPrices = std::vector<std::optional<TWholePrices>>;
  const TWholePrices& NearPrices(TNearPrices& near, int pool);

  // Descend's moves from the current state, in key order: those that fit, up to the one the memo
  // knows to reach `target`, if any, and the shared pools' that prices allow (see AppendPoolMoves).
  // False when the budget runs out.
  bool DescendMoves(Currency savings, TPlanWeight target, TNearPrices& near, std::vector<TMove>& moves);

  // Whether the memo knows if the state after the recipe reaches `rest`.
  bool MemoSettles(const TRecipe& recipe, Currency after, TPlanWeight rest);

  // A shared pool may have thousands of moves from one state, which Descend would disprove one
  // by one up to the first that reaches, each with a bound by branching of its own (on carts
  // that so took the whole budget, most fell short by dozens of currency units). So a run of
  // them is disproved at once: no plan through any of them weighs more than the heaviest move
  // plus the bound of the state with the pool used up and only the units that every one of them
  // takes gone (fewer units never allow more, in the bound's relaxation as in the plans). Runs
  // start at FPoolRunLeast moves, double while they succeed and halve when one fails; the moves
  // are then left to Reaches for a while, twice as long after each failure in a row (where a
  // pool's moves come close to the target, a run's bound takes more work than theirs, and fails).
  // The bound gets PoolRunNodes relaxations: one that needs more mostly fails. Where it fails and
  // the program serves, the program may still rule the run out: no allocation from here whose pool
  // lies within the run's box (from the least to the most of its moves' applications, and per group
  // of their rewards and units) reaches the target. On dense carts whose first move to reach lay
  // thousands of a pool's moves in, the bound ruled out none of them, and the program runs of a
  // thousand in a few milliseconds each. Where the moves cost little one by one, a box costs more
  // than it saves: it is asked for only where the moves taken one by one since the first run tried
  // cost more on average, times the run's length, than the boxes before. Outside the bill pass,
  // whose bound depends on each move's savings.
  //
  // Runs of other recipes' moves have a box of their own: no allocation from here that applies
  // at least one of them reaches the target. With no bound before the box, a run starts as long
  // as the box is worth (from RecipeRunLeast moves), and what those moves cost one by one is
  // measured over every state, where a pool's differ from state to state. They are tried once
  // RecipeRunsFromShare of the budget is spent: on dense 40-unit carts whose moves Descend
  // disproved in a few milliseconds each, a box ruled out dozens at once, but tried from the start,
  // the boxes that failed made carts of 30-60 ms slower.
  static constexpr int PoolRunNodes = 300;
  static constexpr double RecipeRunsFromShare = 0.15;
  static constexpr std::size_t RecipeRunLeast = 2;
  // What the moves taken one by one cost (shares of the budget between the runs tried, over the
  // moves between them), and what the program's boxes cost: a box is asked for only where the
  // run's moves would cost more.
  struct TRunCosts {
    double MovesSpent = 0;
    std::size_t Moves = 0;
    double BoxesSpent = 0;
    int Boxes = 0;
  };
  struct TMoveRun {
    std::size_t Size = 0;
    std::size_t Quiet = 0;       // moves left to Reaches after the next failure
    std::size_t QuietUntil = 0;  // the first move at which runs are tried again
    double TriedAt = -1;
    std::size_t MovesFrom = 0;   // the first move after the last run tried
    TRunCosts Costs;             // a pool's, in this state
  };
  // Whether moves[at] is ruled out by a run from it; marks the moves of that run in `ruledOut`.
  bool RunRulesOut(const std::vector<TMove>& moves, std::size_t at, TPlanWeight target, TMoveRun& run,
                   std::vector<char>& ruledOut);
  bool PoolMovesRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to, TPlanWeight target);
  bool PoolBoxRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to, TPlanWeight target);
  // Within `share` of the budget: where the run holds a move that reaches, the program has to find
  // that move's plan to say so, which took it up to twenty milliseconds where the moves one by one
  // took two.
  bool RecipesBoxRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to, TPlanWeight target,
                          double share);
  // Whether the program, its allocations kept to those `hold` leaves, proves by the share `until`
  // that none from here reaches `target`.
  bool HeldRuledOut(TPlanWeight target, double until, const std::function<bool(TAllocationProgram&)>& hold);

  // PricedBound of the counts the recipe leaves.
  TPlanWeight PricedBoundAfter(const TWholePrices& prices, const TRecipe& recipe);

  // Descend's known plan (FWitnessLeft): where its path starts, the first plan in hand of the
  // target's weight; after a move that is one of its moves, the rest of it goes into the memo.
  // A step remembers the move taken off the plan, to put it back once Descend is past the move.
  struct TWitnessStep {
    bool WasOn = false;
    const TRecipe* Taken = nullptr;
    std::ptrdiff_t At = 0;
  };
  void StartWitness(TPlanWeight target);
  TWitnessStep FollowWitness(const TRecipe& move, Currency after);
  void BackOnWitness(const TWitnessStep& step);

  // The moves of `unreachable` that can still be made from the current state (see Descend), in
  // SameMoveBefore order.
  std::vector<const TRecipe*> StillUnreachable(const std::vector<const TRecipe*>& unreachable) const;
  // Orders recipes by what they take and reward, and for which rule: recipes of one pool made
  // for different counts compare equal when they apply the same way.
  static bool SameMoveBefore(const TRecipe* a, const TRecipe* b);

  // Whether a plan of weight `target` is reachable from the current state, where no plan weighs
  // more (Descend asks only that): what the memo knows, else the whole-application bound, else a
  // null-window search; where that search runs long, plans near `knownPlan` first (ReachesNearKnown),
  // and where the program serves, its proof. What is learnt stays in the memo.
  bool Reaches(Currency savings, TPlanWeight target, const std::vector<const TRecipe*>& knownPlan, const TRecipe& move);

  // Whether a plan of weight `target` from the current state, the one after `move`, keeps most of
  // `knownPlan`: the recipes of a plan that reaches the target of the state before the move. Those of
  // them that still fit are applied, the ones that take none of the move's groups first, and a
  // short null-window search looks for the rest; where it shows there is none, again with one, two,
  // four ... fewer kept, until a search runs long or none is left. A plan found goes into the memo.
  // On dense carts nearly every plan of the best weight has many of equal weight beside it, and a
  // move off the known plan mostly still reaches that weight by one a few recipes away, which a
  // null-window search from the whole state took over 150 ms to find.
  bool ReachesNearKnown(Currency savings, TPlanWeight target, const std::vector<const TRecipe*>& knownPlan,
                        const TRecipe& move);

  // The plan the memo's first recipes lead to from the current state.
  TPlan Witness(Currency savings);

  // Every state along `plan` from the current one reaches what is left of its weight: the memo
  // learns so, its recipes taken in key order (shared pools last, in the plan's order, as their
  // rewards depend on what the others left), so that Descend, which tries moves in key order,
  // finds the plan's own moves already known to reach.
  void RememberPlan(Currency savings, const TPlan& plan);

  TPromotionSolverState& S;
  const TOrderDiscountFunction& FOrderDiscount;
  std::pmr::monotonic_buffer_resource FArena;
  std::unique_ptr<TStateMemo<TStateValue>> FMemo;
  TPlanWeight FScoreScale = 1;
  TPlanWeight FPriorityScale = 1;
  TPlanWeight FAppScale = 1;
  TPlanWeight FRankHigh = 0;  // the most priority and applications add to a plan's weight
  std::vector<const TRecipe*> FSorted;  // the recipe list in candidate order
  std::vector<TMove> FMoves;            // the recipe list, least slack first
  std::vector<TPlanWeight> FPrices;     // per group, see PrepareBound
  TPlanWeight FBound = 0;               // the prices of the remaining units
  std::vector<long double> FRelaxedRecipes;  // per recipe of FSorted, its applications in the relaxation
  std::vector<long double> FRelaxedPools;    // per shared pool, likewise
  std::vector<TBoundColumn> FColumns;                // the relaxation's, from PreparePrices on
  std::vector<int> FColumnPool;                      // per column, its shared pool or -1
  std::vector<TBoundColumn> FBoundColumns;           // see PrepareBoundColumns
  std::vector<std::size_t> FBoundOrigin;             // per column of FBoundColumns, its column of FColumns
  std::vector<TWholeCut> FCuts;                      // for the whole-application bound
  std::vector<std::vector<TPlanWeight>> FGroupBest;  // per group and count, see GroupBounds
  TPlanWeight FGroupBound = Unbounded;               // FGroupBest over the remaining counts
  struct TThreshold {
    Currency Amount;
    Currency Below;    // the largest bill discount of any total below it
    Currency Least;    // the least any plan that keeps to it leaves to pay: Amount, or more once proved
    Currency AtLeast;  // the bill discount of Least
  };
  std::vector<TThreshold> FThresholds;  // in order
  struct TPoolMoves {
    TPlanWeight MostSlack;  // the moves of slack up to this are all there
    bool LeftOut;           // some above it are not
    TMoveList Moves;
  };
  struct TKeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };
  std::pmr::unordered_map<std::pmr::string, TPoolMoves, TKeyHash, std::equal_to<>> FPoolMoves{&FArena};
  std::string FPoolKey;  // reused
  const TMoveList FNoMoves;
  std::vector<TRecipePtr> FGreedyRecipes;
  std::deque<std::string> FKeys;                // per search depth, reused
  std::deque<std::vector<TMove>> FMovesAt;      // per search depth, reused; stays put as it grows
  std::vector<std::vector<std::uint64_t>> FGroupHash;  // per group and count
  std::vector<std::uint64_t> FPoolHash;                // per shared pool, while used
  std::uint64_t FHash = 0;                             // of the current counts and pools
  std::size_t FDepth = 0;
  bool FBillMode = false;
  bool FProgramProves = false;  // GLPK proved the whole cart's best savings within its share
  std::optional<bool> FHasMixByUnits;  // whether recipes sorted are of mixes the program holds and splits by units
  int FProgramSettles = 0, FProgramMisses = 0;  // of the program's proofs in Reaches
  bool FNearPlans = true;
  int FNearPlansReached = 0;
  mutable std::int64_t FSavingsStep = 0;  // SavingsStep, once worked out
  int FByUnitsSettles = 0, FByUnitsMisses = 0;  // of the proofs first asked with the mixes by units
  bool FProgramPlanSavesMost = false;  // and the program's first plan saves that much
  bool FLinesWeightSettled = false;
  TPlanWeight FProgramBound = Unbounded;  // what it proved of the whole cart's best weight
  TPlanWeight FLevelsBound = Unbounded;   // what SettleByPoolLevels proved of it
  bool FInCents = false;                  // see InCents
  // A lattice SettleByPoolLevels kept, and per group, the pools whose level spends it.
  struct TLevelLattice {
    std::vector<std::uint64_t> SpentBy;
    TLatticeValues Values;
  };
  std::vector<TLevelPool> FLevelPools;
  std::vector<TLevelLattice> FLevelLattices;  // together they hold every plan of FLevelsBound
  TPlanWeight FPathWeight = 0;                // of the recipes applied since they were kept
  std::optional<TPlan> FProgramPlan;       // a plan of that weight, when it proved the weight whole
  // Plans Run has in hand, and while Descend follows a path that is part of one of the target's
  // weight, the rest of that plan (in SameMoveBefore order).
  std::vector<TPlan> FKnownPlans;
  std::vector<const TRecipe*> FWitnessLeft;
  bool FWitnessOnPath = false;
  std::uint64_t FStepsBeforeProgram = 20'000;
  int FBillProgramFromUnits = 20;
  std::size_t FPoolMovesAtOnce = 64;
  std::size_t FPoolRunLeast = 8;
  int FPoolRunsRuledOut = 0;  // by the bound or the program
  int FPoolBoxesRuledOut = 0;  // by the program
  double FRecipeRunsFrom = RecipeRunsFromShare;
  int FRecipeRunsRuledOut = 0;
  TRunCosts FRecipeRunCosts;  // of other recipes' runs, over every state
  bool FBoxesAlways = false;
  std::optional<TProgramRelaxed> FProgramRelaxed;  // of the program at the start, when solved
  std::optional<TLatticeValues> FLatticePlanned;  // see PlanLattice
  TPlanWeight FLatticePlannedFor = 0;             // the weight it was planned for
  std::optional<TLatticeValues> FLattice;         // see SettleByLattice
  TPlanWeight FLatticeReached = 0;                // the weight it was made for
  std::unordered_map<const TRecipe*, std::size_t> FProgramRecipe;  // the program's index of each recipe
  TPlanWeight FDescendTarget = 0;  // the weight Descend settles the plan of, from the start
  double FDescendLoss = 0;         // what the moves Descend followed from the start lose
};
