#include "Promotion.Solver.Search.h"

#include <algorithm>
#include <climits>
#include <numeric>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Relaxations NothingBeats may solve: most carts it settles take a handful.
constexpr int QuickProofNodes = 300;
// On large carts the whole-application bound at the start of a pass runs until the budget ends
// without settling; each whole allocation it meets becomes a plan completed by the quick
// allocation of the units left, which a spent budget cuts short.
constexpr double AllocatedBeforeShare = 0.9;
// The bill pass searches this many times the work of a null-window search before the program is
// asked what beats its best plan: on small carts the search settles in a few milliseconds what
// took the program tens of them.
constexpr std::uint64_t BillSearchFirst = 5;
// What a program's box of a run of moves (see RunRulesOut) is taken to cost, as a share of the
// budget, until one has been asked for: on dense 40-unit carts a pool's took one to three
// milliseconds.
constexpr double FirstBoxShare = 1.0 / 256;
// The moves of a state whose states after them the search asks the memo to load ahead: the later
// ones are mostly cut off by the bound before their turn, or left the cache again before it. A
// shared pool may have tens of thousands of moves from a state, and hashing all of them once took
// twenty milliseconds that no step counted, past the budget.
constexpr std::size_t PrefetchedMoves = 64;
// Plans the program may find in turn, each better than the last, before the search goes on.
constexpr int BillProofTurns = 4;
// Of what is left of the budget then, the part each of those turns may take: where the program
// does not settle the bill pass, the search after it seldom does either.
constexpr double BillProofShare = 0.5;

}  // namespace

std::optional<TPlan> TPromotionSearch::Run(bool billMode, TPlanWeight above, const TPlan* inHand) {
  // What the memo holds of a state is true of it whatever a pass looks for, so a pass on the lines
  // goes on from what an earlier one cut short learnt. The bill pass's states are others.
  if (!FMemo || billMode != FBillMode) FMemo = std::make_unique<TStateMemo<TStateValue>>(&FArena);
  FBillMode = billMode;
  FKnownPlans.clear();
  if (inHand) FKnownPlans.push_back(*inHand);
  if (FProgramPlan && !billMode) FKnownPlans.push_back(*FProgramPlan);
  // The lattice knows the best weight on the lines: only the order of equal plans is left.
  if (!billMode && FLattice) {
    const TPlanWeight best = FromCents(FLattice->Best());
    if (best <= above) return std::nullopt;
    if (inHand && WeightOf(*inHand) > above) RememberPlan(Currency(), *inHand);
    FLinesWeightSettled = true;
    TPlan plan;
    if (Descend(Currency(), best, plan)) return plan;
    if (S.DeadlineHit()) return std::nullopt;
  }
  const TPlanWeight bill = BillBound(Currency());
  // What the program (or the lattices over the levels) proved of the whole cart bounds the pass on
  // the lines. When it is the weight of a plan in hand, the whole-application bound has nothing
  // left to settle (on dense carts it took the rest of the budget trying). It bounds the line
  // savings of the bill pass's plans too, the bill discount on top, which is all the bill pass
  // takes of the whole-application bound.
  const TPlanWeight linesProved = std::min(FProgramBound, FLevelsBound);
  const TPlanWeight proved = billMode ? Unbounded : linesProved;
  TBranchedBound whole;
  std::optional<TPlan> allocated;
  if (proved == above + 1) whole = {proved, true, {}};
  else if (billMode && linesProved < Unbounded) whole = {linesProved, false, {}};
  else if (billMode) whole = WholeBound(above + 1 - bill, Unbounded);
  else whole = WholeBound(above + 1, Unbounded, AllocatedBeforeShare, &allocated);
  TPlanWeight reachable = std::min(Whole(WithBill(Currency(), whole.Bound)), proved);
  if (reachable <= above) return std::nullopt;
  if (!billMode && FProgramPlan && WeightOf(*FProgramPlan) > above) RememberPlan(Currency(), *FProgramPlan);
  if (inHand && WeightOf(*inHand) > above) RememberPlan(Currency(), *inHand);
  std::optional<TPlan> found;
  if (allocated && WeightOf(*allocated) > above) {
    FKnownPlans.push_back(*allocated);
    above = WeightOf(*allocated) - 1;
    found = std::move(allocated);
  }
  // The bill pass's bound is loose on the rank, and on the savings where no plan leaves exactly a
  // threshold to pay. Most bill passes end within a short search all the same; where it runs on,
  // the program may settle what beats the best plan known sooner. What the search learnt stays.
  if (billMode && inHand && WeightOf(*inHand) == above + 1 && reachable > above + 1 && !S.DeadlineHit()) {
    S.CapWork(BillSearchFirst * FStepsBeforeProgram);
    Search(Currency(), above, Unbounded);
    if (S.LiftWorkCap() && !S.DeadlineHit() && UnitsLeft() >= FBillProgramFromUnits) reachable = BillByProgram(reachable);
  }
  // When a plan in hand meets the bound, or the bound is settled without shared pools (whose
  // columns in the relaxation stand for more plans than there are) and outside the bill pass
  // (whose discount is only bounded), the bound is the best plan's weight: only the order of
  // equal plans is left to settle.
  if ((reachable == above + 1 || (whole.Settled && S.Pools.empty() && !billMode)) && !S.DeadlineHit()) {
    if (!billMode) FLinesWeightSettled = true;
    TPlan plan;
    if (Descend(Currency(), reachable, plan)) return plan;
    if (S.DeadlineHit()) return found;
  }
  if (TStateValue* root = FindState(Currency())) root->High = std::min(root->High, reachable);
  else AddState(Currency(), reachable);
  const TPlanWeight best = Search(Currency(), above, Unbounded);
  if (!S.DeadlineHit()) {
    if (!billMode) FLinesWeightSettled = true;
    if (best <= above) return found;
    TPlan plan;
    if (Descend(Currency(), best, plan)) return plan;
  }
  const TStateValue* root = FindState(Currency());
  if (!root || root->Low <= above) return found;
  return Witness(Currency());
}

