#include "Promotion.Solver.h"

#include "Promotion.BruteForce.h"
#include "Promotion.Solver.Search.h"
#include "Promotion.TestRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <memory>
#include <optional>
#include <random>
#include <utility>

using namespace promotest;

namespace {

std::vector<TPromotionCandidate> Solve(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units,
                                       bool* finishedOut = nullptr, const TOrderDiscountFunction& orderDiscount = {},
                                       const std::vector<Currency>& thresholds = {}) {
  bool finished = false;
  auto result = SolvePromotions(rules, units, orderDiscount, thresholds, 350, finished);
  if (finishedOut) *finishedOut = finished;
  else EXPECT_TRUE(finished);
  return result;
}

std::vector<TPromotionCartUnit> Chairs(int black, int grey = 0, int white = 0, int led = 0) {
  std::vector<TPromotionCartUnit> units;
  AddUnits(units, black, "BLACK", "85");
  AddUnits(units, grey, "GREY", "85");
  AddUnits(units, white, "WHITE", "85");
  AddUnits(units, led, "LED", "85");
  return units;
}

// Test double of the search clock: every reading advances by a fixed step.
struct TSteppingTicks {
  std::int64_t Now = 0;
  std::int64_t Step = 0;
  std::int64_t operator()() { return Now += Step; }
};

TEST(PromotionSolver, ChairsFromNoneToTwelve) {
  const char* expected[] = {"0",   "8.5", "85",  "204", "212.5", "289", "408",
                            "416.5", "493", "612", "620.5", "697", "816"};
  for (int n = 0; n <= 12; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TotalSaving(Solve(ChairRules(), Chairs(n))), Money(expected[n]));
  }
}

TEST(PromotionSolver, FiveBlackChairsMakeOneSetAndOnePair) {
  const auto result = Solve(ChairRules(), Chairs(5));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].Id, "1:u000-u001-u002");
  EXPECT_EQ(result[0].DiscountAmount, Money("204"));
  EXPECT_EQ(result[0].UnitDiscountAmounts, (std::vector<Currency>{Money("68"), Money("68"), Money("68")}));
  EXPECT_TRUE(result[0].CreatesHeader);
  EXPECT_EQ(result[1].Id, "12:u003-u004");
  EXPECT_EQ(result[1].DiscountedUnitIds, std::vector<std::string>{"u003"});
  EXPECT_EQ(result[1].DiscountAmount, Money("85"));
  EXPECT_TRUE(result[1].CreatesHeader);
}

TEST(PromotionSolver, ResultDoesNotDependOnOrderOrUnitNames) {
  for (int variation = 0; variation < 10; ++variation) {
    SCOPED_TRACE(variation);
    std::vector<TPromotion> rules = ChairRules();
    if (variation % 2) std::reverse(rules.begin(), rules.end());
    std::vector<TPromotionCartUnit> units = Chairs(5);
    for (std::size_t i = 0; i < units.size(); ++i) units[i].UnitId = "v" + std::to_string(variation) + "-" + std::to_string(9 - i);
    if (variation % 3) std::reverse(units.begin(), units.end());
    const auto result = Solve(rules, units);
    EXPECT_EQ(TotalSaving(result), Money("289"));
    ASSERT_EQ(result.size(), 2u);
    EXPECT_EQ(result[0].PromotionKind, TPromotionKind::pkMixAndMatch);
  }
}

TEST(PromotionSolver, MixedChairsLeaveAPairForBuyOneGetOne) {
  auto result = Solve(ChairRules(), Chairs(3, 1, 1));
  EXPECT_EQ(TotalSaving(result), Money("289"));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].UsedUnitIds, (std::vector<std::string>{"u000", "u003", "u004"}));  // BLACK, GREY, WHITE

  result = Solve(ChairRules(), Chairs(1, 2, 1, 1));  // u000 BLACK, u001-2 GREY, u003 WHITE, u004 LED
  EXPECT_EQ(TotalSaving(result), Money("289"));
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].UsedUnitIds, (std::vector<std::string>{"u000", "u003", "u004"}));
}

TEST(PromotionSolver, SavingsComeBeforePriorityAndPriorityBeforeFewerApplications) {
  struct TCase {
    const char* Name;
    std::vector<TPromotion> Rules;
    std::vector<TPromotionCartUnit> Units;
    const char* Saving;
    std::size_t Applications;
  };
  const std::vector<TPromotionCartUnit> twoA{Unit("a1", "A", "85"), Unit("a2", "A", "85")};
  const TCase cases[] = {
      {"set beats two item discounts on fewer applications", {SetRule(1, {Item("A")}, 2, "50"), ItemRule(2, {Item("A")}, "50")}, twoA, "85", 1},
      {"priority beats fewer applications", {SetRule(1, {Item("A")}, 2, "50"), ItemRule(2, {Item("A")}, "50", 1)}, twoA, "85", 2},
      {"savings beat priority", {ItemRule(1, {Item("A")}, "10", 999), ItemRule(2, {Item("A")}, "20")}, {Unit("a", "A", "100")}, "20", 1},
      {"set takes both B", {SetRule(1, {Item("A"), Item("B")}, 3, "50"), ItemRule(2, {Item("A")}, "90")},
       {Unit("1", "A", "100"), Unit("2", "A", "100"), Unit("3", "A", "100"), Unit("4", "B", "100"), Unit("5", "B", "100")}, "330", 3},
      {"two sets of three", {SetRule(1, {Item("A"), Item("B"), Item("C")}, 3, "50")},
       {Unit("1", "A", "10"), Unit("2", "A", "10"), Unit("3", "B", "10"), Unit("4", "B", "10"), Unit("5", "C", "10"), Unit("6", "C", "10")}, "30", 2},
      {"pool pair pays with B", {BuyGetRule(1, {Cat("CAT1", 1)}, {Cat("CAT1", 1)}, "100"), ItemRule(2, {Item("C")}, "90")},
       {Unit("a", "A", "10", {"CAT1"}), Unit("b", "B", "20", {"CAT1"}), Unit("c", "C", "30", {"CAT1"})}, "37", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto result = Solve(c.Rules, c.Units);
    EXPECT_EQ(TotalSaving(result), Money(c.Saving));
    EXPECT_EQ(result.size(), c.Applications);
  }
}

TEST(PromotionSolver, EqualRulesGiveTheSameCandidateWhateverTheirOrder) {
  std::vector<TPromotion> rules{ItemRule(1, {Item("A")}, "10"), ItemRule(2, {Item("A")}, "10")};
  const auto first = Solve(rules, {Unit("a", "A", "10")});
  std::reverse(rules.begin(), rules.end());
  const auto second = Solve(rules, {Unit("a", "A", "10")});
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0].Id, "1:a");
  EXPECT_EQ(second[0].Id, first[0].Id);
}

// Keys are unique only within one kind: a set and an item rule sharing key 5 stay two rules, and
// the outcome is the same whichever comes first.
TEST(PromotionSolver, RulesOfDifferentKindsWithOneKeyStayApart) {
  std::vector<TPromotion> rules{SetRule(5, {Item("A")}, 2, "10"), ItemRule(5, {Item("A")}, "10")};
  const std::vector<TPromotionCartUnit> units{Unit("1", "A", "10"), Unit("2", "A", "10"), Unit("3", "A", "10")};
  const auto first = Solve(rules, units);
  std::reverse(rules.begin(), rules.end());
  const auto second = Solve(rules, units);
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].Id, second[i].Id);
    EXPECT_EQ(first[i].PromotionKind, second[i].PromotionKind);
  }
  EXPECT_EQ(TotalSaving(first), Money("3"));
}

TEST(PromotionSolver, EmptyInputFinishes) {
  bool finished = false;
  EXPECT_TRUE(SolvePromotions({}, {}, {}, {}, 350, finished).empty());
  EXPECT_TRUE(finished);
  EXPECT_TRUE(SolvePromotions(ChairRules(), {}, {}, {}, 350, finished).empty());
  EXPECT_TRUE(finished);
}

TEST(PromotionSolver, DeadlineFallsBackToItemDiscountsAndDoesNotCarryOver) {
  std::vector<TPromotionCartUnit> units;
  for (int i = 0; i < 40; ++i) {
    units.push_back(Unit("u" + std::to_string(100 + i), "I" + std::to_string(i), "85", {"CHAIRS"}));
  }
  const std::vector<TPromotion> rules{ItemRule(1, {Cat("CHAIRS")}, "10"),
                                      SetRule(2, {Cat("CHAIRS")}, 10, "80", false)};
  TSteppingTicks ticks{0, 100};  // the 1 ms budget is spent after ten clock readings
  bool finished = true;
  const auto result = SolvePromotions(rules, units, {}, {}, 1, finished, std::ref(ticks));
  EXPECT_FALSE(finished);
  EXPECT_GE(TotalSaving(result), Money("340"));

  const auto next = SolvePromotions(ChairRules(), Chairs(5), {}, {}, 350, finished);
  EXPECT_TRUE(finished);
  EXPECT_EQ(TotalSaving(next), Money("289"));
}

