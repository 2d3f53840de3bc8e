#include "Promotion.Solver.State.h"

#include "Promotion.TestRules.h"

#include <AsciiText.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace promotest;

namespace {

Currency Saving(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units) {
  bool finished = false;
  const auto result = SolvePromotions(rules, units, {}, {}, 350, finished);
  EXPECT_TRUE(finished);
  return TotalSaving(result);
}

// Eleven units of one category at four prices, from 10.00 (items A and B) to 50.00.
std::vector<TPromotionCartUnit> PoolUnits() {
  std::vector<TPromotionCartUnit> units;
  const char* prices[] = {"10", "10", "20", "20", "20", "35", "35", "50", "50", "50", "50"};
  const char* items[] = {"A", "B", "C", "C", "C", "D", "D", "E", "E", "E", "E"};
  for (int i = 0; i < 11; ++i) units.push_back(Unit("u" + std::to_string(10 + i), items[i], prices[i], {"CAT1"}));
  return units;
}

// The search caps a step's work to ask the integer program instead: the cap must stop the work
// like the deadline does, and lifting it must leave the deadline as the clock has it.
TEST(PromotionSolverState, AWorkCapStopsLikeTheDeadlineUntilLifted) {
  std::int64_t now = 0;
  TPromotionSolverState state({ItemRule(1, {Cat("ONE")}, "10")}, 350, [&now] { return now; });
  state.CapWork(100);
  for (int step = 1; step < 100; ++step) ASSERT_FALSE(state.DeadlineReached()) << step;
  EXPECT_TRUE(state.DeadlineReached());
  EXPECT_TRUE(state.DeadlineHit());
  EXPECT_TRUE(state.LiftWorkCap());
  EXPECT_FALSE(state.DeadlineHit());
  EXPECT_FALSE(state.DeadlineReached(1000));  // no cap any more

  state.CapWork(10);
  now = 10'000'000;  // the budget runs out under the cap
  EXPECT_TRUE(state.DeadlineReached(10));
  EXPECT_TRUE(state.LiftWorkCap());
  EXPECT_TRUE(state.DeadlineHit());

  state.CapWork(10);
  EXPECT_TRUE(state.DeadlineReached());
  EXPECT_FALSE(state.LiftWorkCap());  // the budget stopped it, not the cap
  EXPECT_TRUE(state.DeadlineHit());
}

// The work counter's sort is std::stable_sort's, also across the runs it merges, and stops within
// a run's work of the deadline, a step counted per item placed.
TEST(PromotionSolverState, TheWorkCountersSortIsStableAndStopsOnTime) {
  std::mt19937 random(20261220);
  std::int64_t now = 0;
  TPromotionSolverState state({}, 350, [&now] { return now; });
  const auto byKey = [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; };
  for (const std::size_t count : {0u, 1u, 255u, 256u, 257u, 1000u, 5000u, 70'000u}) {
    SCOPED_TRACE(count);
    std::vector<std::pair<int, int>> items(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = {std::uniform_int_distribution<int>(0, 50)(random), int(i)};
    std::vector<std::pair<int, int>> expected = items;
    std::stable_sort(expected.begin(), expected.end(), byKey);
    TWorkCounter work(state);
    ASSERT_TRUE(work.SortStably(items.begin(), items.end(), byKey));
    EXPECT_EQ(items, expected);
  }
  std::vector<int> many(100'000);
  for (int& item : many) item = std::uniform_int_distribution<int>(0, 1'000'000)(random);
  const std::uint64_t before = PromotionSolverWorkSteps();
  state.CapWork(150'000);
  TWorkCounter work(state);
  EXPECT_FALSE(work.SortStably(many.begin(), many.end(), std::less<int>()));
  EXPECT_TRUE(state.DeadlineHit());
  EXPECT_LE(PromotionSolverWorkSteps() - before, 150'000u + 256u);
}

// A share of the budget caps a whole pass of the search, within which its steps cap their work:
// lifting a work cap, reached or not, leaves the share's cap in place.
TEST(PromotionSolverState, AShareCapOutlastsTheWorkCapsWithinIt) {
  std::int64_t now = 0;
  TPromotionSolverState state({ItemRule(1, {Cat("ONE")}, "10")}, 100, [&now] { return now; });
  state.CapShare(0.5);
  state.CapWork(20);
  EXPECT_FALSE(state.DeadlineReached(16));
  EXPECT_TRUE(state.DeadlineReached(4));  // the work cap
  EXPECT_TRUE(state.LiftWorkCap());
  EXPECT_FALSE(state.DeadlineHit());

  state.CapWork(1000);
  now = 60'000;  // past half the budget
  EXPECT_TRUE(state.DeadlineReached(16));
  EXPECT_FALSE(state.LiftWorkCap());  // the share stopped it
  EXPECT_TRUE(state.DeadlineHit());
  EXPECT_TRUE(state.LiftShareCap());
  EXPECT_FALSE(state.DeadlineHit());
  EXPECT_FALSE(state.DeadlineReached(16));
  now = 100'000;
  EXPECT_TRUE(state.DeadlineReached(16));
  EXPECT_FALSE(state.LiftShareCap());  // the budget, with no cap set
}

TEST(PromotionSolverRecipes, TextForms) {
  EXPECT_EQ(CountsText({3, 0, 1}), "3,0,1,");
  EXPECT_EQ(CountsText({}), "");
  EXPECT_TRUE(SameTextAscii("black", "BLACK"));
  EXPECT_FALSE(SameTextAscii("\xC3\xA9", "\xC3\x89"));  // only A to Z fold

  const TPromotionSolverState state({BuyGetRule(12, {Item("A", 1)}, {Item("A", 1)}, "100", true)}, 350,
                                    SteadyClockMicroseconds);
  TRecipe recipe;
  recipe.Used = {2};
  recipe.Rewards = {1};
  EXPECT_EQ(state.RecipeKey(recipe), "12/0:2,:1,");
}

TEST(PromotionSolverRecipes, ChairSignatureFollowsTheSortedRules) {
  const TPromotionSolverState state(ChairRules(), 350, SteadyClockMicroseconds);
  ASSERT_EQ(state.Rules.size(), 5u);
  EXPECT_EQ(state.Rules[1].RuleKey, 12);  // "12/0" sorts before "2/0"
  EXPECT_EQ(state.UnitSignature(Unit("u000", "BLACK", "85")),
            "85|True:False:False:False|5:BLACK4:UNITFalse:True:True:False:False:False|"
            "5:BLACK4:UNITFalse:False:False:False:False:False|5:BLACK4:UNITFalse:False:False:False:False:False|"
            "True:False:False:False|");
}

TEST(PromotionSolverRecipes, GroupsJoinUnitsNoRuleCanTellApart) {
  TPromotionSolverState state({ItemRule(1, {Cat("ONE")}, "10")}, 350, SteadyClockMicroseconds);
  state.BuildGroups({Unit("c", "A", "85", {"ONE"}), Unit("a", "A", "85", {"ONE"}), Unit("b", "A", "85", {"TWO"}),
                     Unit("d", "A", "10.50", {"ONE"})});
  ASSERT_EQ(state.Groups.size(), 3u);
  EXPECT_EQ(state.Groups[0].Signature, "10.5|True:False:False:False|");
  EXPECT_EQ(state.Groups[1].Signature, "85|False:False:False:False|");
  ASSERT_EQ(state.Groups[2].Units.size(), 2u);
  EXPECT_EQ(state.Groups[2].Units[0].UnitId, "a");
  EXPECT_EQ(state.Remaining, (std::vector<int>{1, 1, 2}));
  EXPECT_EQ(state.CartTotal, Money("265.5"));
}

TEST(PromotionSolverRecipes, PoolRecipesRewardTheCheapestUnits) {
  TPromotionSolverState state({BuyGetRule(1, {Cat("CAT1", 1)}, {Cat("CAT1", 1)}, "100"), ItemRule(2, {Item("C")}, "90")},
                              350, SteadyClockMicroseconds);
  state.BuildGroups({Unit("a", "A", "10", {"CAT1"}), Unit("b", "B", "20", {"CAT1"}), Unit("c", "C", "30", {"CAT1"})});
  state.PrepareRule(0);
  ASSERT_EQ(state.Pools.size(), 1u);
  EXPECT_TRUE(state.RecipeList.empty());
  std::vector<const TRecipe*> recipes;
  state.PoolRecipes(0, recipes);
  // Groups A (10), B (20), C (30): the reward is always A, bought with C, then with B.
  ASSERT_EQ(recipes.size(), 2u);
  EXPECT_EQ(recipes[0]->UsedText, "1,0,1,");
  EXPECT_EQ(recipes[0]->RewardsText, "1,0,0,");
  EXPECT_EQ(recipes[1]->UsedText, "1,1,0,");
  EXPECT_EQ(recipes[1]->RewardsText, "1,0,0,");
  EXPECT_EQ(recipes[0]->Discount, Money("10"));
}

// A limit only leaves out the recipes whose units cost more than they are worth by over the
// limit: the rest come in the same order as without it, and the call owns up to leaving some out
// (the search then bounds what they could give).
TEST(PromotionSolverRecipes, PoolRecipesWithinALimitAreThoseOfNoLimit) {
  TPromotionSolverState state({BuyGetRule(1, {Cat("CAT1", 2)}, {Cat("CAT1", 1)}, "50")}, 350, SteadyClockMicroseconds);
  state.BuildGroups(PoolUnits());
  state.PrepareRule(0);
  ASSERT_EQ(state.Pools.size(), 1u);
  const std::vector<TPlanWeight> cost{7, 0, 13, 5};  // per group: 10, 20, 35 and 50
  ASSERT_EQ(state.Groups.size(), cost.size());
  const auto worth = [](Currency discount, int applications) { return TPlanWeight(discount.Raw() / 1000) + 3 * applications; };
  const auto over = [&](const TRecipe& r) {
    TPlanWeight total = -worth(r.Discount, r.Applications);
    for (std::size_t g = 0; g < cost.size(); ++g) total += r.Used[g] * cost[g];
    return total;
  };
  std::vector<const TRecipe*> all;
  EXPECT_FALSE(state.PoolRecipes(0, all));
  ASSERT_GT(all.size(), 20u);
  int partial = 0;
  for (const TPlanWeight mostSlack : {TPlanWeight(-1000), TPlanWeight(-100), TPlanWeight(-40), TPlanWeight(-20), TPlanWeight(1000)}) {
    SCOPED_TRACE(static_cast<long long>(mostSlack));
    std::vector<std::string> want;
    for (const TRecipe* r : all) {
      if (over(*r) <= mostSlack) want.push_back(std::string(r->Key));
    }
    const TPoolRecipeLimit limit{&cost, worth, mostSlack};
    std::vector<const TRecipe*> within;
    const bool leftOut = state.PoolRecipes(0, within, &limit);
    EXPECT_EQ(leftOut, want.size() < all.size());
    std::vector<std::string> got;
    for (const TRecipe* r : within) got.push_back(std::string(r->Key));
    EXPECT_EQ(got, want);
    partial += !want.empty() && want.size() < all.size();
  }
  EXPECT_GE(partial, 2);  // the limits cut through the recipes, not only around them
}

// A pool recipe given by its rewards and buys (as the integer program gives them) is taken exactly
// when the pool's own enumeration makes it for the counts left: rewards on the cheapest units free,
// equal prices interchangeable, whole applications, some saving.
TEST(PromotionSolverRecipes, PoolRecipeWithIsOneThePoolMakes) {
  // The item rule tells A and B apart: two groups at one price.
  TPromotionSolverState state({BuyGetRule(1, {Cat("CAT1", 2)}, {Cat("CAT1", 1)}, "50"), ItemRule(2, {Item("B")}, "10")},
                              350, SteadyClockMicroseconds);
  state.BuildGroups(PoolUnits());
  state.PrepareRule(0);
  state.PoolUsed.assign(1, 0);
  const std::size_t groups = state.Groups.size();
  ASSERT_EQ(groups, 5u);
  for (const std::vector<int>& taken : {std::vector<int>{0, 0, 0, 0, 0}, std::vector<int>{1, 0, 2, 0, 1}}) {
    SCOPED_TRACE(CountsText(taken));
    for (std::size_t g = 0; g < groups; ++g) state.Remaining[g] = int(state.Groups[g].Units.size()) - taken[g];
    std::vector<const TRecipe*> made;
    state.PoolRecipes(0, made);
    std::set<std::string> want;
    for (const TRecipe* r : made) want.insert(std::string(r->UsedText) + "/" + std::string(r->RewardsText));
    std::set<std::string> got;
    std::vector<int> rewards(groups, 0), buys(groups, 0);
    // Every split of every group's units left into rewards, buys and neither.
    const std::function<void(std::size_t)> each = [&](std::size_t g) {
      if (g == groups) {
        if (const TRecipePtr r = state.PoolRecipeWith(0, rewards, buys)) {
          EXPECT_EQ(r->Discount, state.RecipeDiscount(*r));
          got.insert(std::string(r->UsedText) + "/" + std::string(r->RewardsText));
        }
        return;
      }
      for (rewards[g] = 0; rewards[g] <= state.Remaining[g]; ++rewards[g]) {
        for (buys[g] = 0; rewards[g] + buys[g] <= state.Remaining[g]; ++buys[g]) each(g + 1);
      }
      rewards[g] = buys[g] = 0;
    };
    each(0);
    EXPECT_GT(want.size(), 5u);
    EXPECT_EQ(got, want);
  }
  state.PoolUsed[0] = 1;  // once per plan
  EXPECT_EQ(state.PoolRecipeWith(0, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 2}), nullptr);
}

// The search meets most pool recipes again in other states: each is made once, and meeting it
// again gives the same recipe and takes no more memory.
TEST(PromotionSolverRecipes, PoolRecipesMetAgainAreMadeOnce) {
  TPromotionSolverState state({BuyGetRule(1, {Cat("CAT1", 2)}, {Cat("CAT1", 1)}, "50")}, 350, SteadyClockMicroseconds);
  state.BuildGroups(PoolUnits());
  state.PrepareRule(0);
  std::vector<const TRecipe*> all;
  state.PoolRecipes(0, all);
  const std::size_t memory = state.MemoryCounted();
  --state.Remaining.back();  // one unit of the dearest price taken
  std::vector<const TRecipe*> fewer;
  state.PoolRecipes(0, fewer);
  ASSERT_GT(fewer.size(), 5u);
  ASSERT_LT(fewer.size(), all.size());
  for (const TRecipe* recipe : fewer) {
    EXPECT_LE(recipe->Used.back(), state.Remaining.back());
    EXPECT_NE(std::find(all.begin(), all.end(), recipe), all.end()) << recipe->Key;
  }
  EXPECT_EQ(state.MemoryCounted(), memory);
}

TEST(PromotionSolverRecipes, WorkedSavings) {
  struct TCase {
    const char* Name;
    std::vector<TPromotion> Rules;
    std::vector<TPromotionCartUnit> Units;
    const char* Saving;
  };
  TPromotion byCategoryOne = ItemRule(1, {}, "10");
  byCategoryOne.Category = "ONE";
  TPromotion byCategoryTwo = ItemRule(2, {}, "20");
  byCategoryTwo.Category = "TWO";
  TPromotion codesPool = BuyGetRule(3, {}, {}, "100");
  codesPool.BuyProductCodes = {"A", "B"};
  codesPool.RewardProductCodes = {"b", "a"};
  codesPool.BuyQty = codesPool.GetQty = 1;
  const TPromotion sameItemNoUom = BuyGetRule(4, {Item("BLACK", 1)}, {Item("BLACK", 1)}, "100", true);
  const TPromotion buyTwoAGetA = BuyGetRule(5, {Item("A", 1), Item("A", 1)}, {Item("A", 1)}, "100");
  const TPromotion abGetC = BuyGetRule(6, {Item("A", 1), Item("B", 1)}, {Item("C", 1)}, "100");
  const TPromotion distinctSet = SetRule(7, {Item("A"), Item("B"), Item("C")}, 3, "50", false);
  const TCase cases[] = {
      {"categories split one item into two groups", {byCategoryOne, byCategoryTwo},
       {Unit("1", "A", "85", {"ONE"}), Unit("2", "A", "85", {"TWO"})}, "25.5"},
      {"same item in another unit is another pool", {sameItemNoUom},
       {Unit("1", "BLACK", "85", {}, "UNIT"), Unit("2", "BLACK", "85", {}, "BOX")}, "0"},
      {"buy A and A get A: two units", {buyTwoAGetA}, {Unit("1", "A", "85"), Unit("2", "A", "85")}, "0"},
      {"buy A and A get A: three units", {buyTwoAGetA}, {Unit("1", "A", "85"), Unit("2", "A", "85"), Unit("3", "A", "85")}, "85"},
      {"buy A and B get C, twice", {abGetC},
       {Unit("1", "A", "10"), Unit("2", "A", "10"), Unit("3", "B", "10"), Unit("4", "B", "10"), Unit("5", "C", "10"), Unit("6", "C", "10")}, "20"},
      {"distinct set takes the dear A", {distinctSet},
       {Unit("1", "A", "10"), Unit("2", "A", "100"), Unit("3", "B", "20"), Unit("4", "C", "30")}, "75"},
      {"set percentage rounds once", {SetRule(8, {Item("A")}, 3, "10")},
       {Unit("1", "A", "0.05"), Unit("2", "A", "0.05"), Unit("3", "A", "0.05")}, "0.02"},
      {"item percentage rounds per unit", {ItemRule(9, {Item("A")}, "10")}, {Unit("1", "A", "0.05"), Unit("2", "A", "0.05")}, "0.02"},
      {"reward percentage rounds per unit", {BuyGetRule(10, {Item("B", 1)}, {Item("A", 2)}, "10")},
       {Unit("1", "B", "10"), Unit("2", "A", "0.05"), Unit("3", "A", "0.05")}, "0.02"},
      {"bundle below the set price", {BundleRule(11, {Item("A")}, 3, "30")},
       {Unit("1", "A", "15"), Unit("2", "A", "15"), Unit("3", "A", "15")}, "15"},
      {"bundle above the set price", {BundleRule(11, {Item("A")}, 3, "30")},
       {Unit("1", "A", "10"), Unit("2", "A", "10"), Unit("3", "A", "5")}, "0"},
      {"bundle equal to the set price", {BundleRule(11, {Item("A")}, 3, "30")},
       {Unit("1", "A", "10"), Unit("2", "A", "10"), Unit("3", "A", "10")}, "0"},
      {"item rule at 85", {ItemRule(12, {Item("A", 0, "UNIT")}, "10")}, {Unit("1", "A", "85")}, "8.5"},
      {"item rule at 100", {ItemRule(12, {Item("A", 0, "UNIT")}, "10")}, {Unit("1", "A", "100")}, "10"},
      {"item rule in another unit", {ItemRule(12, {Item("A", 0, "UNIT")}, "10")}, {Unit("1", "A", "100", {}, "BOX")}, "0"},
      {"item rule on another item", {ItemRule(12, {Item("A", 0, "UNIT")}, "10")}, {Unit("1", "B", "100")}, "0"},
      {"item rule at 20 %", {ItemRule(12, {Item("A", 0, "UNIT")}, "20")}, {Unit("1", "A", "100")}, "20"},
      {"pool by equal code sets", {codesPool},
       {Unit("1", "A", "10"), Unit("2", "B", "20"), Unit("3", "A", "30"), Unit("4", "B", "40")}, "30"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Saving(c.Rules, c.Units), Money(c.Saving));
  }
}

}  // namespace