bool TPromotionSearch::SameMoveBefore(const TRecipe* a, const TRecipe* b) {
  if (a->RuleIndex != b->RuleIndex) return a->RuleIndex < b->RuleIndex;
  if (a->PoolIndex != b->PoolIndex) return a->PoolIndex < b->PoolIndex;
  return a->Key < b->Key;
}

bool TPromotionSearch::CandidateBefore(const TRecipe* a, const TRecipe* b) {
  if (a->Discount != b->Discount) return a->Discount > b->Discount;
  if (a->RuleIndex != b->RuleIndex) return a->RuleIndex < b->RuleIndex;
  if (a->UsedText != b->UsedText) return a->UsedText < b->UsedText;
  return a->RewardsText < b->RewardsText;
}

bool TPromotionSearch::MoveBefore(const TMove& a, const TMove& b) {
  if (a.Slack != b.Slack) return a.Slack < b.Slack;
  return CandidateBefore(a.Recipe, b.Recipe);
}

bool TPromotionSearch::Fits(const TRecipe& recipe) const {
  return std::all_of(recipe.Takes.begin(), recipe.Takes.end(),
                     [&](const auto& take) { return S.Remaining[take.first] >= take.second; });
}

TPlanWeight TPromotionSearch::GroupBoundAfter(const TRecipe& recipe) const {
  if (FGroupBest.empty()) return Unbounded;
  TPlanWeight after = FGroupBound;
  for (const auto& [g, count] : recipe.Takes) {
    const std::vector<TPlanWeight>& best = FGroupBest[std::size_t(g)];
    const int remaining = S.Remaining[std::size_t(g)];
    after -= best[std::size_t(remaining)] - best[std::size_t(remaining - count)];
  }
  return after;
}

TPromotionSearch::TOpenColumns TPromotionSearch::OpenColumns(TOpenScratch& scratch, int closing) const {
  const auto open = [&](int pool) { return pool < 0 || (pool != closing && S.PoolUsed[std::size_t(pool)] == 0); };
  if (closing < 0 && !AnyPoolUsed()) {
    return {FBoundColumns, FBoundOrigin};
  }
  scratch.Columns.clear();
  scratch.Origin.clear();
  for (std::size_t i = 0; i < FBoundColumns.size(); ++i) {
    if (!open(FColumnPool[FBoundOrigin[i]])) continue;
    scratch.Columns.push_back(FBoundColumns[i]);
    scratch.Origin.push_back(FBoundOrigin[i]);
  }
  return {scratch.Columns, scratch.Origin};
}

TBranchedBound TPromotionSearch::BoundOver(const TOpenColumns& open, TPlanWeight atLeast, TPlanWeight enough, int mostNodes,
                                           const std::function<bool()>& stop, const TAllocationFound& found) const {
  const auto perColumn = [&](const std::vector<int>& applied) {
    std::vector<int> all(FColumns.size(), 0);
    for (std::size_t i = 0; i < open.Origin.size(); ++i) all[open.Origin[i]] = applied[i];
    return all;
  };
  TAllocationFound foundPerColumn;
  if (found) foundPerColumn = [&](const std::vector<int>& applied) { found(perColumn(applied)); };
  TBranchedBound whole = BranchedBound(S.Remaining, open.Columns, FCuts, FAppScale, static_cast<long double>(FScoreScale) * 100,
                                       atLeast, enough, mostNodes, stop, foundPerColumn);
  if (!whole.Best.empty()) whole.Best = perColumn(whole.Best);
  return whole;
}

bool TPromotionSearch::NothingBeats(TPlan& plan, double share) {
  TOpenScratch scratch;
  const TBranchedBound whole = BoundOver(OpenColumns(scratch, -1), WeightOf(plan) + 1, Unbounded, QuickProofNodes,
                                         [&] { return S.DeadlineReached() || S.BudgetShareSpent(share); });
  if (!whole.Best.empty()) {
    TPlan allocated = Allocated(whole.Best);
    if (IsBetterPlan(allocated, plan)) plan = std::move(allocated);
  }
  return Whole(whole.Bound) <= WeightOf(plan) && !S.DeadlineHit();
}

TBranchedBound TPromotionSearch::WholeBound(TPlanWeight atLeast, TPlanWeight enough, double share,
                                            std::optional<TPlan>* allocated, int nodes) {
  TOpenScratch scratch;
  TAllocationFound found;
  if (allocated) {
    found = [&](const std::vector<int>& applied) {
      TPlan plan = Allocated(applied);
      if (!*allocated || IsBetterPlan(plan, **allocated)) *allocated = std::move(plan);
    };
  }
  return BoundOver(OpenColumns(scratch, -1), atLeast, enough, nodes,
                   [this, share] { return S.DeadlineReached() || S.BudgetShareSpent(share); }, found);
}

TWholePrices TPromotionSearch::WholePricesNow(int closing) {
  TOpenScratch scratch;
  return WholePrices(S.Remaining, OpenColumns(scratch, closing).Columns, FCuts, static_cast<long double>(FScoreScale) * 100,
                     [this] { return S.DeadlineReached(); });
}