// Thirty different items that pair up at 15 % in any way: every pairing saves the same, and two
// item rules of equal savings differ only in priority. Comparing those plans one ordering at a
// time would never end; the search must settle it within a fixed amount of work (a clock that
// advances 1 microsecond per reading), with the pairs in key order.
TEST(PromotionSolver, ManyEqualPlansAreSettledWithoutTryingThemAll) {
  std::vector<TPromotionCartUnit> units;
  for (int i = 0; i < 30; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "u%03d", i);
    units.push_back(Unit(id, "I" + std::to_string(i), std::to_string(10 + i).c_str(), {"CHAIRS"}));
  }
  const std::vector<TPromotion> rules{SetRule(5, {Cat("CHAIRS")}, 2, "15", false), ItemRule(1, {Cat("CHAIRS")}, "10"),
                                      ItemRule(2, {Cat("CHAIRS")}, "10", 1)};
  TSteppingTicks ticks{0, 1};
  bool finished = false;
  const auto result = SolvePromotions(rules, units, {}, {}, 350, finished, std::ref(ticks));
  EXPECT_TRUE(finished);
  EXPECT_EQ(TotalSaving(result), Money("110.25"));  // 15 % of 735.00
  ASSERT_EQ(result.size(), 15u);
  EXPECT_EQ(result.front().Id, "5:u028-u029");  // "5/0:0,...,0,1,1," is the smallest key of a pair
}

// With the budget gone before the search gets anywhere, a shared pool still counts: the quick
// fallback applies it with the rewards on the cheapest units.
TEST(PromotionSolver, FallbackCoversSharedPoolsWhenTheBudgetRunsOut) {
  std::vector<TPromotionCartUnit> units;
  const char* prices[] = {"10", "11", "12", "13", "14", "15", "16", "17", "18", "19"};
  for (const char* price : prices) AddUnits(units, 4, "A", price);
  TSteppingTicks ticks{0, 10'000'000};
  bool finished = true;
  const auto result = SolvePromotions({BuyGetRule(1, {Item("A", 1)}, {Item("A", 1)}, "100")}, units, {}, {}, 350, finished,
                                      std::ref(ticks));
  EXPECT_FALSE(finished);
  EXPECT_EQ(result.size(), 20u);
  EXPECT_EQ(TotalSaving(result), Money("240"));  // the twenty units from 10.00 to 14.00 free
}

TEST(PromotionSolver, SearchUnderAnyDeadlineReturnsAValidAllocation) {
  const auto units = Chairs(4, 3, 2, 2);
  for (int readings = 1; readings < 400; readings += 7) {
    SCOPED_TRACE(readings);
    TSteppingTicks ticks{0, 1000 / readings + 1};
    bool finished = true;
    const auto result = SolvePromotions(ChairRules(), units, {}, {}, 1, finished, std::ref(ticks));
    std::vector<std::string> used;
    for (const auto& c : result) {
      EXPECT_GT(c.DiscountAmount, Currency());
      used.insert(used.end(), c.UsedUnitIds.begin(), c.UsedUnitIds.end());
    }
    std::sort(used.begin(), used.end());
    EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
    EXPECT_GE(TotalSaving(result), Money("76.5"));  // nine chairs with the item discount
  }
}

// The bill discount of the minimum-spend tiers 5 % from 50.00 and 8 % from 500.00.
Currency TwoTiers(Currency total) {
  if (total >= Money("500")) return RoundToCents(total * Currency(8) / Currency(100));
  if (total >= Money("50")) return RoundToCents(total * Currency(5) / Currency(100));
  return Currency();
}
const std::vector<Currency> TwoThresholds{Money("50"), Money("500")};

TEST(PromotionSolver, BillPassLowersTheLineDiscountToReachAHigherTier) {
  const std::vector<TPromotion> rules{ItemAmountRule(1, {Item("A")}, "20"), ItemAmountRule(2, {Item("A")}, "10")};
  const auto result = Solve(rules, {Unit("a", "A", "510")}, nullptr, TwoTiers, TwoThresholds);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].DiscountAmount, Money("10"));
}

// Buy D, 25 % off a unit of category Z, on D 7.75 and D 2.50 (both in Z) and E 10.75; 10 % off the
// bill from 20.00. Rewarding the dearer D (1.94) leaves 19.06, below the tier: 1.94 in all.
// Rewarding the cheaper one (0.63) leaves 20.37 and its 2.04 bill discount: 2.67.
TEST(PromotionSolver, BillPassPrefersTheSmallerRewardThatKeepsTheTier) {
  const std::vector<TPromotion> rules{BuyGetRule(1, {Item("D", 1)}, {Cat("Z", 1)}, "25")};
  const std::vector<TPromotionCartUnit> units{{"d1", "D", {"Z"}, "UNIT", Money("7.75")},
                                              {"d2", "D", {"Z"}, "UNIT", Money("2.5")},
                                              {"e", "E", {}, "UNIT", Money("10.75")}};
  const TOrderDiscountFunction tier = [](Currency total) {
    return total >= Currency(20) ? RoundToCents(total / Currency(10)) : Currency();
  };
  const auto result = Solve(rules, units, nullptr, tier, {Currency(20)});
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].DiscountedUnitIds, std::vector<std::string>{"d2"});
  EXPECT_EQ(result[0].DiscountAmount, Money("0.63"));
  EXPECT_EQ(TotalSaving(result) + tier(Money("21") - TotalSaving(result)), Money("2.67"));
  EXPECT_EQ(BruteForceBestSaving(rules, units, tier), Money("2.67"));
}

TEST(PromotionSolver, BillPassFindsTheLowestFinalBill) {
  const std::vector<TPromotion> rules{ItemAmountRule(1, {Item("A")}, "3"), ItemAmountRule(2, {Item("A")}, "17")};
  for (int gross = 480; gross <= 550; ++gross) {
    SCOPED_TRACE(gross);
    const Currency half = Currency(gross) / Currency(2);
    const std::vector<TPromotionCartUnit> units{{"1", "A", {}, "UNIT", half}, {"2", "A", {}, "UNIT", half}};
    bool finished = false;
    const auto result = Solve(rules, units, &finished, TwoTiers, TwoThresholds);
    EXPECT_TRUE(finished);
    const Currency lines = TotalSaving(result);
    const Currency bill = Currency(gross) - lines - TwoTiers(Currency(gross) - lines);
    Currency lowest = Currency(gross);
    for (const char* a : {"0", "3", "17"}) {
      for (const char* b : {"0", "3", "17"}) {
        const Currency l = Money(a) + Money(b);
        lowest = std::min(lowest, Currency(gross) - l - TwoTiers(Currency(gross) - l));
      }
    }
    EXPECT_EQ(bill, lowest);
  }
}

// 30 % off the bill from 500.00: on the carts below, worth more than the line discounts it costs
// to keep to.
Currency ThirtyPercentFrom500(Currency total) {
  return total >= Money("500") ? RoundToCents(total * Currency(30) / Currency(100)) : Currency();
}

// 24 units that take 3.00 or 17.00 off each, or nothing, and the lowest final bill among those.
std::vector<TPromotionCartUnit> TwentyFourUnits(int price) {
  std::vector<TPromotionCartUnit> units;
  for (int i = 0; i < 24; ++i) units.push_back({std::to_string(i), "A", {}, "UNIT", Currency(price)});
  return units;
}
const std::vector<TPromotion> ThreeOrSeventeenOff{ItemAmountRule(1, {Item("A")}, "3"), ItemAmountRule(2, {Item("A")}, "17")};
Currency LowestBillOfTwentyFour(int price) {
  const Currency gross(24 * price);
  Currency lowest = gross;
  for (int seventeens = 0; seventeens <= 24; ++seventeens) {
    for (int threes = 0; seventeens + threes <= 24; ++threes) {
      const Currency lines(17 * seventeens + 3 * threes);
      lowest = std::min(lowest, gross - lines - ThirtyPercentFrom500(gross - lines));
    }
  }
  return lowest;
}

