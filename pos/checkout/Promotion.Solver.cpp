#include "Promotion.Solver.h"

#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::vector<const TRecipe*> RecipesOf(const TPlan& plan) {
  std::vector<const TRecipe*> recipes;
  for (const TPlanNode* node = plan.Recipes; node; node = node->Next) recipes.push_back(node->Recipe);
  return recipes;
}

// What one call built: recipes, pool moves, remembered states.
struct TSolverWork {
  std::unique_ptr<TPromotionSolverState> State;
  std::unique_ptr<TPromotionSearch> Search;
};

// Giving back tens of megabytes takes longer than the few milliseconds a call may run past its
// budget: a large call's memory is released on a thread of its own, a small one's at once. That
// thread waits a moment first, for the call to return: started at once, on a single core it took
// the caller's core for up to fifteen milliseconds, past the budget. It does not step down to idle
// priority, as it once did: with another process busy on the same core it then hardly ran, and
// the next call, waiting for the allocator's lock it held, returned after up to 2.7 seconds.
constexpr auto ReleaseDelay = std::chrono::milliseconds(2);

void Release(TSolverWork work) {
  if (work.State->MemoryCounted() < (std::size_t(4) << 20)) return;
  try {
    std::thread([dropped = std::move(work)]() mutable {
      std::this_thread::sleep_for(ReleaseDelay);
      dropped = {};
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: released here after all.
  }
}

// From this many units the search may not finish, and an integer program then finds a better
// allocation than the quick plans in a part of the budget. Smaller carts are always settled.
constexpr int ProgrammedFromUnits = 20;
constexpr double ProgrammedShare = 0.3;
// Up to this many units, where GLPK proves nothing within its brief share (below), the search
// mostly settles the cart sooner than GLPK would: the program has its full share only once the
// search has run until SearchBeforeProgramShare without settling it. The search then goes on
// from what it learnt, so stopping it early for the program loses little of its work.
constexpr int ProgramLaterUpToUnits = 60;
constexpr double SearchBeforeProgramShare = 0.2;
// Where the program proves its plan the best, the search over equal plans mostly settles the order
// in a few milliseconds; where it has not until this share, the lattice (when planned, and no
// larger than those worked out first) takes over.
constexpr double SearchBeforeLatticeShare = 0.1;
// A lattice within LatticeFirstSteps settles the order in ten to twenty milliseconds, where such a
// search mostly settled it within a few or not before that cap at all: before such a lattice, the
// search has this share from when it starts. It has the same before larger lattices over the
// levels where GLPK proved the savings but not the best weight, which the search then mostly does
// not settle either; not where GLPK proved both, or where a quick plan is the best: the search
// settled such carts in twenty milliseconds, where their lattice took a hundred.
constexpr double SearchBeforeSmallLatticeShare = 0.03;
constexpr double PoolLastShare = 0.125;
// The bound that shows no plan beats the best quick one has this share from when it starts: as a
// share of the whole budget, a quick pass slowed by a busy machine had left it none on carts it
// settles in under a millisecond, which then took five times as long and more.
constexpr double QuickProofShare = 0.01;
// Lattices this small, within the cache, are worked out before the integer program (at most a few
// tens of milliseconds, where GLPK mostly takes its whole share on such carts without a proof);
// larger ones only where GLPK does not prove the best allocation within a smaller share than usual.
// From LatticeGlanceSteps a lattice takes some thirty milliseconds or more, where GLPK proves the
// best allocation of some carts in five: GLPK has a glance first (ProgrammedGlanceShare), and the
// lattice follows where it proves nothing.
constexpr std::uint64_t LatticeFirstSteps = 80'000'000;
constexpr std::size_t LatticeFirstBytes = std::size_t(6) << 20;
constexpr std::uint64_t LatticeGlanceSteps = 40'000'000;
constexpr double ProgrammedGlanceShare = 0.02;
// The lattice of counts follows the glance up to this size, past the cache too: on carts where
// GLPK's brief share proved nothing it settled the cart in fifteen to forty milliseconds after it.
// (The lattices over the levels do not: where GLPK proves nothing in its glance, its brief share
// mostly still proves the cart sooner than they settle it.)
constexpr std::uint64_t CountsGlanceSteps = 150'000'000;
constexpr std::size_t CountsGlanceBytes = std::size_t(32) << 20;
// Where a quick plan is known to be the best, only the order among equal plans is left, which
// the search mostly settles in a millisecond or two: a lattice for it only when it is that quick,
// or a little larger where it stays within the cache (dense carts' searches can take a hundred).
constexpr std::uint64_t LatticeForOrderSteps = 1'500'000;
constexpr std::uint64_t LatticeForOrderInCacheSteps = 4'000'000;
constexpr std::size_t LatticeForOrderInCacheBytes = std::size_t(1) << 20;
// Where the program proves its plan the best, the search over equal plans on carts with pools over
// several groups takes a hundred milliseconds or more: lattices for it up to this size.
constexpr std::uint64_t LatticeForProvedSteps = 32'000'000;
// Larger ones, up to this size, only once the search over equal plans has run until
// SearchBeforeLatticeShare without settling the order: on such carts it mostly ran out of budget
// disproving a single move, which the lattices settle in a few tens of milliseconds.
constexpr std::uint64_t LatticeForOrderLaterSteps = 400'000'000;
constexpr std::size_t LatticeForOrderLaterBytes = std::size_t(32) << 20;
// Before a larger lattice, and first on smaller carts, GLPK has this share of the budget from
// when it starts: where it proves the best allocation on such carts, it mostly does so within
// twenty milliseconds, and a share that ends near there makes the time a cart takes a toss-up.
constexpr double ProgrammedBriefShare = 0.08;
// Where a lattice is to follow that brief share, GLPK's search for the best weight among the plans
// that save the most has at most this share of it: the lattice settles that weight anyway, where
// GLPK mostly proved it in a few milliseconds or not in twenty.
constexpr double ProgrammedRankBeforeLatticeShare = 0.03;
// The lattices over the pools' levels take at most this share of the budget, before the program
// (where their first lattice is small) or after it. Where the program is to have a second turn
// (it proved nothing in its brief share), they stop sooner: running until PoolLevelsShare without
// settling the cart, they left that turn a few milliseconds, and the cart came back up to 9 %
// below the best allocation.
constexpr double PoolLevelsFirstShare = 0.5;
constexpr double PoolLevelsShare = 0.6;
constexpr double PoolLevelsBeforeProgramAgainShare = 0.35;
// Before the bill pass, GLPK's plans for the minimum spends have this share of the budget.
constexpr double ThresholdPlansShare = 0.25;
// Then the exchanges that bring plans closer to the thresholds have this share.
constexpr double ExchangeShare = 0.05;
// Where a minimum spend may still pay more than the best line savings, the search on the lines
// leaves those two shares: on carts it does not settle, it took the whole budget, the plans under
// the thresholds never ran, and the call came back 2.4 % below the best allocation, on any budget.
constexpr double LinesBeforeBillShare = 1.0 - ThresholdPlansShare - ExchangeShare;
// Where GLPK proved the best savings in its share but not the best weight (priority, then fewer
// applications), the search mostly settles the weight soon; where it has not by
// SearchBeforeRankShare, GLPK has a second turn for the weight alone, from the best plan in hand
// (the savings then take it no time).
constexpr double SearchBeforeRankShare = 0.15;
constexpr double RankShare = 0.2;

}  // namespace

std::vector<TPromotionCandidate> SolvePromotions(const std::vector<TPromotion>& rules,
                                                 const std::vector<TPromotionCartUnit>& units,
                                                 const TOrderDiscountFunction& orderDiscount,
                                                 const std::vector<Currency>& thresholds,
                                                 int budgetMilliseconds, bool& finished,
                                                 const TPromotionTicks& ticks) {
  TSolverWork work{std::make_unique<TPromotionSolverState>(rules, budgetMilliseconds, ticks), nullptr};
  TPromotionSolverState& state = *work.State;
  state.BuildGroups(units);
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) state.PrepareRule(int(i));
  }
  work.Search = std::make_unique<TPromotionSearch>(state, orderDiscount, thresholds);
  TPromotionSearch& search = *work.Search;
  const TPlan incumbent = search.Incumbent();
  for (std::size_t i = 0; i < state.Rules.size(); ++i) {
    if (state.Rules[i].Kind == TPromotionKind::pkItemDiscount) continue;
    state.PrepareRule(int(i));
    if (state.DeadlineReached()) break;
  }
  state.PoolUsed.assign(state.Pools.size(), 0);
  // The best quick plan: what a search cut short by the budget still has to give.
  TPlan quick;
  const auto keep = [&quick](const TPlan& plan) {
    if (IsBetterPlan(plan, quick)) quick = plan;
  };
  using TRank = TPromotionSearch::TGreedyRank;
  for (const TRank rank : {TRank::PerUnit, TRank::PerPrice, TRank::Whole}) {
    for (const bool poolsLast : {false, true}) {
      if (!poolsLast || !state.Pools.empty()) keep(search.Greedy(rank, poolsLast));
    }
  }
  search.PreparePrices();
  for (const bool poolsLast : {false, true}) {
    if (!poolsLast || !state.Pools.empty()) keep(search.Rounded(poolsLast));
  }
  // Often no plan beats the best quick one on the lines, and the whole-application bound shows it
  // at once; then only the order among equal plans is left to the search, which the integer
  // program still serves with its relaxation and proofs. Otherwise the whole allocation as an
  // integer program, before the search takes the rest of the budget (with the program's plan in
  // hand, the search skips more of what cannot beat it); the program also serves the bill pass
  // with its plans for the thresholds.
  // Whether leaving some minimum spend to pay might beat line savings this large (the bill pass).
  const auto thresholdWorthTrying = [&](Currency lineSavings) {
    return orderDiscount && std::any_of(thresholds.begin(), thresholds.end(),
                                        [&](Currency t) { return search.ThresholdWorthTrying(t, lineSavings); });
  };
  TPlan best = IsBetterPlan(incumbent, quick) ? incumbent : quick;
  const bool quickIsBest =
      !thresholdWorthTrying(best.Score) && search.NothingBeats(best, state.ShareSpent() + QuickProofShare);
  keep(best);
  std::vector<TPlan> programmed;
  // For each minimum spend worth keeping to, the quick allocations that leave it to pay: the bill
  // pass then starts from a plan that keeps to it, which the search rarely meets in its budget.
  // Made now, as the search on the lines may leave no time for them. Their scores are line
  // savings, like the program's plans.
  std::vector<TPlan> underThresholds;
  if (orderDiscount) {
    for (const Currency threshold : thresholds) {
      if (!search.ThresholdWorthTrying(threshold, best.Score)) continue;
      for (const TRank rank : {TRank::PerUnit, TRank::PerPrice, TRank::Whole}) {
        underThresholds.push_back(search.Greedy(rank, false, state.CartTotal - threshold));
      }
    }
  }
  const bool programs = int(units.size()) >= ProgrammedFromUnits;
  // Where the lattice of counts is small, it gives the best weight exactly, and the search then
  // needs neither the program nor the pool-last plans; where a quick plan is the best, it still
  // tells Descend at once which moves reach it. Where it is larger, GLPK proves most carts
  // sooner; the lattice then settles what GLPK does not prove in a smaller share. Where shared
  // pools span groups, lattices over their reward levels do the same.
  const bool byLattice = !thresholdWorthTrying(best.Score);
  const std::optional<TLatticeWork> latticeWork = byLattice ? search.PlanLattice(search.WeightOf(best)) : std::nullopt;
  std::optional<TLatticeWork> levelWork;
  if (byLattice && !latticeWork) levelWork = search.PlanPoolLevels(search.WeightOf(best));
  const auto settleByLevels = [&](double share) {
    TPlan start = IsBetterPlan(quick, best) ? quick : best;
    const bool proved = search.SettleByPoolLevels(start, share);
    keep(start);
    return proved;
  };
  const auto first = [&](const std::optional<TLatticeWork>& work) {
    if (!work || !programs) return bool(work);
    if (quickIsBest) {
      return (work->Steps <= LatticeForOrderSteps && work->Bytes <= LatticeFirstBytes) ||
             (work->Steps <= LatticeForOrderInCacheSteps && work->Bytes <= LatticeForOrderInCacheBytes);
    }
    return work->Steps <= LatticeGlanceSteps && work->Bytes <= LatticeFirstBytes;
  };
  const auto glanceFirst = [&](const std::optional<TLatticeWork>& work, std::uint64_t steps, std::size_t bytes) {
    return work && programs && !quickIsBest && !first(work) && work->Steps <= steps && work->Bytes <= bytes;
  };
  const bool latticeFirst = first(latticeWork);
  const bool levelsFirst = first(levelWork);
  const bool glance = glanceFirst(latticeWork, CountsGlanceSteps, CountsGlanceBytes) ||
                      glanceFirst(levelWork, LatticeFirstSteps, LatticeFirstBytes);
  bool settled = latticeFirst && search.SettleByLattice();
  if (levelsFirst) settled = settleByLevels(PoolLevelsFirstShare);
  if (programs && quickIsBest && !settled) search.PrepareProgramProofs();
  const bool programLater = int(units.size()) <= ProgramLaterUpToUnits;
  bool programUnproved = false;
  if (programs && !quickIsBest && !settled) {
    const bool latticeAfter = (latticeWork && !latticeFirst) || (levelWork && !levelsFirst);
    const bool brief = latticeAfter || programLater;
    const double briefShare = glance ? ProgrammedGlanceShare : ProgrammedBriefShare;
    const std::optional<double> rankShare =
        latticeAfter ? std::optional<double>(ProgrammedRankBeforeLatticeShare) : std::nullopt;
    programmed = search.Programmed(thresholds, brief ? state.ShareSpent() + briefShare : ProgrammedShare, &best, rankShare);
    programUnproved = !search.ProgramProves();
  }
  if (!programmed.empty()) keep(programmed.front());
  const bool latticeLeft = latticeWork && !latticeFirst && !quickIsBest && !settled;
  const auto settleByLattice = [&] {
    return search.PlanLattice(search.WeightOf(IsBetterPlan(quick, best) ? quick : best)) && search.SettleByLattice();
  };
  if (latticeLeft && !search.ProgramPlanSavesMost()) settled = settleByLattice();
  const bool latticeLater = latticeLeft && search.ProgramPlanSavesMost() && latticeWork->Steps <= LatticeFirstSteps;
  // Where the program's plan is proved to save the most, only the order of equal plans is left:
  // the lattices over the levels still serve Descend, if they are not too large, or if they were to
  // go first but for GLPK's glance and it proved only the savings (the search over equal plans then
  // took the rest of the budget on a cart whose levels took fifteen milliseconds).
  const bool glanceLeftWeight = glance && !search.ProgramProvesWeight();
  const bool levelsForOrder = levelWork && (levelWork->Steps <= LatticeForProvedSteps || glanceLeftWeight) &&
                              levelWork->Bytes <= LatticeFirstBytes;
  if (levelWork && !levelsFirst && !quickIsBest && !settled && (!search.ProgramPlanSavesMost() || levelsForOrder)) {
    settled = settleByLevels(programLater && programUnproved ? PoolLevelsBeforeProgramAgainShare : PoolLevelsShare);
  }
  const bool levelsLater = levelWork && !levelsFirst && !settled &&
                           (quickIsBest || (search.ProgramPlanSavesMost() && !levelsForOrder)) &&
                           levelWork->Steps <= LatticeForOrderLaterSteps && levelWork->Bytes <= LatticeForOrderLaterBytes;
  const bool rankLater = programs && !quickIsBest && !settled && !latticeLater && !levelsLater &&
                         search.ProgramPlanSavesMost() && !search.ProgramProvesWeight();
  // Plans with the pools last, unless the program's plan is proved to save the most there is;
  // where the program has its full share later, they wait for it too.
  const bool poolsLast = !quickIsBest && !settled && !search.ProgramPlanSavesMost();
  const bool programAgain = programLater && programUnproved && !search.SettledByLattices();
  if (poolsLast && !programAgain) keep(search.PoolLast((programs ? ProgrammedShare : 0.0) + PoolLastShare));
  if (IsBetterPlan(quick, best)) best = quick;
  const auto runOnLines = [&] {
    if (std::optional<TPlan> found = search.Run(false, search.WeightOf(best) - 1, &best)) {
      if (IsBetterPlan(*found, best)) best = *found;
    }
  };
  // Caps the search on the lines where a minimum spend may still pay more than the best line
  // savings, so that the bill pass has its shares: true where it does.
  const auto capForBill = [&] {
    const bool worth = thresholdWorthTrying(best.Score);
    if (worth) state.CapShare(LinesBeforeBillShare);
    return worth;
  };
  // Whether the search on the lines was stopped for the bill pass: it has not finished then.
  bool linesCut = false;
  if (!state.DeadlineHit()) {
    // On carts this small, the null-window searches Descend asks of its moves mostly end at once,
    // but a few run for a hundred milliseconds and more, which GLPK mostly settles in a few: its
    // proofs serve them also where lattices settled the best weight before the program ran, or
    // where the program proved nothing of the whole cart in its share.
    if (programs && programLater && !search.ProgramProves()) search.PrepareProgramProofs();
    if (!search.SettledByLattices()) search.PrepareGroupBound();
    bool billCap = false;
    if (programAgain) {
      state.CapShare(SearchBeforeProgramShare);
    } else if (latticeLater || levelsLater) {
      const bool soon = latticeLater || (levelWork->Steps <= LatticeFirstSteps && levelWork->Bytes <= LatticeFirstBytes) ||
                        (search.ProgramPlanSavesMost() && !search.ProgramProvesWeight());
      state.CapShare(soon ? std::min(SearchBeforeLatticeShare, state.ShareSpent() + SearchBeforeSmallLatticeShare)
                          : SearchBeforeLatticeShare);
    } else if (rankLater) {
      state.CapShare(SearchBeforeRankShare);
    } else {
      billCap = capForBill();
    }
    runOnLines();
    const bool capped = state.LiftShareCap() && !state.DeadlineHit();
    linesCut = capped && billCap;
    // A pass stopped by its cap has not finished: after the turn of the lattices or the program it
    // was stopped for, it goes on from the best plan in hand and from what it learnt, also where
    // that turn is left out or settles nothing.
    if (capped && latticeLater) settleByLattice();
    if (capped && rankLater && !search.LinesWeightSettled()) {
      std::vector<TPlan> ranked = search.Programmed({}, state.ShareSpent() + RankShare, &best);
      if (!ranked.empty()) keep(ranked.front());
    }
    if (capped && levelsLater) settleByLevels(PoolLevelsShare);
    // Where the capped pass has shown the best weight already, neither the pool-last plans nor the
    // program can beat it: its turn only took a hundred milliseconds from the order of equal plans.
    if (capped && programAgain && !search.LinesWeightSettled()) {
      const double poolsLastUntil = SearchBeforeProgramShare + (poolsLast ? PoolLastShare : 0.0);
      if (poolsLast) keep(search.PoolLast(poolsLastUntil));
      if (IsBetterPlan(quick, best)) best = quick;
      std::vector<TPlan> more = search.Programmed(thresholds, poolsLastUntil + ProgrammedShare, &best);
      if (!more.empty()) keep(more.front());
      programmed.insert(programmed.end(), more.begin(), more.end());
    }
    if (capped && !billCap) {
      if (IsBetterPlan(quick, best)) best = quick;
      const bool billLeft = capForBill();
      if (!state.DeadlineHit()) runOnLines();
      linesCut = state.LiftShareCap() && billLeft && !state.DeadlineHit();
    }
  }

  if (orderDiscount) {
    const bool worthRerun = thresholdWorthTrying(best.Score);
    // Every plan in hand with its bill discount; the bill pass then looks only above the best.
    std::vector<TPlan> inHand = std::move(programmed);
    if (programs && worthRerun && !state.DeadlineHit()) {
      // The program's plans for the thresholds, made in what its brief share left of its time, or
      // not at all where lattices settled the lines, now with time of their own: the bill pass
      // seldom comes as close to a threshold as they do.
      std::vector<TPlan> kept = search.ProgrammedUnderThresholds(thresholds, best.Score, state.ShareSpent() + ThresholdPlansShare);
      inHand.insert(inHand.end(), kept.begin(), kept.end());
    }
    inHand.insert(inHand.end(), underThresholds.begin(), underThresholds.end());
    if (worthRerun && !state.DeadlineHit()) {
      // Nearer a threshold than any of those: exchanges from the best plan on the lines, which
      // saves too much to keep to it, and from the closest plan that keeps to it.
      const double until = state.ShareSpent() + ExchangeShare;
      for (const Currency threshold : thresholds) {
        if (!search.ThresholdWorthTrying(threshold, best.Score)) continue;
        const Currency most = state.CartTotal - threshold;
        const TPlan* closest = nullptr;
        for (const TPlan& plan : inHand) {
          if (plan.Score <= most && (!closest || plan.Score > closest->Score)) closest = &plan;
        }
        if (closest && closest->Score == most) continue;
        const double half = closest ? state.ShareSpent() + (until - state.ShareSpent()) / 2 : until;
        std::vector<TPlan> closer{search.CloserUnder(best, most, half)};
        if (closest) closer.push_back(search.CloserUnder(*closest, most, until));
        inHand.insert(inHand.end(), closer.begin(), closer.end());
      }
    }
    inHand.push_back(incumbent);
    inHand.push_back(quick);
    best.Score += search.OrderDiscountOf(state.CartTotal - best.Score);
    for (TPlan& plan : inHand) {
      plan.Score += search.OrderDiscountOf(state.CartTotal - plan.Score);
      if (IsBetterPlan(plan, best)) best = plan;
    }
    if (worthRerun && !state.DeadlineHit()) {
      search.PrepareGroupBound();
      if (std::optional<TPlan> billPlan = search.Run(true, search.WeightOf(best) - 1, &best)) {
        if (IsBetterPlan(*billPlan, best)) best = std::move(*billPlan);
      }
    }
  }

  finished = !state.DeadlineHit() && !linesCut;
  std::vector<TPromotionCandidate> result = state.Materialize(RecipesOf(best));
  Release(std::move(work));
  return result;
}