const TPromotionSearch::TMoveList& TPromotionSearch::PoolMovesNow(int pool, TPlanWeight mostSlack, bool& leftOut) {
  leftOut = false;
  std::string& key = FPoolKey;
  key.assign(1, char(pool));
  for (int g : S.Pools[std::size_t(pool)].Groups) AppendCount(key, S.Remaining[std::size_t(g)]);
  auto known = FPoolMoves.find(std::string_view(key));
  if (known != FPoolMoves.end() && known->second.MostSlack >= mostSlack) {
    leftOut = known->second.LeftOut;
    return known->second.Moves;
  }
  if (mostSlack < 0) {
    leftOut = true;
    return FNoMoves;
  }
  std::vector<const TRecipe*> recipes;
  const TPoolRecipeLimit limit = PoolLimit(pool, FPrices, mostSlack, SIZE_MAX);
  const bool cut = S.PoolRecipes(pool, recipes, mostSlack < Unbounded ? &limit : nullptr);
  if (S.DeadlineHit()) return FNoMoves;  // possibly cut short, and the search is over
  TMoveList moves(&FArena);
  TWorkCounter work(S);
  for (const TRecipe* recipe : recipes) {
    if (work.Step()) return FNoMoves;
    moves.push_back(MoveOf(recipe));
  }
  if (work.Done() || !work.SortStably(moves.begin(), moves.end(), MoveBefore)) return FNoMoves;
  S.CountMemory(sizeof(TMove) * moves.size() + key.size() + 8 * sizeof(void*));
  leftOut = cut;
  TPoolMoves made{cut ? mostSlack : Unbounded, cut, std::move(moves)};
  if (known != FPoolMoves.end()) {
    known->second = std::move(made);
    return known->second.Moves;
  }
  return FPoolMoves.emplace(std::pmr::string(key, &FArena), std::move(made)).first->second.Moves;
}

TPoolRecipeLimit TPromotionSearch::PoolLimit(int pool, const std::vector<TPlanWeight>& unitCost, TPlanWeight mostSlack,
                                            std::size_t mostRecipes) const {
  const int priority = S.Rules[std::size_t(S.Pools[std::size_t(pool)].RuleIndex)].Priority;
  return {&unitCost,
          [this, priority](Currency discount, int applications) {
            return TPlanWeight(discount.Raw()) * FScoreScale + TPlanWeight(applications) * priority * FPriorityScale -
                   applications * FAppScale;
          },
          mostSlack, mostRecipes};
}

bool TPromotionSearch::AppendPoolMoves(int pool, const std::vector<TPlanWeight>& unitCost, TPlanWeight mostSlack,
                                       std::size_t mostMoves, std::vector<TMove>& moves) {
  std::vector<const TRecipe*> recipes;
  const TPoolRecipeLimit limit = PoolLimit(pool, unitCost, mostSlack, mostMoves);
  S.PoolRecipes(pool, recipes, &limit);
  if (recipes.size() >= mostMoves) return false;
  TWorkCounter work(S);
  for (const TRecipe* recipe : recipes) {
    if (work.Step()) return true;
    moves.push_back(MoveOf(recipe));
  }
  return true;
}

const std::string& TPromotionSearch::StateKey(Currency savings, std::string& key) const {
  const std::size_t counts = 2 * S.Remaining.size();
  key.resize(counts + S.PoolUsed.size() + (FBillMode ? sizeof(std::int64_t) : 0));
  char* at = key.data();
  for (int count : S.Remaining) {
    *at++ = char(count & 0xFF);
    *at++ = char((count >> 8) & 0xFF);
  }
  for (int used : S.PoolUsed) *at++ = char(used);
  if (FBillMode) {
    const std::int64_t raw = savings.Raw();
    std::memcpy(at, &raw, sizeof raw);
  }
  return key;
}

void TPromotionSearch::PrepareStateHash() {
  std::uint64_t seed = 0x2545F4914F6CDD1Dull;
  const auto next = [&seed] {
    std::uint64_t z = (seed += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  FGroupHash.assign(S.Groups.size(), {});
  FHash = 0;
  for (std::size_t g = 0; g < S.Groups.size(); ++g) {
    for (int count = 0; count <= S.Remaining[g]; ++count) FGroupHash[g].push_back(next());
    FHash ^= FGroupHash[g][std::size_t(S.Remaining[g])];
  }
  FPoolHash.clear();
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    FPoolHash.push_back(next());
    if (S.PoolUsed[p] != 0) FHash ^= FPoolHash.back();
  }
}

std::uint64_t TPromotionSearch::HashAfterApplying(const TRecipe& recipe, int sign) const {
  std::uint64_t hash = FHash;
  for (const auto& [g, count] : recipe.Takes) {
    const int remaining = S.Remaining[std::size_t(g)];
    hash ^= FGroupHash[std::size_t(g)][std::size_t(remaining)] ^
            FGroupHash[std::size_t(g)][std::size_t(remaining - sign * count)];
  }
  if (recipe.PoolIndex >= 0) hash ^= FPoolHash[std::size_t(recipe.PoolIndex)];
  return hash;
}

std::uint64_t TPromotionSearch::StateHash(std::uint64_t counts, Currency savings) const {
  if (!FBillMode) return counts;
  std::uint64_t z = counts ^ (std::uint64_t(savings.Raw()) * 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 31)) * 0xBF58476D1CE4E5B9ull;
  return z ^ (z >> 29);
}

bool TPromotionSearch::IsCurrentState(std::string_view key, Currency savings) const {
  const std::size_t counts = 2 * S.Remaining.size();
  if (key.size() != counts + S.PoolUsed.size() + (FBillMode ? sizeof(std::int64_t) : 0)) return false;
  const char* at = key.data();
  for (int count : S.Remaining) {
    if (at[0] != char(count & 0xFF) || at[1] != char((count >> 8) & 0xFF)) return false;
    at += 2;
  }
  for (int used : S.PoolUsed) {
    if (*at++ != char(used)) return false;
  }
  if (!FBillMode) return true;
  const std::int64_t raw = savings.Raw();
  return std::memcmp(at, &raw, sizeof raw) == 0;
}

TPromotionSearch::TStateValue* TPromotionSearch::AddState(Currency savings, TPlanWeight high) {
  if (FKeys.size() <= FDepth) FKeys.resize(FDepth + 1);
  S.CountMemory(sizeof(TStateValue) + 2 * sizeof(std::uint64_t) + 4 * sizeof(void*) + FKeys[FDepth].size());
  return FMemo->Add(StateKey(savings, FKeys[FDepth]), {WeightOf(BasePlan(savings)), high, nullptr},
                    StateHash(FHash, savings), [this](std::size_t moved) {
                      return S.DeadlineReached(unsigned(std::min<std::size_t>(moved, 1u << 30)));
                    });
}