// The same on carts large enough for the integer program, whose proof of the best line savings
// then bounds the bill pass.
TEST(PromotionSolver, BillPassFindsTheLowestFinalBillOnLargeCarts) {
  for (int price = 34; price <= 40; ++price) {
    SCOPED_TRACE(price);
    bool finished = false;
    const auto result = Solve(ThreeOrSeventeenOff, TwentyFourUnits(price), &finished, ThirtyPercentFrom500, {Money("500")});
    EXPECT_TRUE(finished);
    const Currency lines = TotalSaving(result);
    const Currency gross(24 * price);
    EXPECT_EQ(gross - lines - ThirtyPercentFrom500(gross - lines), LowestBillOfTwentyFour(price));
  }
}

TEST(PromotionSolver, ChairCartsMatchTheBruteForceOptimum) {
  for (int black = 0; black <= 4; ++black) {
    for (int grey = 0; grey <= 3; ++grey) {
      SCOPED_TRACE(testing::Message() << black << " black, " << grey << " grey");
      const auto units = Chairs(black, grey);
      EXPECT_EQ(TotalSaving(Solve(ChairRules(), units)), BruteForceBestSaving(ChairRules(), units));
    }
  }
}

// Random small carts over a few items and categories with rules of every kind, with and without
// minimum-spend tiers: whenever the search finishes, it finds the exact optimum.
TEST(PromotionSolver, RandomSmallCartsMatchTheBruteForceOptimum) {
  std::mt19937 random(20261217);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const char* items[] = {"A", "B", "C", "D"};
  const std::vector<std::vector<std::string>> categories{{"X"}, {"X", "Y"}, {"Y"}, {"Y", "Z"}};
  const char* percents[] = {"10", "25", "50", "100"};
  int saved = 0;
  for (int cart = 0; cart < 300; ++cart) {
    SCOPED_TRACE(cart);
    std::vector<TPromotionCartUnit> units;
    const int size = pick(1, 8);
    Currency itemPrice[4];
    for (Currency& p : itemPrice) p = Currency::FromRaw(std::int64_t(pick(1, 40)) * 2500);
    for (int i = 0; i < size; ++i) {
      const int item = pick(0, 3);
      // Mostly the item's price, so that units form groups; sometimes a price of their own.
      const Currency price = pick(0, 3) ? itemPrice[item] : Currency::FromRaw(std::int64_t(pick(1, 40)) * 2500);
      units.push_back({"u" + std::to_string(pick(0, 999)) + "-" + std::to_string(i), items[item], categories[item], "UNIT", price});
    }
    std::vector<TPromotion> rules;
    bool pooled = false;
    const int ruleCount = pick(1, 4);
    for (int r = 0; r < ruleCount; ++r) {
      const std::int64_t key = pick(1, 6);  // repeated keys across kinds on purpose
      const TPromotionRequirement any = pick(0, 1) ? Item(items[pick(0, 3)]) : Cat(pick(0, 1) ? "X" : "Y");
      switch (pick(0, 3)) {
        case 0:
          rules.push_back(pick(0, 1) ? ItemRule(key, {any}, percents[pick(0, 2)], pick(0, 2))
                                     : ItemAmountRule(key, {any}, pick(0, 1) ? "1.5" : "40"));
          break;
        case 1:
          rules.push_back(SetRule(key, {any, Item(items[pick(0, 3)])}, pick(2, 3), percents[pick(0, 2)], pick(0, 1), pick(0, 2)));
          if (pick(0, 3) == 0) {
            rules.back().DiscountPercent = Currency();
            rules.back().HasBundlePrice = true;
            rules.back().BundlePrice = Currency(pick(5, 40));
          }
          break;
        case 2:
          if (!pooled) {  // one shared-pool rule per cart keeps the pools apart
            pooled = true;
            rules.push_back(BuyGetRule(key, {{any.ItemCode, any.CategoryCode, "", pick(1, 2)}},
                                       {{any.ItemCode, any.CategoryCode, "", 1}}, percents[pick(0, 3)], pick(0, 1)));
            break;
          }
          [[fallthrough]];
        default:
          rules.push_back(BuyGetRule(key, {Item(items[pick(0, 3)], 1)}, {Cat(pick(0, 1) ? "Y" : "Z", pick(1, 2))},
                                     percents[pick(0, 3)]));
          break;
      }
    }
    TOrderDiscountFunction tiers;
    std::vector<Currency> thresholds;
    if (pick(0, 2) == 0) {
      tiers = [](Currency total) { return total >= Currency(60) ? Currency(12) : total >= Currency(20) ? RoundToCents(total / Currency(10)) : Currency(); };
      thresholds = {Currency(20), Currency(60)};
    }
    bool finished = false;
    const auto result = SolvePromotions(rules, units, tiers, thresholds, 350, finished);
    if (!finished) continue;
    Currency total;
    for (const auto& u : units) total += u.UnitPrice;
    Currency saving = TotalSaving(result);
    if (tiers) saving += tiers(total - saving);
    EXPECT_EQ(saving, BruteForceBestSaving(rules, units, tiers));
    saved += saving > Currency();
  }
  EXPECT_GT(saved, 150);  // the carts are not trivially empty of savings
}

// Small carts where nearly every unit serves nearly every rule: four items in two or three of
// three categories, each per unit and per box at its own price, category rules of every kind
// with several shared pools over the same units, and tiers in a third of the carts.
struct TDenseCart {
  std::vector<TPromotion> Rules;
  std::vector<TPromotionCartUnit> Units;
  TOrderDiscountFunction Tiers;
  std::vector<Currency> Thresholds;
  Currency Total;
};

TDenseCart RandomDenseCart(std::mt19937& random, int fewestUnits = 2, int mostUnits = 7) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const char* items[] = {"A", "B", "C", "D"};
  const std::vector<std::vector<std::string>> categories{{"C1", "C2"}, {"C2", "C3"}, {"C1", "C2", "C3"}, {"C1", "C3"}};
  const char* cats[] = {"C1", "C2", "C3"};
  const char* percents[] = {"10", "25", "50", "100"};
  TDenseCart cart;
  Currency unitPrice[4], boxPrice[4];
  for (int i = 0; i < 4; ++i) {
    unitPrice[i] = Currency::FromRaw(std::int64_t(pick(2, 40)) * 2500);
    boxPrice[i] = Currency::FromRaw(unitPrice[i].Raw() * pick(3, 5) - std::int64_t(pick(0, 4)) * 2500);
  }
  const int size = pick(fewestUnits, mostUnits);
  for (int u = 0; u < size; ++u) {
    const int item = pick(0, 3);
    const bool box = pick(0, 3) == 0;
    cart.Units.push_back({"u" + std::to_string(10 + u), items[item], categories[std::size_t(item)], box ? "BOX" : "UNIT",
                          box ? boxPrice[item] : unitPrice[item]});
    cart.Total += cart.Units.back().UnitPrice;
  }
  const int ruleCount = pick(2, 4);
  for (int r = 0; r < ruleCount; ++r) {
    const std::int64_t key = 10 + r;
    const char* cat = cats[pick(0, 2)];
    switch (pick(0, 2)) {
      case 0:
        cart.Rules.push_back(BuyGetRule(key, {Cat(cat, pick(1, 2))}, {Cat(cat, 1)}, percents[pick(0, 3)], pick(0, 1)));
        break;
      case 1:
        cart.Rules.push_back(SetRule(key, {Cat(cat), Cat(cats[pick(0, 2)])}, pick(2, 3), percents[pick(0, 2)], pick(0, 1), pick(0, 2)));
        break;
      default:
        cart.Rules.push_back(pick(0, 1) ? ItemRule(key, {Cat(cat)}, percents[pick(0, 2)], pick(0, 2))
                                        : ItemAmountRule(key, {Item(items[pick(0, 3)], 0, pick(0, 1) ? "UNIT" : "BOX")}, "20"));
        break;
    }
  }
  if (pick(0, 2) == 0) {
    cart.Tiers = [](Currency total) { return total >= Currency(150) ? Currency(20) : total >= Currency(40) ? RoundToCents(total / Currency(20)) : Currency(); };
    cart.Thresholds = {Currency(40), Currency(150)};
  }
  return cart;
}

// Line savings plus the bill discount on what is left to pay.
Currency FinalSaving(const TDenseCart& cart, Currency lines) {
  return cart.Tiers ? lines + cart.Tiers(cart.Total - lines) : lines;
}