TPromotionSearch::TStateValue* TPromotionSearch::FindState(Currency savings) const {
  return FMemo->Find(StateHash(FHash, savings), [&](std::string_view key) { return IsCurrentState(key, savings); });
}

void TPromotionSearch::Apply(const TRecipe& recipe, int sign) {
  if (!FGroupHash.empty()) FHash = HashAfterApplying(recipe, sign);
  for (const auto& [g, count] : recipe.Takes) {
    int& remaining = S.Remaining[std::size_t(g)];
    if (!FPrices.empty()) FBound -= sign * count * FPrices[std::size_t(g)];
    if (!FGroupBest.empty()) {
      FGroupBound -= FGroupBest[std::size_t(g)][std::size_t(remaining)];
      FGroupBound += FGroupBest[std::size_t(g)][std::size_t(remaining - sign * count)];
    }
    remaining -= sign * count;
  }
  if (recipe.PoolIndex >= 0) S.PoolUsed[std::size_t(recipe.PoolIndex)] = sign > 0 ? 1 : 0;
  if (!FLevelLattices.empty()) FPathWeight += sign * RecipeWeight(recipe);
}

TPlanWeight TPromotionSearch::BillBound(Currency savings) const {
  if (!FBillMode) return 0;
  const Currency toPay = S.CartTotal - savings;
  Currency highest = OrderDiscountOf(toPay);
  for (const TThreshold& threshold : FThresholds) {
    if (threshold.Amount > toPay) break;
    highest = std::max(highest, threshold.Below);
  }
  return TPlanWeight(highest.Raw()) * FScoreScale;
}

TPlanWeight TPromotionSearch::WithBill(Currency savings, TPlanWeight rest) const {
  if (!FBillMode) return rest;
  const std::int64_t toPay = (S.CartTotal - savings).Raw();
  // What the rest saves at most, down to a whole number of savings steps (every plan saves one):
  // its ranks weigh less than RankHigh + PriorityScale either way.
  const TPlanWeight step = TPlanWeight(SavingsStep());
  const TPlanWeight saves = std::max<TPlanWeight>(0, (rest + FRankHigh + FPriorityScale) / FScoreScale) / step * step;
  const std::int64_t least = std::int64_t(std::max<TPlanWeight>(0, toPay - saves));
  const auto weigh = [this](Currency discount) { return TPlanWeight(discount.Raw()) * FScoreScale; };
  // Between two thresholds the bill discount grows no faster than the total to pay, so each
  // stretch's score is at its best where the rest saves the most: at the least any plan keeping to
  // the stretch's threshold leaves to pay, or, in the stretch of the least left to pay, where the
  // rest saves all it can. A plan that saves a step less may get as much more off the bill: its
  // score is the same and its rank any, so each stretch's bound has the highest rank.
  TPlanWeight bound = -Unbounded;
  const TThreshold* above = nullptr;  // the first threshold whose plans leave more than the least
  for (const TThreshold& threshold : FThresholds) {
    if (threshold.Least.Raw() <= least) continue;
    if (!above) above = &threshold;
    if (threshold.Least.Raw() > toPay) break;
    const TPlanWeight saved = TPlanWeight(toPay - threshold.Least.Raw()) * FScoreScale + FRankHigh;
    bound = std::max(bound, saved + weigh(threshold.AtLeast));
  }
  // The bill discount itself only where the largest one of that stretch could beat the others:
  // the bound is asked for every move tried, and the discount costs more than the rest of it.
  const TPlanWeight saved = std::max(rest, saves * FScoreScale + FRankHigh);
  if (!above || saved + weigh(above->Below) > bound) bound = std::max(bound, saved + weigh(OrderDiscountOf(Currency::FromRaw(least))));
  return bound;
}

std::int64_t TPromotionSearch::SavingsStep() const {
  if (FSavingsStep > 0) return FSavingsStep;
  std::int64_t step = 0;
  for (const TRecipePtr& recipe : S.RecipeList) step = std::gcd(step, recipe->Discount.Raw());
  for (const TSharedPool& pool : S.Pools) {
    const TPromotion& rule = S.Rules[std::size_t(pool.RuleIndex)];
    for (const int g : pool.Groups) {
      step = std::gcd(step, TPromotionSolverState::RewardDiscountFor(rule, S.Groups[std::size_t(g)].Price()).Raw());
    }
  }
  FSavingsStep = step > 0 ? step : 1;
  return FSavingsStep;
}

TPlanWeight TPromotionSearch::BillByProgram(TPlanWeight reachable) {
  for (int turn = 0; turn < BillProofTurns && !S.DeadlineHit(); ++turn) {
    const TStateValue* root = FindState(Currency());
    if (!root || reachable <= root->Low) break;
    const TPlanWeight best = root->Low;
    const double until = S.ShareSpent() + (1.0 - S.ShareSpent()) * BillProofShare;
    const std::optional<TProgramProof> proof = BillProgramProof(Currency(), best + 1, until);
    if (!proof) break;
    if (!proof->Reached) return best;
    RememberPlan(Currency(), proof->Plan);
    FKnownPlans.push_back(proof->Plan);
  }
  return reachable;
}

TPlan TPromotionSearch::BasePlan(Currency savings) const {
  TPlan plan;
  if (FBillMode) plan.Score = OrderDiscountOf(S.CartTotal - savings);
  return plan;
}

TPlanWeight TPromotionSearch::Search(Currency savings, TPlanWeight alpha, TPlanWeight beta) {
  TStateValue* known = FindState(savings);
  if (!known) known = AddState(savings, Unbounded);
  if (known->Low >= beta || known->Low == known->High) return known->Low;
  const TPlanWeight bill = BillBound(savings);
  const TPlanWeight bound = FBound + bill;
  known->High = std::min(known->High, Whole(WithBill(savings, std::min(FBound, FGroupBound))));
  if (LevelsServe()) known->High = std::min(known->High, Whole(LevelsBound()));
  if (known->High <= alpha) return known->High;
  if (S.DeadlineReached()) return known->Low;

  TPlanWeight best = known->Low;
  const TRecipe* bestMove = known->Move;
  TPlanWeight upper = best;          // at least what the branches searched could give
  TPlanWeight skipped = -Unbounded;  // at least what the branches not taken could give, unrounded
  // A bound below `limit` rounds down to at most max(alpha, best): that branch cannot beat it.
  TPlanWeight limit = Whole(std::max(alpha, best)) + FAppScale;
  std::vector<TMove>& moves = FMovesAt.size() > FDepth ? FMovesAt[FDepth] : FMovesAt.emplace_back();
  moves.clear();
  TWorkCounter work(S);
  for (const TMove& move : FMoves) {
    if (const TPlanWeight through = WithBill(savings, FBound - move.Slack); through < limit) {
      skipped = std::max(skipped, through);
      break;
    }
    if (work.Step()) return known->Low;
    if (Fits(*move.Recipe)) moves.push_back(move);
  }
  const std::size_t fromRecipes = moves.size();
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    if (S.PoolUsed[p] != 0) continue;
    bool leftOut = false;
    const TMoveList& poolMoves = PoolMovesNow(int(p), bound - limit, leftOut);
    if (leftOut) skipped = std::max(skipped, limit - 1);  // each below `limit`
    for (const TMove& move : poolMoves) {
      if (const TPlanWeight through = WithBill(savings, FBound - move.Slack); through < limit) {
        skipped = std::max(skipped, through);
        break;
      }
      if (work.Step()) return known->Low;
      moves.push_back(move);
    }
  }
  if (work.Done() || S.DeadlineHit()) return known->Low;
  if (moves.size() > fromRecipes && !work.SortStably(moves.begin(), moves.end(), MoveBefore)) return known->Low;
  for (std::size_t i = 0; i < std::min(moves.size(), PrefetchedMoves); ++i) {
    FMemo->Prefetch(StateHash(HashAfterApplying(*moves[i].Recipe, +1), savings + moves[i].Recipe->Discount));
  }

  ++FDepth;
  for (const TMove& move : moves) {
    if (work.Step()) break;
    if (const TPlanWeight through = WithBill(savings, FBound - move.Slack); through < limit) {  // and after it
      skipped = std::max(skipped, through);
      break;
    }
    const TPlanWeight byGroups = WithBill(savings, move.Weight + GroupBoundAfter(*move.Recipe));
    if (byGroups < limit) {
      skipped = std::max(skipped, byGroups);
      continue;
    }
    Apply(*move.Recipe, +1);
    if (LevelsServe()) {
      const TPlanWeight byLevels = move.Weight + LevelsBound();
      if (byLevels < limit) {
        Apply(*move.Recipe, -1);
        skipped = std::max(skipped, byLevels);
        continue;
      }
    }
    const TPlanWeight now = std::max(alpha, best);
    const TPlanWeight value = move.Weight + Search(savings + move.Recipe->Discount, now - move.Weight, beta - move.Weight);
    Apply(*move.Recipe, -1);
    if (value > now) {
      best = value;
      bestMove = move.Recipe;
      if (best >= beta || best >= known->High) break;
      limit = Whole(best) + FAppScale;
    } else {
      upper = std::max(upper, value);
    }
    if (S.DeadlineHit()) break;
  }
  --FDepth;

  if (best > known->Low) {
    known->Low = best;
    known->Move = bestMove;
  }
  if (S.DeadlineHit()) return best;
  if (best >= beta) return best;
  if (best > alpha) {
    known->High = best;
    return best;
  }
  known->High = std::min(known->High, std::max({upper, best, Whole(skipped)}));
  return known->High;
}

bool TPromotionSearch::Descend(Currency savings, TPlanWeight target, TPlan& plan,
                               const std::vector<const TRecipe*>& unreachable) {
  if (target == WeightOf(BasePlan(savings))) {  // only the empty plan weighs that much
    plan = BasePlan(savings);
    return true;
  }
  if (FDepth == 0) {
    FDescendTarget = target;
    FDescendLoss = 0;
    StartWitness(target);
  }
  TNearPrices near(S.Pools.size() + 1);
  std::vector<TMove> moves;
  if (!DescendMoves(savings, target, near, moves)) return false;
  // The recipes of the plan the memo leads to from here, for Reaches to look near. A shared pool's
  // recipe holds only where its rewards are the cheapest units it has left, which a move may change:
  // the pools are left to the search.
  std::vector<const TRecipe*> knownPlan;
  if (!FBillMode) {
    const TPlan plan = Witness(savings);
    if (WeightOf(plan) >= target) {
      for (const TPlanNode* node = plan.Recipes; node; node = node->Next) {
        if (node->Recipe->PoolIndex < 0) knownPlan.push_back(node->Recipe);
      }
    }
  }
  std::optional<TPlan> chosen;
  std::vector<const TRecipe*> missed;  // moves from here that reach no plan of the target's weight
  TWorkCounter work(S);
  std::vector<char> ruledOut(moves.size(), 0);  // by a run of moves
  TMoveRun poolRun, recipeRun;
  for (std::size_t index = 0; index < moves.size(); ++index) {
    const TMove& move = moves[index];
    if (work.Step()) return false;
    if (chosen && move.Recipe->Key != chosen->Recipes->Recipe->Key) break;
    if (ruledOut[index] || std::binary_search(unreachable.begin(), unreachable.end(), move.Recipe, SameMoveBefore)) {
      missed.push_back(move.Recipe);
      continue;
    }
    if (Whole(WithBill(savings, std::min(FBound - move.Slack, move.Weight + GroupBoundAfter(*move.Recipe)))) < target) continue;
    const double lossBefore = FDescendLoss;
    FDescendLoss += LossOf(*move.Recipe);
    if (RelaxationRulesOut(FDescendLoss)) {
      FDescendLoss = lossBefore;
      continue;
    }
    const TPlanWeight rest = target - move.Weight;
    const Currency after = savings + move.Recipe->Discount;
    // The lattice's values settle it at once; else, where the memo has not settled the state
    // after the move, the prices from here may.
    const bool byLattice = LatticeServes();
    if ((byLattice && LatticeRulesOut(*move.Recipe, rest)) ||
        (!byLattice && !MemoSettles(*move.Recipe, after, rest) &&
         Whole(WithBill(after, PricedBoundAfter(NearPrices(near, move.Recipe->PoolIndex), *move.Recipe))) < rest)) {
      FDescendLoss = lossBefore;
      missed.push_back(move.Recipe);
      continue;
    }
    // Reaches asks the lattices over the levels first, but a pool's move they rule out would
    // otherwise first have the bound over the run of moves it starts: on a dense cart whose levels
    // settled the best weight, those bounds took half the time.
    if ((move.Recipe->PoolIndex >= 0 && LevelsRuleOut(*move.Recipe, rest)) ||
        RunRulesOut(moves, index, target, move.Recipe->PoolIndex >= 0 ? poolRun : recipeRun, ruledOut)) {
      FDescendLoss = lossBefore;
      missed.push_back(move.Recipe);
      continue;
    }
    Apply(*move.Recipe, +1);
    ++FDepth;
    const TWitnessStep step = FollowWitness(*move.Recipe, after);
    const bool reaches = Reaches(after, rest, knownPlan, *move.Recipe) && !S.DeadlineHit();
    TPlan tail;
    const bool done = reaches && Descend(after, rest, tail, StillUnreachable(missed));
    BackOnWitness(step);
    --FDepth;
    Apply(*move.Recipe, -1);
    FDescendLoss = lossBefore;
    if (S.DeadlineHit()) return false;
    if (!reaches) missed.push_back(move.Recipe);
    if (!done) continue;
    const TPlan extended = Extend(tail, move.Recipe);
    if (!chosen || IsBetterPlan(extended, *chosen)) chosen = extended;
  }
  if (!chosen) return false;
  plan = *chosen;
  return true;
}