TEST(PromotionSolver, RandomDenseCartsMatchTheBruteForceOptimum) {
  std::mt19937 random(20261218);
  int saved = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random);
    bool finished = false;
    const auto result = SolvePromotions(cart.Rules, cart.Units, cart.Tiers, cart.Thresholds, 350, finished);
    if (!finished) continue;
    const Currency saving = FinalSaving(cart, TotalSaving(result));
    EXPECT_EQ(saving, BruteForceBestSaving(cart.Rules, cart.Units, cart.Tiers));
    saved += saving > Currency();
  }
  EXPECT_GT(saved, 100);
}

// A dense cart's state with every rule prepared and a search over it, set up as SolvePromotions
// sets them up.
struct TPreparedCart {
  TPreparedCart(const TDenseCart& cart, TOrderDiscountFunction billDiscount = {}, const std::vector<Currency>& thresholds = {},
                int budgetMilliseconds = 60'000, TPromotionTicks ticks = SteadyClockMicroseconds)
      : BillDiscount(std::move(billDiscount)), State(cart.Rules, budgetMilliseconds, std::move(ticks)) {
    State.BuildGroups(cart.Units);
    for (std::size_t r = 0; r < State.Rules.size(); ++r) State.PrepareRule(int(r));
    State.PoolUsed.assign(State.Pools.size(), 0);
    Search = std::make_unique<TPromotionSearch>(State, BillDiscount, thresholds);
  }

  // The search's best plan on the lines. With `stepsBeforeProgram`, the integer program is
  // solved first (looking only above a quick plan, within `programShare` of the budget), its plan
  // is the one in hand as the search starts, and the program answers for every null-window search
  // that runs longer.
  TPlan Best(std::optional<std::uint64_t> stepsBeforeProgram = std::nullopt, double programShare = 1.0) {
    Search->PreparePrices();
    TPlanWeight above = -1;
    if (stepsBeforeProgram) {
      const TPlan quick = Search->Greedy(TPromotionSearch::TGreedyRank::PerUnit);
      const std::vector<TPlan> programmed = Search->Programmed({}, programShare, &quick);
      EXPECT_FALSE(programmed.empty());
      if (!programmed.empty()) above = std::max(above, Search->WeightOf(programmed.front()) - 1);
      Search->SetStepsBeforeProgram(*stepsBeforeProgram);
    }
    Search->PrepareGroupBound();
    const std::optional<TPlan> plan = Search->Run(false, above);
    EXPECT_FALSE(State.DeadlineHit());
    EXPECT_TRUE(plan.has_value());
    return plan.value_or(TPlan{});
  }

  // The same from a quick plan's weight with the lattice's values, where they apply.
  std::optional<TPlan> BestByLattice() {
    Search->PreparePrices();
    const TPlan quick = Search->Greedy(TPromotionSearch::TGreedyRank::PerUnit);
    if (!Search->PlanLattice(Search->WeightOf(quick)) || !Search->SettleByLattice()) return std::nullopt;
    Search->PrepareGroupBound();
    const std::optional<TPlan> plan = Search->Run(false, Search->WeightOf(quick) - 1, &quick);
    EXPECT_FALSE(State.DeadlineHit());
    EXPECT_TRUE(plan.has_value());
    return plan;
  }

  // The same from a quick plan's weight with the lattices over the shared pools' levels, where
  // they settle it. With `stepsFirst`, they come after a pass on the lines cut short after that
  // much work (as where the search has not settled the order of equal plans in its share); `cut`
  // then tells whether it was.
  std::optional<TPlan> BestByPoolLevels(std::optional<std::uint64_t> stepsFirst = std::nullopt, bool* cut = nullptr) {
    Search->PreparePrices();
    TPlan start = Search->Greedy(TPromotionSearch::TGreedyRank::PerUnit);
    if (!Search->PlanPoolLevels(Search->WeightOf(start))) return std::nullopt;
    if (stepsFirst) {
      Search->PrepareGroupBound();
      State.CapWork(*stepsFirst);
      const std::optional<TPlan> first = Search->Run(false, Search->WeightOf(start) - 1, &start);
      if (first && IsBetterPlan(*first, start)) start = *first;
      *cut = State.LiftWorkCap();
    }
    if (!Search->SettleByPoolLevels(start, 1.0)) return std::nullopt;
    if (!stepsFirst) Search->PrepareGroupBound();
    const std::optional<TPlan> plan = Search->Run(false, Search->WeightOf(start) - 1, &start);
    EXPECT_FALSE(State.DeadlineHit());
    EXPECT_TRUE(plan.has_value());
    return plan;
  }

  TOrderDiscountFunction BillDiscount;
  TPromotionSolverState State;
  std::unique_ptr<TPromotionSearch> Search;
};

// A plan's recipes as the cart's allocation: valid, and saving what the plan's score says.
void ExpectPlanHolds(TPreparedCart& prepared, const TDenseCart& cart, const TPlan& plan) {
  std::vector<const TRecipe*> recipes;
  for (const TPlanNode* node = plan.Recipes; node; node = node->Next) recipes.push_back(node->Recipe);
  const auto result = prepared.State.Materialize(recipes);
  ExpectValidAllocation(result, cart.Units);
  EXPECT_EQ(TotalSaving(result), plan.Score);
}

// The integer program large carts start from: on small dense carts, where it is solved to the
// end, one of its plans reaches the optimum (shared pools of several rules over the same units,
// each rewarding the cheapest units it finds free), and each is a valid allocation saving what
// its score says. The second seed's cart 66 reaches its optimum only under a minimum spend, with
// a mix at a percentage in the plan.
TEST(PromotionSolver, IntegerProgramPlansReachTheBruteForceOptimum) {
  std::mt19937 random(20261219);
  std::mt19937 another(1941219);
  int withPools = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(i < 200 ? random : another);
    TPreparedCart prepared(cart, cart.Tiers, cart.Thresholds);
    withPools += prepared.State.Pools.size() > 1;
    const std::vector<TPlan> plans = prepared.Search->Programmed(cart.Thresholds, 1.0);
    ASSERT_FALSE(plans.empty());
    Currency best;
    for (const TPlan& plan : plans) {
      ExpectPlanHolds(prepared, cart, plan);
      best = std::max(best, FinalSaving(cart, plan.Score));
    }
    EXPECT_EQ(best, BruteForceBestSaving(cart.Rules, cart.Units, cart.Tiers));
  }
  EXPECT_GT(withPools, 20);
}

// What the program proves must hold against the search's own best: the best weight (savings,
// then priority, then fewer applications) reached exactly, and nothing above it.
TEST(PromotionSolver, IntegerProgramProvesTheSearchsBestWeight) {
  std::mt19937 random(20261220);
  int saving = 0;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    TPreparedCart prepared(RandomDenseCart(random));
    TPromotionSearch& search = *prepared.Search;
    const TPlan found = prepared.Best();
    const TPlanWeight best = search.WeightOf(found);
    const auto exact = search.ProgramProof(best);
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(exact->Bound, best);
    EXPECT_TRUE(exact->Reached);
    EXPECT_EQ(search.WeightOf(exact->Plan), best);
    for (const TPlanWeight above : {best + 1, best + search.WeightOf(TPlan{Currency(1), 0, 0, nullptr})}) {
      const auto proof = search.ProgramProof(above);
      ASSERT_TRUE(proof.has_value());
      EXPECT_LT(proof->Bound, above);
      EXPECT_GE(proof->Bound, best);
    }
    saving += found.Score > Currency();
  }
  EXPECT_GT(saving, 75);
}

// What the relaxation's losses say an allocation saves at most: its optimum less the loss of every
// column at the allocation's value.
double MostSavedByRelaxation(const TPromotionSolverState& state, const TProgramRelaxed& relaxed,
                             const TProgramAllocation& allocation) {
  double most = relaxed.Lines;
  for (std::size_t i = 0; i < allocation.Recipes.size(); ++i) most -= relaxed.Recipes[i].At(allocation.Recipes[i]);
  for (std::size_t p = 0; p < relaxed.Pools.size(); ++p) {
    const TProgramRelaxed::TPool& pool = relaxed.Pools[p];
    if (pool.Rewards.empty()) continue;
    const auto applied = std::find_if(allocation.Pools.begin(), allocation.Pools.end(),
                                      [&](const TProgramPool& part) { return part.Pool == int(p); });
    int rewards = 0;
    for (std::size_t i = 0; i < pool.Rewards.size(); ++i) {
      const std::size_t g = std::size_t(state.Pools[p].Groups[i]);
      const int reward = applied == allocation.Pools.end() ? 0 : applied->Rewards[g];
      const int buy = applied == allocation.Pools.end() ? 0 : applied->Buys[g];
      most -= pool.Rewards[i].At(reward) + pool.Buys[i].At(buy);
      rewards += reward;
    }
    most -= pool.Applications.At(rewards / state.Pools[p].RewardQty);
  }
  return most;
}