bool TPromotionSearch::DescendMoves(Currency savings, TPlanWeight target, TNearPrices& near, std::vector<TMove>& moves) {
  // A move the memo knows to reach the target: the first one in key order that does is no later.
  const TStateValue* known = FindState(savings);
  const std::pmr::string* last = known && known->Low >= target && known->Move ? &known->Move->Key : nullptr;
  TWorkCounter work(S);
  for (const TMove& move : FMoves) {
    if (work.Step()) return false;
    if (Fits(*move.Recipe) && (!last || move.Recipe->Key <= *last)) moves.push_back(move);
  }
  const TPlanWeight bill = BillBound(savings);
  for (std::size_t p = 0; p < S.Pools.size(); ++p) {
    const TSharedPool& pool = S.Pools[p];
    if (S.PoolUsed[p] != 0 || (last && std::string_view(S.RecipeKeyPrefix(pool.RuleIndex)) > std::string_view(*last))) continue;
    int units = 0;
    for (const int g : pool.Groups) units += S.Remaining[std::size_t(g)];
    if (units < pool.BuyQty + pool.RewardQty) continue;
    // Only the pool's moves through which the prices still allow the target: the search's, and
    // where those leave many, the ones from here with the pool used up.
    if (!AppendPoolMoves(int(p), FPrices, FBound + bill - target, FPoolMovesAtOnce, moves)) {
      const TWholePrices& prices = NearPrices(near, int(p));
      AppendPoolMoves(int(p), prices.Groups, PricedBound(prices, S.Remaining, FCuts) + bill - target, SIZE_MAX, moves);
    }
    if (S.DeadlineHit()) return false;
  }
  return !work.Done() && work.SortStably(moves.begin(), moves.end(), [](const TMove& a, const TMove& b) {
    if (a.Recipe->Key != b.Recipe->Key) return a.Recipe->Key < b.Recipe->Key;
    return a.Recipe->RuleIndex < b.Recipe->RuleIndex;
  });
}

const TWholePrices& TPromotionSearch::NearPrices(TNearPrices& near, int pool) {
  std::optional<TWholePrices>& prices = near[std::size_t(pool + 1)];
  if (!prices) prices = WholePricesNow(pool);
  return *prices;
}

bool TPromotionSearch::RunRulesOut(const std::vector<TMove>& moves, std::size_t at, TPlanWeight target, TMoveRun& run,
                                   std::vector<char>& ruledOut) {
  const int pool = moves[at].Recipe->PoolIndex;
  if (FBillMode || at < run.QuietUntil) return false;
  if (pool < 0 && (!FProgramProves || !S.BudgetShareSpent(FRecipeRunsFrom))) return false;
  const std::size_t least = pool < 0 ? RecipeRunLeast : FPoolRunLeast;
  TRunCosts& costs = pool < 0 ? FRecipeRunCosts : run.Costs;
  double movesSpent = costs.MovesSpent;
  std::size_t movesTaken = costs.Moves;
  if (run.TriedAt >= 0) {
    movesSpent += S.ShareSpent() - run.TriedAt;
    movesTaken += at - run.MovesFrom;
  }
  const double moveCost = movesTaken > 0 ? movesSpent / double(movesTaken) : 0.0;
  const double boxCost = costs.Boxes > 0 ? costs.BoxesSpent / costs.Boxes : FirstBoxShare;
  if (run.Size == 0) {
    run.Size = run.Quiet = least;
    if (pool < 0 && moveCost > 0) run.Size = std::max(least, std::size_t(boxCost / moveCost) + 1);
  }
  std::size_t end = at;
  while (end < moves.size() && moves[end].Recipe->PoolIndex == pool && end - at < run.Size) ++end;
  if (end - at < least) return false;
  costs.MovesSpent = movesSpent;
  costs.Moves = movesTaken;
  bool out = pool >= 0 && PoolMovesRuledOut(moves, at, end, target);
  const bool boxWorth = moveCost * double(end - at) > boxCost;
  if (!out && (boxWorth || FBoxesAlways)) {
    const double started = S.ShareSpent();
    out = pool >= 0 ? PoolBoxRuledOut(moves, at, end, target)
                    : RecipesBoxRuledOut(moves, at, end, target, FBoxesAlways ? 1.0 : moveCost * double(end - at));
    costs.BoxesSpent += S.ShareSpent() - started;
    ++costs.Boxes;
  }
  run.TriedAt = S.ShareSpent();
  run.MovesFrom = out ? end : at;
  if (out) {
    std::fill(ruledOut.begin() + std::ptrdiff_t(at), ruledOut.begin() + std::ptrdiff_t(end), char(1));
    run.Size *= 2;
    run.Quiet = least;
    ++(pool >= 0 ? FPoolRunsRuledOut : FRecipeRunsRuledOut);
    return true;
  }
  run.Size = std::max(least, run.Size / 2);
  run.QuietUntil = at + run.Quiet;
  run.Quiet *= 2;
  return false;
}

bool TPromotionSearch::PoolMovesRuledOut(const std::vector<TMove>& moves, std::size_t from, std::size_t to,
                                         TPlanWeight target) {
  const int pool = moves[from].Recipe->PoolIndex;
  std::vector<int> least(S.Remaining.size(), INT_MAX);  // what every move of the run takes, per group
  TPlanWeight heaviest = moves[from].Weight;
  TWorkCounter work(S);
  for (std::size_t i = from; i < to; ++i) {
    if (work.Step()) return false;
    const auto& used = moves[i].Recipe->Used;  // a pool's recipe counts every group
    for (std::size_t g = 0; g < least.size(); ++g) least[g] = std::min(least[g], used[g]);
    heaviest = std::max(heaviest, moves[i].Weight);
  }
  if (work.Done()) return false;
  for (std::size_t g = 0; g < least.size(); ++g) S.Remaining[g] -= least[g];
  const int used = S.PoolUsed[std::size_t(pool)];
  S.PoolUsed[std::size_t(pool)] = 1;
  const TPlanWeight rest = target - heaviest;
  const TPlanWeight bound = Whole(WholeBound(rest, rest, 1.0, nullptr, PoolRunNodes).Bound);
  S.PoolUsed[std::size_t(pool)] = used;
  for (std::size_t g = 0; g < least.size(); ++g) S.Remaining[g] += least[g];
  return bound < rest && !S.DeadlineHit();
}

bool TPromotionSearch::MemoSettles(const TRecipe& recipe, Currency after, TPlanWeight rest) {
  Apply(recipe, +1);
  const TStateValue* known = FindState(after);
  Apply(recipe, -1);
  return known && (known->Low >= rest || known->High < rest);
}

TPlanWeight TPromotionSearch::PricedBoundAfter(const TWholePrices& prices, const TRecipe& recipe) {
  Apply(recipe, +1);
  const TPlanWeight bound = PricedBound(prices, S.Remaining, FCuts);
  Apply(recipe, -1);
  return bound;
}

void TPromotionSearch::StartWitness(TPlanWeight target) {
  FWitnessLeft.clear();
  FWitnessOnPath = false;
  for (const TPlan& known : FKnownPlans) {
    if (WeightOf(known) != target) continue;
    for (const TPlanNode* node = known.Recipes; node; node = node->Next) FWitnessLeft.push_back(node->Recipe);
    std::sort(FWitnessLeft.begin(), FWitnessLeft.end(), SameMoveBefore);
    FWitnessOnPath = true;
    return;
  }
}

TPromotionSearch::TWitnessStep TPromotionSearch::FollowWitness(const TRecipe& move, Currency after) {
  TWitnessStep step{FWitnessOnPath, nullptr, 0};
  if (!FWitnessOnPath) return step;
  const auto same = std::equal_range(FWitnessLeft.begin(), FWitnessLeft.end(), &move, SameMoveBefore);
  FWitnessOnPath = same.first != same.second;
  if (!FWitnessOnPath) return step;
  step.At = same.first - FWitnessLeft.begin();
  step.Taken = *same.first;
  FWitnessLeft.erase(same.first);
  // In the bill pass the rest's weight comes with the bill discount of what the whole plan
  // leaves to pay.
  Currency whole = after;
  for (const TRecipe* recipe : FWitnessLeft) whole += recipe->Discount;
  TPlan rest = BasePlan(whole);
  for (const TRecipe* recipe : FWitnessLeft) rest = Extend(rest, recipe);
  RememberPlan(after, rest);
  return step;
}

void TPromotionSearch::BackOnWitness(const TWitnessStep& step) {
  if (step.Taken) FWitnessLeft.insert(FWitnessLeft.begin() + step.At, step.Taken);
  FWitnessOnPath = step.WasOn;
}

std::vector<const TRecipe*> TPromotionSearch::StillUnreachable(const std::vector<const TRecipe*>& unreachable) const {
  // Down a long path the list grows to thousands of moves: its work counts towards the budget,
  // and once that is spent none is passed on (which only leaves them to be disproved again).
  std::vector<const TRecipe*> still;
  TWorkCounter work(S);
  for (const TRecipe* other : unreachable) {
    if (work.Step()) return {};
    if (Fits(*other) && (other->PoolIndex < 0 || S.PoolUsed[std::size_t(other->PoolIndex)] == 0)) still.push_back(other);
  }
  if (work.Done() || !work.SortStably(still.begin(), still.end(), SameMoveBefore)) return {};
  return still;
}