std::vector<const TRecipe*> AllRecipes(const TPromotionSolverState& state) {
  std::vector<const TRecipe*> recipes;
  for (const TRecipePtr& recipe : state.RecipeList) recipes.push_back(recipe.get());
  return recipes;
}

// Before the bill pass, the program's plans for the minimum spends alone: each leaves its
// threshold to pay, and with the best plan on the lines they hold the best there is. The minimum
// spend lies just above what the best plan on the lines leaves to pay, with half of the bill off.
TEST(PromotionSolver, ProgramPlansUnderThresholdsHoldTheBestWithTheBillDiscount) {
  std::mt19937 random(20261220);
  int tried = 0, helped = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    TDenseCart cart = RandomDenseCart(random);
    const Currency lineBest = TPreparedCart(cart).Best().Score;
    if (lineBest <= Currency()) continue;
    const Currency threshold = cart.Total - lineBest + Currency(1);
    cart.Tiers = [threshold](Currency total) { return total >= threshold ? RoundToCents(total / Currency(2)) : Currency(); };
    cart.Thresholds = {threshold};
    TPreparedCart prepared(cart, cart.Tiers, cart.Thresholds);
    const std::vector<TPlan> plans = prepared.Search->ProgrammedUnderThresholds(cart.Thresholds, lineBest, 1.0);
    Currency best = FinalSaving(cart, lineBest);
    for (const TPlan& plan : plans) {
      ExpectPlanHolds(prepared, cart, plan);
      EXPECT_GE(cart.Total - plan.Score, threshold);
      helped += FinalSaving(cart, plan.Score) > best;
      best = std::max(best, FinalSaving(cart, plan.Score));
    }
    EXPECT_EQ(best, BruteForceBestSaving(cart.Rules, cart.Units, cart.Tiers));
    ++tried;
  }
  EXPECT_GT(tried, 100);
  EXPECT_GT(helped, 50);
}

// Exchanges bring the best plan on the lines under a cap on its savings: every plan they make
// is a valid allocation that keeps to the cap, and on small carts nearly all save the most any
// plan under the cap does.
TEST(PromotionSolver, ExchangesBringTheBestPlanUnderACap) {
  std::mt19937 random(20261221);
  int tried = 0, reached = 0;
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random, 4, 9);
    TPreparedCart prepared(cart);
    const TPlan best = prepared.Best();
    const Currency most = Currency::FromRaw(best.Score.Raw() * 9 / 10 / 100 * 100);
    if (most <= Currency()) continue;
    // Far more than any line savings for keeping to the cap: the brute force's best is then the
    // most a plan under the cap saves, plus this.
    const Currency kept(100000);
    const TOrderDiscountFunction underCap = [&](Currency left) { return left >= cart.Total - most ? kept : Currency(); };
    const Currency mostUnder = BruteForceBestSaving(cart.Rules, cart.Units, underCap) - kept;
    const TPlan closer = prepared.Search->CloserUnder(best, most, 1.0);
    ExpectPlanHolds(prepared, cart, closer);
    EXPECT_LE(closer.Score, mostUnder);
    reached += closer.Score == mostUnder;
    ++tried;
  }
  EXPECT_GT(tried, 150);
  EXPECT_GE(reached, tried * 9 / 10);
}