double TPromotionSearch::LossOf(const TRecipe& recipe) const {
  if (!FProgramRelaxed) return 0;
  if (recipe.PoolIndex < 0) {
    // The plan applies the recipe at least once more: only a recipe the optimum leaves out loses.
    const auto found = FProgramRecipe.find(&recipe);
    if (found == FProgramRecipe.end()) return 0;
    const TColumnLoss& loss = FProgramRelaxed->Recipes[found->second];
    return loss.Up ? loss.Rate : 0.0;
  }
  // A pool applies once: the move sets all of its columns.
  const TProgramRelaxed::TPool& pool = FProgramRelaxed->Pools[std::size_t(recipe.PoolIndex)];
  if (pool.Rewards.empty()) return 0;
  double loss = pool.Applications.At(recipe.Applications);
  const std::vector<int>& groups = S.Pools[std::size_t(recipe.PoolIndex)].Groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::size_t g = std::size_t(groups[i]);
    loss += pool.Rewards[i].At(recipe.Rewards[g]) + pool.Buys[i].At(recipe.Used[g] - recipe.Rewards[g]);
  }
  return loss;
}

bool TPromotionSearch::RelaxationRulesOut(double loss) const {
  if (FBillMode || !FProgramRelaxed) return false;
  return BelowSavings(FProgramRelaxed->MostRaw(loss)) < FDescendTarget;
}

bool TPromotionSearch::AnyPoolUsed() const {
  return std::any_of(S.PoolUsed.begin(), S.PoolUsed.end(), [](int used) { return used != 0; });
}

bool TPromotionSearch::LatticeServes() const {
  return FLattice && !FBillMode && FDescendTarget >= FLatticeReached;
}

bool TPromotionSearch::LatticeRulesOut(const TRecipe& recipe, TPlanWeight rest) {
  Apply(recipe, +1);
  const bool out = !FLattice->Reaches(S.Remaining, InCents(rest));
  Apply(recipe, -1);
  return out;
}

bool TPromotionSearch::LevelsRuleOut(const TRecipe& recipe, TPlanWeight rest) {
  if (!LevelsServe()) return false;
  Apply(recipe, +1);
  const bool out = Whole(LevelsBound()) < rest;
  Apply(recipe, -1);
  return out;
}

bool TPromotionSearch::Reaches(Currency savings, TPlanWeight target, const std::vector<const TRecipe*>& knownPlan,
                               const TRecipe& move) {
  // The lattice counts a pool's applications as often as they fit: exact until a pool was
  // applied on the way here, a bound from then on.
  if (LatticeServes()) {
    if (!FLattice->Reaches(S.Remaining, InCents(target))) return false;
    if (!AnyPoolUsed()) return true;
  }
  if (LevelsServe() && Whole(LevelsBound()) < target) return false;
  TStateValue* known = FindState(savings);
  if (known && known->Low >= target) return true;
  if (known && known->High < target) return false;
  const TPlanWeight bill = BillBound(savings);
  const bool byProgram = FBillMode || FProgramProves;
  // While the program settles these states at least as often as not, the bound by branching gets
  // few nodes before it: the program's answer takes a millisecond or two, the bound's many more.
  const bool programFirst = byProgram && FProgramMisses <= FProgramSettles;
  const auto bounded = [&](int nodes) {
    const TPlanWeight bound = Whole(WholeBound(target - bill, target - bill, 1.0, nullptr, nodes).Bound + bill);
    if (bound >= target) return false;
    if (S.DeadlineHit()) return true;
    if (!known) known = AddState(savings, bound);
    known->High = std::min(known->High, bound);
    return true;
  };
  if (bounded(programFirst ? WholeBoundNodesBeforeProgram : WholeBoundNodes)) return false;
  // Most of these searches end at once; the few that do not can take the whole budget, and plans
  // near the known one, or the integer program, settle most of those in a few milliseconds.
  S.CapWork(FStepsBeforeProgram);
  const bool reached = Search(savings, target - 1, target) >= target;
  if (!S.LiftWorkCap() || reached) return reached;
  if (S.DeadlineHit()) return false;
  if (ReachesNearKnown(savings, target, knownPlan, move)) return true;
  if (byProgram && !S.DeadlineHit()) {
    const std::optional<TProgramProof> proof = FBillMode ? BillProgramProof(savings, target) : ProgramProof(target);
    if (proof) {
      if (!known) known = FindState(savings);  // the search above left it in the memo
      known->High = std::min(known->High, proof->Bound);
    }
    if (proof && (proof->Bound < target || proof->Reached)) {
      ++FProgramSettles;
      if (proof->Bound < target) return false;
      RememberPlan(savings, proof->Plan);
      return true;
    }
    ++FProgramMisses;
    if (S.DeadlineHit()) return false;
    if (programFirst && bounded(WholeBoundNodes)) return false;
  }
  return Search(savings, target - 1, target) >= target;
}

TPlan TPromotionSearch::Witness(Currency savings) {
  const TStateValue* known = FindState(savings);
  if (!known || !known->Move) return BasePlan(savings);
  const TRecipe* move = known->Move;
  Apply(*move, +1);
  const TPlan rest = Witness(savings + move->Discount);
  Apply(*move, -1);
  return Extend(rest, move);
}

void TPromotionSearch::RememberPlan(Currency savings, const TPlan& plan) {
  std::vector<const TRecipe*> recipes;
  for (const TPlanNode* node = plan.Recipes; node; node = node->Next) recipes.push_back(node->Recipe);
  const auto pools = std::stable_partition(recipes.begin(), recipes.end(), [](const TRecipe* r) { return r->PoolIndex < 0; });
  std::stable_sort(recipes.begin(), pools, [](const TRecipe* a, const TRecipe* b) { return a->Key < b->Key; });
  TPlanWeight left = WeightOf(plan);
  std::size_t applied = 0;
  for (;; ++applied) {
    TStateValue* known = FindState(savings);
    if (!known) known = AddState(savings, Unbounded);
    if (known->Low < left) {
      known->Low = left;
      known->Move = applied < recipes.size() ? recipes[applied] : nullptr;
    }
    if (applied == recipes.size()) break;
    left -= RecipeWeight(*recipes[applied]);
    savings += recipes[applied]->Discount;
    Apply(*recipes[applied], +1);
    ++FDepth;
  }
  while (applied-- > 0) {
    --FDepth;
    Apply(*recipes[applied], -1);
  }
}