// A pool whose units all cost the same goes before the others in the program: its units then
// count as taken for a pool that rewards dearer units. Here the best allocation gives the two
// cheaper units away as one buy-one-get-one (10), which leaves the dearer pair to the half-price
// rule (10 more); rewarding a dearer unit while the cheaper ones are still free is not allowed.
TEST(PromotionSolver, ProgramLetsAPoolOfOnePriceGoFirst) {
  TDenseCart cart;
  cart.Rules = {BuyGetRule(10, {Cat("CX", 1)}, {Cat("CX", 1)}, "100", true),
                BuyGetRule(11, {Cat("C", 1)}, {Cat("C", 1)}, "50")};
  AddUnits(cart.Units, 2, "X", "10", {"C", "CX"});
  AddUnits(cart.Units, 2, "Y", "20", {"C"});
  ASSERT_EQ(BruteForceBestSaving(cart.Rules, cart.Units, {}), Money("20"));
  TPreparedCart prepared(cart);
  ASSERT_EQ(prepared.State.Pools.size(), 2u);
  TAllocationProgram program(prepared.State, AllRecipes(prepared.State));
  const std::optional<TProgramBest> best = program.SolveBest(1000, 60'000, [] { return false; });
  ASSERT_TRUE(best.has_value() && best->Allocation.has_value());
  EXPECT_EQ(best->Proof, TProgramBest::TProof::Whole);
  EXPECT_EQ(best->LinesRaw, Money("20").Raw());
  ASSERT_EQ(best->Allocation->Pools.size(), 2u);
  EXPECT_EQ(prepared.State.Pools[std::size_t(best->Allocation->Pools.front().Pool)].Groups.size(), 1u);
}

// Given a plan in hand, the program looks only above it: in hand the best, it proves that none
// ranks higher; below the best, it finds that one all the same.
TEST(PromotionSolver, ProgramLooksOnlyAboveThePlanInHand) {
  std::mt19937 random(20261218);
  const auto never = [] { return false; };
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    TPreparedCart prepared(RandomDenseCart(random));
    const std::vector<const TRecipe*> recipes = AllRecipes(prepared.State);
    TAllocationProgram program(prepared.State, recipes);
    program.UseCuts(true, true);
    const std::optional<TProgramBest> best = program.SolveBest(1000, 60'000, never);
    ASSERT_TRUE(best.has_value() && best->Allocation.has_value());
    ASSERT_EQ(best->Proof, TProgramBest::TProof::Whole);
    const auto held = [](std::int64_t lines, std::int64_t rank) {
      return TProgramBest{std::nullopt, TProgramBest::TProof::None, lines, rank};
    };
    struct TCase {
      TProgramBest InHand;
      bool Beaten;
    };
    for (const TCase& c : {TCase{held(best->LinesRaw, best->Rank), false}, TCase{held(best->LinesRaw, best->Rank - 1), true},
                           TCase{held(best->LinesRaw - 1, best->Rank + 5), true}}) {
      SCOPED_TRACE(testing::Message() << c.InHand.LinesRaw - best->LinesRaw << " " << c.InHand.Rank - best->Rank);
      const std::optional<TProgramBest> found = program.SolveBest(1000, 60'000, never, &c.InHand);
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(found->Proof, TProgramBest::TProof::Whole);
      EXPECT_EQ(found->Allocation.has_value(), c.Beaten);
      EXPECT_EQ(found->LinesRaw, c.Beaten ? best->LinesRaw : c.InHand.LinesRaw);
      EXPECT_EQ(found->Rank, c.Beaten ? best->Rank : c.InHand.Rank);
    }
    // And the bounds it took are gone again.
    const std::optional<TProgramBest> again = program.SolveBest(1000, 60'000, never);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->LinesRaw, best->LinesRaw);
    EXPECT_EQ(again->Rank, best->Rank);
  }
}

// The relaxation bounds every allocation, the best one too with what its columns lose, and says
// the same after the best one was ranked (the rank's objective set and then taken back) as before.
TEST(PromotionSolver, ProgramRelaxationBoundsTheBestAllocation) {
  std::mt19937 random(20261222);
  const auto never = [] { return false; };
  int losing = 0;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    TPreparedCart prepared(RandomDenseCart(random));
    const std::vector<const TRecipe*> recipes = AllRecipes(prepared.State);
    TAllocationProgram ranked(prepared.State, recipes);
    TAllocationProgram fresh(prepared.State, recipes);
    ranked.UseCuts(true, true);
    fresh.UseCuts(true, true);
    const std::optional<TProgramBest> best = ranked.SolveBest(1000, 60'000, never);
    ASSERT_TRUE(best.has_value());
    ASSERT_EQ(best->Proof, TProgramBest::TProof::Whole);
    const std::optional<TProgramRelaxed> after = ranked.Relaxed(60'000);
    const std::optional<TProgramRelaxed> before = fresh.Relaxed(60'000);
    ASSERT_TRUE(after.has_value() && before.has_value());
    EXPECT_NEAR(after->Lines, before->Lines, 1e-6);
    const double saved = double(best->LinesRaw) / 100.0;
    const double most = MostSavedByRelaxation(prepared.State, *before, *best->Allocation);
    EXPECT_GE(most, saved - 1e-6);
    // Savings come in whole steps, and the bound rounded down to one still holds.
    EXPECT_EQ(best->LinesRaw % ranked.SavingsStep(), 0);
    EXPECT_GE(before->MostRaw(before->Lines - most), best->LinesRaw);
    losing += std::any_of(before->Recipes.begin(), before->Recipes.end(), [](const TColumnLoss& loss) { return loss.Rate > 0; });
  }
  EXPECT_GT(losing, 75);
}

// With the mixes held by their units, the program proves the same best savings and rank as with
// every set whole, or nothing where the fractions of sets save more than any split of their units;
// it never rules out the best savings, nor finds more. Its allocations are plans that save what it
// says (checked on the carts without shared pools, whose allocations are recipes alone). Each cart
// with a mix at a percentage comes again with its mixes at a bundle price or a fixed amount off,
// which a set of the cheapest units does not reach.
TEST(PromotionSolver, ProgramWithMixesByUnitsProvesWhatTheWholeSetsDo) {
  std::mt19937 random(20261223);
  const auto never = [] { return false; };
  int withMix = 0, proved = 0, unproved = 0, checked = 0, priced = 0;
  const auto check = [&](const TDenseCart& cart) {
    TPreparedCart prepared(cart);
    const std::vector<const TRecipe*> recipes = AllRecipes(prepared.State);
    const bool mix = std::any_of(recipes.begin(), recipes.end(), [&](const TRecipe* recipe) {
      return TAllocationProgram::AggregatesMix(prepared.State.Rules[std::size_t(recipe->RuleIndex)]);
    });
    if (!mix) return false;
    ++withMix;
    TAllocationProgram whole(prepared.State, recipes);
    TAllocationProgram byUnits(prepared.State, recipes, true);
    const std::optional<TProgramBest> best = whole.SolveBest(1000, 60'000, never);
    const std::optional<TProgramBest> found = byUnits.SolveBest(1000, 60'000, never);
    const bool solved = best.has_value() && best->Proof == TProgramBest::TProof::Whole && found.has_value() &&
                        found->Allocation.has_value();
    EXPECT_TRUE(solved);
    if (!solved) return true;
    if (found->Proof == TProgramBest::TProof::None) {
      ++unproved;
      EXPECT_LE(found->LinesRaw, best->LinesRaw);
    } else {
      ++proved;
      EXPECT_EQ(found->LinesRaw, best->LinesRaw);
      if (found->Proof == TProgramBest::TProof::Whole) {
        EXPECT_EQ(found->Rank, best->Rank);
      }
    }
    if (prepared.State.Pools.empty()) {
      ++checked;
      std::vector<const TRecipe*> plan;
      for (std::size_t r = 0; r < recipes.size(); ++r) plan.insert(plan.end(), std::size_t(found->Allocation->Recipes[r]), recipes[r]);
      const auto result = prepared.State.Materialize(plan);
      ExpectValidAllocation(result, cart.Units);
      EXPECT_EQ(TotalSaving(result).Raw(), found->LinesRaw);
    }
    const std::int64_t anyRank = std::numeric_limits<std::int64_t>::min() / 4;
    EXPECT_NE(byUnits.Reach(1000, best->LinesRaw, anyRank, 60'000, never).Proof, TProgramReach::TProof::NoneSaves);
    const TProgramReach above = byUnits.Reach(1000, best->LinesRaw + 1, anyRank, 60'000, never);
    if (above.Allocation && prepared.State.Pools.empty()) {
      std::int64_t saved = 0;
      for (std::size_t r = 0; r < recipes.size(); ++r) saved += above.Allocation->Recipes[r] * recipes[r]->Discount.Raw();
      EXPECT_LE(saved, best->LinesRaw);
    }
    return true;
  };
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    TDenseCart cart = RandomDenseCart(random);
    if (!check(cart)) continue;
    SCOPED_TRACE(i % 2 == 0 ? "at a bundle price" : "at a fixed amount off");
    for (TPromotion& rule : cart.Rules) {
      if (rule.Kind != TPromotionKind::pkMixAndMatch) continue;
      rule.DiscountPercent = Currency();
      rule.HasBundlePrice = i % 2 == 0;
      rule.BundlePrice = Currency(rule.MixMatchQty) * Money("1.50");
      rule.DiscountAmount = i % 2 == 0 ? Currency() : Money("0.80");
    }
    priced += check(cart);
  }
  EXPECT_GT(withMix, 200);
  EXPECT_GT(priced, 100);
  EXPECT_GT(proved, 2 * unproved);
  EXPECT_GT(checked, 60);
}

// Two threes of units whose pairs within a three round up at 10 % (by 0.4 cent) and whose pairs
// across round down (by 0.1 cent): half of every pair within the threes saves half a cent more
// than any split into three pairs, which needs a pair across. The program with the mixes by units
// then proves nothing of the best, and rules out only what saves more than the fractions do.
TEST(PromotionSolver, ProgramWithMixesByUnitsProvesNothingWhereFractionsOfSetsSaveMore) {
  TDenseCart cart;
  cart.Rules = {SetRule(1, {Cat("C")}, 2, "10")};
  const char* prices[] = {"1.03", "1.13", "1.23", "1.08", "1.18", "1.28"};
  for (int i = 0; i < 6; ++i) AddUnits(cart.Units, 1, std::string(1, char('A' + i)), prices[i], {"C"});
  const Currency best = BruteForceBestSaving(cart.Rules, cart.Units, {});
  ASSERT_EQ(best, Money("0.70"));
  TPreparedCart prepared(cart);
  const auto never = [] { return false; };
  TAllocationProgram byUnits(prepared.State, AllRecipes(prepared.State), true);
  const std::optional<TProgramBest> found = byUnits.SolveBest(1000, 60'000, never);
  ASSERT_TRUE(found.has_value() && found->Allocation.has_value());
  EXPECT_EQ(found->Proof, TProgramBest::TProof::None);
  EXPECT_EQ(found->LinesRaw, best.Raw());
  const std::int64_t anyRank = std::numeric_limits<std::int64_t>::min() / 4;
  EXPECT_EQ(byUnits.Reach(1000, Money("0.71").Raw(), anyRank, 60'000, never).Proof, TProgramReach::TProof::NoneSaves);
  EXPECT_NE(byUnits.Reach(1000, best.Raw(), anyRank, 60'000, never).Proof, TProgramReach::TProof::NoneSaves);
}

// A relaxation's optimum in cents as the most an allocation saves, in hundredths of a cent: rounded
// up with room for the simplex's rounding, then down to a whole number of the savings' step.
TEST(PromotionSolver, RelaxedBoundRoundsToTheSavingsStep) {
  struct TCase {
    double Cents;
    std::int64_t Step;
    std::int64_t Raw;
  };
  for (const TCase& c : {TCase{527.664, 1, 52767}, TCase{527.664, 100, 52700}, TCase{527.99999999, 100, 52800},
                         TCase{528.0, 100, 52800}, TCase{528.0, 300, 52800}, TCase{527.0, 300, 52500},
                         TCase{-0.5, 100, -100}, TCase{0.0, 100, 0}}) {
    SCOPED_TRACE(testing::Message() << c.Cents << " " << c.Step);
    EXPECT_EQ(RelaxedRawBound(c.Cents, c.Step), c.Raw);
  }
}

// The best plan by IsBetterPlan over every sequence of moves, worked out from each state's own
// best: the first move and then the best plan from where it leads. Slow, and plainly right. With
// a bill discount, each plan scores its line savings and the discount on what is left of `total`.
class TEveryPlan {
public:
  explicit TEveryPlan(TPromotionSolverState& state, TOrderDiscountFunction bill = {}, Currency total = {})
      : S(state), FBill(std::move(bill)), FTotal(total) {}

  TPlan Best(Currency savings = {}) {
    std::string key = FBill ? savings.ToString() + ":" : "";
    for (const int count : S.Remaining) key += std::to_string(count) + ",";
    for (const int used : S.PoolUsed) key += used ? "u" : "-";
    if (const auto known = FBest.find(key); known != FBest.end()) return known->second;
    std::vector<const TRecipe*> moves;
    for (const TRecipePtr& recipe : S.RecipeList) {
      if (std::all_of(recipe->Takes.begin(), recipe->Takes.end(), [&](const auto& take) { return S.Remaining[take.first] >= take.second; })) {
        moves.push_back(recipe.get());
      }
    }
    for (std::size_t p = 0; p < S.Pools.size(); ++p) {
      if (!S.PoolUsed[p]) S.PoolRecipes(int(p), moves);
    }
    TPlan best;
    if (FBill) best.Score = FBill(FTotal - savings);
    for (const TRecipe* move : moves) {
      Apply(*move, +1);
      const TPlan tail = Best(savings + move->Discount);
      Apply(*move, -1);
      TPlan plan;
      plan.Score = tail.Score + move->Discount;
      plan.Priority = tail.Priority + move->Applications * S.Rules[std::size_t(move->RuleIndex)].Priority;
      plan.Applications = tail.Applications + move->Applications;
      plan.Recipes = &FNodes.emplace_back(TPlanNode{move, tail.Recipes});
      if (IsBetterPlan(plan, best)) best = plan;
    }
    FBest.emplace(key, best);
    return best;
  }

private:
  void Apply(const TRecipe& recipe, int sign) {
    for (const auto& [g, count] : recipe.Takes) S.Remaining[std::size_t(g)] -= sign * count;
    if (recipe.PoolIndex >= 0) S.PoolUsed[std::size_t(recipe.PoolIndex)] = sign > 0 ? 1 : 0;
  }

  TPromotionSolverState& S;
  TOrderDiscountFunction FBill;
  Currency FTotal;
  std::map<std::string, TPlan> FBest;
  std::deque<TPlanNode> FNodes;
};

// The same weight, and the same recipes' keys in the same order.
void ExpectSamePlan(const TPlan& plan, const TPlan& expected) {
  EXPECT_EQ(plan.Score, expected.Score);
  EXPECT_EQ(plan.Priority, expected.Priority);
  EXPECT_EQ(plan.Applications, expected.Applications);
  EXPECT_EQ(CompareKeys(plan, expected), 0);
  EXPECT_EQ(CompareRuleOrder(plan, expected), 0);
}

// The search's plan is the best by savings, priority and fewer applications, and among equal
// ones the first in key order, whatever settles it: the search alone, the integer program's proofs,
// the prices Descend makes afresh for every shared pool, runs of a pool's moves disproved at once,
// the lattice's values, the lattices over the shared pools' levels (also after a pass cut short),
// or a quick plan shown to be the best.
TEST(PromotionSolver, TheSearchsPlanIsTheBestOfEveryPlan) {
  std::mt19937 random(20261223);
  int byLattice = 0, byLevels = 0, levelsAfterCutShort = 0, byPoolRuns = 0;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random);
    TPreparedCart reference(cart);
    TEveryPlan every(reference.State);
    const TPlan best = every.Best();
    TPreparedCart alone(cart);
    TPreparedCart freshPrices(cart);
    freshPrices.Search->SetPoolMovesAtOnce(0);
    TPreparedCart withProgram(cart);
    TPreparedCart poolRuns(cart);
    poolRuns.Search->SetPoolRunLeast(2);
    for (const TPlan& plan : {alone.Best(), freshPrices.Best(), withProgram.Best(1), poolRuns.Best()}) ExpectSamePlan(plan, best);
    byPoolRuns += poolRuns.Search->PoolRunsRuledOut() > 0;
    TPreparedCart withLattice(cart);
    if (const std::optional<TPlan> plan = withLattice.BestByLattice()) {
      ExpectSamePlan(*plan, best);
      ++byLattice;
    }
    TPreparedCart withLevels(cart);
    if (const std::optional<TPlan> plan = withLevels.BestByPoolLevels()) {
      ExpectSamePlan(*plan, best);
      ++byLevels;
    }
    TPreparedCart levelsAfterCut(cart);
    bool cut = false;
    if (const std::optional<TPlan> plan = levelsAfterCut.BestByPoolLevels(20, &cut)) {
      ExpectSamePlan(*plan, best);
      levelsAfterCutShort += cut;
    }
    std::vector<const TRecipe*> recipes;
    for (const TPlanNode* node = best.Recipes; node; node = node->Next) recipes.push_back(node->Recipe);
    bool finished = false;
    const auto solved = SolvePromotions(cart.Rules, cart.Units, {}, {}, 60'000, finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(IdsOf(solved), IdsOf(reference.State.Materialize(recipes)));
  }
  EXPECT_GT(byLattice, 30);
  EXPECT_GT(byLevels, 30);
  EXPECT_GT(levelsAfterCutShort, 20);
  EXPECT_GT(byPoolRuns, 0);
}

// On larger carts a shared pool has hundreds of moves from a state, most of them far below the
// best plan: Descend disproves runs of them at once, by the bound or by the program's boxes, and
// runs of other recipes' moves by boxes of their own (here from the start, whatever the moves
// cost). The plan is still the one it finds disproving them one by one.
TEST(PromotionSolver, RunsOfMovesLeaveTheSearchsPlanAsItIs) {
  std::mt19937 random(20261230);
  int byPoolRuns = 0, byBoxes = 0, byRecipeRuns = 0;
  for (int i = 0; i < 300; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random, 14, 24);
    TPreparedCart oneByOne(cart);
    oneByOne.Search->SetPoolRunLeast(SIZE_MAX);
    const TPlan expected = oneByOne.Best();
    TPreparedCart inRuns(cart);
    inRuns.Search->SetPoolRunLeast(2);
    ExpectSamePlan(inRuns.Best(), expected);
    byPoolRuns += inRuns.Search->PoolRunsRuledOut() > 0;
    TPreparedCart inBoxes(cart);
    inBoxes.Search->SetPoolRunLeast(2);
    inBoxes.Search->SetBoxesAlways(true);
    inBoxes.Search->SetRecipeRunsFrom(0);
    ExpectSamePlan(inBoxes.Best(1, 0.01), expected);
    byBoxes += inBoxes.Search->PoolBoxesRuledOut() > 0;
    byRecipeRuns += inBoxes.Search->RecipeRunsRuledOut() > 0;
  }
  EXPECT_GT(byPoolRuns, 15);
  EXPECT_GT(byBoxes, 4);
  EXPECT_GT(byRecipeRuns, 30);
}

// Where a null-window search runs long, Descend looks for plans of the target's weight near the
// known plan first: the plan is still the one it finds without them.
TEST(PromotionSolver, PlansNearTheKnownOneLeaveTheSearchsPlanAsItIs) {
  std::mt19937 random(20261221);
  int byNearPlans = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random, 14, 24);
    TPreparedCart without(cart);
    without.Search->SetNearPlans(false);
    const TPlan expected = without.Best(50);
    TPreparedCart near(cart);
    ExpectSamePlan(near.Best(50), expected);
    byNearPlans += near.Search->NearPlansReached() > 0;
  }
  EXPECT_GT(byNearPlans, 10);
}

// The bill pass's plan is the best of every plan with its bill discount, ties broken as on the
// lines: its bounds trade what the rest of a plan may still save against the tier it then keeps.
// The upper tier of each cart is a third of its best line savings below what those leave to pay,
// as a share, as a fixed amount and as a share with a cap.
TEST(PromotionSolver, BillPassPlanIsTheBestOfEveryPlanWithItsBillDiscount) {
  // The second seed's cart 21 has a tier whose discount, rounded to cents, falls by a cent where
  // the savings rise by a hundredth of one. On the third seed's cart 6, a plan that saves a cent
  // less than the most gets a cent more off the bill and ranks higher.
  std::mt19937 random(20261220);
  std::mt19937 rounding(911220);
  std::mt19937 ranking(117);
  int keptToATier = 0;
  for (int i = 0; i < 450; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(i < 150 ? random : i < 300 ? rounding : ranking);
    TPreparedCart reference(cart);
    const Currency onLines = TEveryPlan(reference.State).Best().Score;
    if (onLines <= Currency()) continue;
    const Currency upper = RoundToCents(cart.Total - onLines * Currency(2) / Currency(3));
    const Currency lower = RoundToCents(upper / Currency(2));
    const Currency fixed = RoundToCents(onLines / Currency(2));
    const int shape = i % 3;
    const TOrderDiscountFunction tiers = [=](Currency total) {
      if (total >= upper) {
        if (shape == 1) return std::min(fixed, total);
        const Currency share = RoundToCents(total * Currency(shape == 0 ? 30 : 60) / Currency(100));
        return shape == 0 ? share : std::min(share, fixed);
      }
      return total >= lower ? RoundToCents(total / Currency(10)) : Currency();
    };
    TEveryPlan every(reference.State, tiers, cart.Total);
    const TPlan best = every.Best();
    keptToATier += best.Score != onLines + tiers(cart.Total - onLines);
    TPreparedCart bill(cart, tiers, {lower, upper});
    bill.Search->PreparePrices();
    bill.Search->PrepareGroupBound();
    const std::optional<TPlan> plan = bill.Search->Run(true, -1);
    EXPECT_FALSE(bill.State.DeadlineHit());
    ASSERT_TRUE(plan.has_value());
    ExpectSamePlan(*plan, best);

    // With the program: its plans for the tiers (whose proofs bound the pass), the best of them
    // in hand, and its answers for the pass's null-window searches.
    TPreparedCart programmed(cart, tiers, {lower, upper});
    TPromotionSearch& search = *programmed.Search;
    search.PreparePrices();
    std::vector<TPlan> plans = search.ProgrammedUnderThresholds({lower, upper}, onLines, 1.0);
    plans.push_back(search.Greedy(TPromotionSearch::TGreedyRank::PerUnit));
    for (TPlan& candidate : plans) candidate.Score += tiers(cart.Total - candidate.Score);
    TPlan inHand = plans.back();
    for (const TPlan& candidate : plans) {
      if (IsBetterPlan(candidate, inHand)) inHand = candidate;
    }
    search.SetStepsBeforeProgram(1);
    search.SetBillProgramFromUnits(0);
    search.PrepareGroupBound();
    const std::optional<TPlan> withProgram = search.Run(true, search.WeightOf(inHand) - 1, &inHand);
    EXPECT_FALSE(programmed.State.DeadlineHit());
    ASSERT_TRUE(withProgram.has_value());
    ExpectSamePlan(*withProgram, best);
  }
  EXPECT_GT(keptToATier, 30);
}

// Where the program answers for the search, the search must still return the very plan it
// returns alone: the same weight, and among equal ones the same key.
TEST(PromotionSolver, ProgramProofsLeaveTheSearchsPlanAsItIs) {
  std::mt19937 random(20261221);
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random);
    TPreparedCart alone(cart);
    TPreparedCart withProgram(cart);
    ExpectSamePlan(withProgram.Best(1), alone.Best());
  }
}

// A pass on the lines cut short goes on from what it learnt when run again (as after the program's
// turn): the plan it then returns is the one a single pass returns.
TEST(PromotionSolver, PassRunAgainAfterBeingCutShortGivesTheSamePlan) {
  std::mt19937 random(20261220);
  int cut = 0;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random);
    TPreparedCart alone(cart);
    const TPlan best = alone.Best();
    for (const std::uint64_t steps : {20u, 300u}) {
      TPreparedCart again(cart);
      again.Search->PreparePrices();
      again.Search->PrepareGroupBound();
      again.State.CapWork(steps);
      const std::optional<TPlan> first = again.Search->Run(false, -1);
      const bool wasCut = again.State.LiftWorkCap();
      cut += wasCut;
      const std::optional<TPlan> second = again.Search->Run(false, first ? again.Search->WeightOf(*first) - 1 : -1);
      ASSERT_FALSE(again.State.DeadlineHit());
      ASSERT_TRUE(second.has_value());
      ExpectSamePlan(*second, best);
    }
  }
  EXPECT_GT(cut, 100);
}

// Where a pass on the lines cut short has not settled the best weight, the program's turn for it,
// from the best plan the pass met, and the pass run again give the plan a single pass gives.
TEST(PromotionSolver, ProgramTurnAfterACutPassGivesTheSamePlan) {
  std::mt19937 random(20261224);
  int cut = 0, provedWeight = 0;
  for (int i = 0; i < 150; ++i) {
    SCOPED_TRACE(i);
    const TDenseCart cart = RandomDenseCart(random);
    TPreparedCart alone(cart);
    const TPlan best = alone.Best();
    TPreparedCart again(cart);
    again.Search->PreparePrices();
    again.Search->PrepareGroupBound();
    again.State.CapWork(20);
    const std::optional<TPlan> first = again.Search->Run(false, -1);
    cut += again.State.LiftWorkCap();
    TPlan inHand = first ? *first : again.Search->Greedy(TPromotionSearch::TGreedyRank::PerUnit);
    const std::vector<TPlan> programmed = again.Search->Programmed({}, 1.0, &inHand);
    if (!programmed.empty() && IsBetterPlan(programmed.front(), inHand)) inHand = programmed.front();
    provedWeight += again.Search->ProgramProvesWeight();
    const std::optional<TPlan> second = again.Search->Run(false, again.Search->WeightOf(inHand) - 1, &inHand);
    ASSERT_FALSE(again.State.DeadlineHit());
    ASSERT_TRUE(second.has_value());
    ExpectSamePlan(*second, best);
  }
  EXPECT_GT(cut, 100);
  EXPECT_GT(provedWeight, 100);
}

// A pool that pays most on its dearest units once every cheaper unit goes to another rule: the
// plans with the pools last try that first, so a search cut short after one of them still has it.
TEST(PromotionSolver, PoolsLastTryTheDearestUnitsOnTheirOwnFirst) {
  TDenseCart cart;
  cart.Rules = {BuyGetRule(1, {Cat("C", 1)}, {Cat("C", 1)}, "100"), ItemRule(2, {Cat("C")}, "10")};
  AddUnits(cart.Units, 10, "DEAR", "350", {"C"});
  for (const char* price : {"20", "25", "30", "40", "50"}) AddUnits(cart.Units, 2, std::string("CHEAP") + price, price, {"C"});
  const Currency best = Money("1783");  // five dear units free, 10 % off the cheap ones
  bool finished = false;
  EXPECT_EQ(TotalSaving(SolvePromotions(cart.Rules, cart.Units, {}, {}, 60'000, finished)), best);
  EXPECT_TRUE(finished);

  // A microsecond per step of work: the share below lasts five steps, fewer than any try takes.
  const std::uint64_t start = PromotionSolverWorkSteps();
  TPreparedCart prepared(cart, {}, {}, 1'000, [start] { return std::int64_t(PromotionSolverWorkSteps() - start); });
  prepared.Search->PreparePrices();
  EXPECT_EQ(prepared.Search->PoolLast(prepared.State.ShareSpent() + 5e-6).Score, best);
}

// A pool that pays most on the middle units, once a rule on the same item code has the dear ones
// and every cheaper unit goes to another rule: the plans with the pools last give the rule on the
// same item code its units before the pool rewards the cheapest units still free.
TEST(PromotionSolver, PoolsLastLeaveTheDearUnitsToRulesOnTheSameItem) {
  TDenseCart cart;
  cart.Rules = {BuyGetRule(1, {Cat("C", 1)}, {Cat("C", 2)}, "100"), BuyGetRule(2, {Cat("C", 1)}, {Cat("C", 2)}, "100", true),
                ItemRule(3, {Cat("C")}, "10")};
  AddUnits(cart.Units, 3, "DEAR", "400", {"C"});
  for (const char* item : {"MID1", "MID2", "MID3"}) AddUnits(cart.Units, 1, item, "200", {"C"});
  AddUnits(cart.Units, 2, "CHEAP", "20", {"C"});
  const Currency best = Money("1204");  // two dear units free, two middle ones free, 10 % off the cheap ones
  bool finished = false;
  EXPECT_EQ(TotalSaving(SolvePromotions(cart.Rules, cart.Units, {}, {}, 60'000, finished)), best);
  EXPECT_TRUE(finished);

  TPreparedCart prepared(cart);
  prepared.Search->PreparePrices();
  EXPECT_EQ(prepared.Search->PoolLast(1.0).Score, best);
}

// Where the program proved the best line savings, the bill pass takes that as its bound and still
// finds the plan that keeps to the tier.
TEST(PromotionSolver, BillPassBoundedByTheProgramsProofFindsTheTierPlan) {
  TDenseCart cart;
  cart.Rules = ThreeOrSeventeenOff;
  cart.Units = TwentyFourUnits(37);
  TPreparedCart prepared(cart, ThirtyPercentFrom500, {Money("500")});
  prepared.Search->PreparePrices();
  const TPlan quick = prepared.Search->Greedy(TPromotionSearch::TGreedyRank::PerUnit);
  ASSERT_FALSE(prepared.Search->Programmed({}, 1.0, &quick).empty());
  ASSERT_TRUE(prepared.Search->ProgramPlanSavesMost());
  prepared.Search->PrepareGroupBound();
  const std::optional<TPlan> plan = prepared.Search->Run(true, -1);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan->Score, Money("888") - LowestBillOfTwentyFour(37));  // 380.00 off the lines, 152.40 off the bill
}

}  // namespace
