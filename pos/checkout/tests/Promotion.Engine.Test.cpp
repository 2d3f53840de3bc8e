/*
 * Checks which promotions the engine picks for a cart and how much they save. ChooseBest returns
 * the line promotions for a list of units, while TryGetOrderDiscount finds the bill discount for a
 * total. The clock is injected, so schedules are tested against one fixed moment and the search
 * deadline against a counter that the test controls. Most tests are tables of rules and units
 * whose expected savings follow from simple prices such as 10 or 85.
 */
#include "Promotion.Engine.h"

#include "Promotion.Debug.h"
#include "Promotion.TestRules.h"

#include <DeveloperLog.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>

using namespace promotest;
using namespace std::chrono;

namespace {

// Thursday, 17 December 2026, 10:30.
const TDateTime Today = MakeDateTime(2026, 12, 17, 10, 30);

// The first function gives the engine its date and time and always returns the same moment. The
// second measures the search time, so the time budget still runs on a real clock.
TPromotionEngine EngineAt(TDateTime moment) {
  return TPromotionEngine([moment] { return moment; }, SteadyClockMicroseconds);
}

// Offsets are whole days from Today. 10:30 minus 10 hours is 00:30 and plus 5 hours is 15:30, so
// both ends stay on their intended day and Days(0, 0) means today alone. The weekday text has one
// character per day, Monday first.
TPromotionSchedule Days(int fromOffset, int toOffset, const std::string& weekdays = "") {
  TPromotionSchedule s;
  s.HasDateFrom = s.HasDateTo = true;
  s.DateFrom = Today + days(fromOffset) - hours(10);  // only the date part counts
  s.DateTo = Today + days(toOffset) + hours(5);
  s.Days = weekdays;
  return s;
}

// The date is only a carrier for the time: Hours(10, 11) admits 10:30 in 2026, so just the time of
// day is compared.
TPromotionSchedule Hours(int from, int to) {
  TPromotionSchedule s;
  s.HasTimeFrom = s.HasTimeTo = true;
  s.TimeFrom = MakeDateTime(1899, 12, 30, from);
  s.TimeTo = MakeDateTime(1899, 12, 30, to);
  return s;
}

// Adds up the savings of the chosen promotions. Tests that also care how many were chosen pass
// count.
Currency ChooseTotal(TPromotionEngine& engine, const std::vector<TPromotion>& rules,
                     const std::vector<TPromotionCartUnit>& units, const std::string& tag, std::size_t* count = nullptr) {
  const auto result = engine.ChooseBest(rules, units, tag);
  if (count) *count = result.size();
  return TotalSaving(result);
}

// One running schedule is enough, and a rule without schedules always runs. At 10:30 the hours 9
// to 10 are over, but an end of exactly 10:30 still admits.
TEST(PromotionEngine, ScheduleBounds) {
  struct TCase {
    const char* Name;
    std::vector<TPromotionSchedule> Schedules;
    bool Active;
  };
  // Today is a Thursday: the fourth character of Days.
  const TCase cases[] = {
      {"no schedule", {}, true},
      {"future and past", {Days(10, 20), Days(-20, -10)}, false},
      {"future and running every day", {Days(10, 20), Days(-10, 10, "1111111")}, true},
      {"running on no day", {Days(-10, 10, "0000000")}, false},
      {"today only, today's weekday", {Days(0, 0, "0001000")}, true},
      {"today only, another weekday", {Days(0, 0, "1110111")}, false},
      {"days too short", {Days(0, 0, "111")}, false},
      {"inside the hours", {Hours(10, 11)}, true},
      {"hours inclusive", {Hours(9, 10)}, false},
      {"hours end at the minute", {[] { TPromotionSchedule s = Hours(9, 10); s.TimeTo += minutes(30); return s; }()}, true},
      {"reversed hours admit nothing", {Hours(11, 9)}, false},
      {"empty schedule", {TPromotionSchedule{}}, true},
  };
  // Each case goes through IsPromotionActive and through the engine, so the two can't disagree. An
  // active rule takes 10% off 85, which is 8.5.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPromotion rule = ItemRule(1, {Item("A")}, "10");
    rule.Schedules = c.Schedules;
    EXPECT_EQ(IsPromotionActive(rule, [] { return Today; }), c.Active);
    TPromotionEngine engine = EngineAt(Today);
    EXPECT_EQ(ChooseTotal(engine, {rule}, {Unit("a", "A", "85")}, ""), c.Active ? Money("8.5") : Currency());
  }
}

// One engine serves all the calls, so a tag result kept from an earlier call would show up as a
// wrong saving. Tags compare without regard to case, an empty tag does not match a rule that lists
// tags, and a rule without tags accepts "WHOLESALE".
TEST(PromotionEngine, PriceTagsAreTestedOnEveryCall) {
  TPromotion rule = ItemRule(1, {Item("A")}, "10");
  rule.PriceTagCodes = {"RETAIL", "member"};
  TPromotionEngine engine = EngineAt(Today);
  const std::vector<TPromotionCartUnit> unit{Unit("a", "A", "10")};
  const std::pair<const char*, const char*> calls[] = {
      {"RETAIL", "1"}, {"WHOLESALE", "0"}, {"retail", "1"}, {"MEMBER", "1"}, {"", "0"}};
  for (const auto& [tag, saving] : calls) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(ChooseTotal(engine, {rule}, unit, tag), Money(saving));
  }
  rule.PriceTagCodes.clear();
  EXPECT_EQ(ChooseTotal(engine, {rule}, unit, "WHOLESALE"), Money("1"));
}

// The highest threshold reached decides, even if a lower tier would give more: at 135 the rule
// from 100 gives 10 although the one from 50 would give 20. On equal thresholds the larger
// discount after capping wins, then the higher priority number. A tier that gives nothing is
// passed over. Percentages are rounded to cents, so 5% of 499.99 is 24.9995 and becomes 25.00, and
// no discount exceeds the bill.
TEST(PromotionEngine, MinimumSpendTiers) {
  struct TCase {
    const char* Name;
    std::vector<TPromotion> Rules;
    const char* Total;
    const char* Tag;
    std::int64_t Chosen;  // 0: none
    const char* Discount;
  };
  const TPromotion p10 = MinSpendRule(1, "50", "10");
  const TPromotion p15 = MinSpendRule(2, "100", "15");
  const TPromotion p20 = MinSpendRule(3, "200", "20");
  // A copy of the 15% tier for one price tag. At 135 it gives 20.25 for RETAIL, while WHOLESALE
  // falls back to the 10% tier with 13.5.
  TPromotion retail15 = p15;
  retail15.PriceTagCodes = {"RETAIL"};
  TPromotion ended15 = retail15;
  ended15.Schedules = {Days(-20, -10)};
  // Listed with the highest threshold first, so the right tier can't come from the order of the
  // rules.
  const std::vector<TPromotion> threeTiers{MinSpendRule(6, "5000", "15"), MinSpendRule(4, "50", "5"),
                                           MinSpendRule(5, "500", "8")};
  const TCase cases[] = {
      {"highest tier reached", {p10, p15, p20}, "135", "RETAIL", 2, "20.25"},
      {"below every tier", {p10}, "49", "", 0, "0"},
      {"49.99", threeTiers, "49.99", "", 0, "0"},
      {"50.00", threeTiers, "50", "", 4, "2.5"},
      {"50.01", threeTiers, "50.01", "", 4, "2.5"},
      {"499.99", threeTiers, "499.99", "", 4, "25"},
      {"500.00", threeTiers, "500", "", 5, "40"},
      {"500.01", threeTiers, "500.01", "", 5, "40"},
      {"4999.99", threeTiers, "4999.99", "", 5, "400"},
      {"5000.00", threeTiers, "5000", "", 6, "750"},
      {"5000.01", threeTiers, "5000.01", "", 6, "750"},
      {"5.001 rounds to 5.00", {p10}, "50.01", "", 1, "5"},
      {"cap", {p10, MinSpendRule(2, "100", "15", "0", "15")}, "135", "", 2, "15"},
      {"highest tier although a lower gives more", {MinSpendRule(1, "50", "0", "20"), MinSpendRule(2, "100", "0", "10")}, "135", "", 2, "10"},
      {"above every tier, any order", {p20, p10, p15}, "1000", "", 3, "200"},
      {"fixed amount at most the bill", {MinSpendRule(1, "50", "0", "100")}, "50", "", 1, "50"},
      {"fixed 200 off 150", {MinSpendRule(1, "100", "0", "200")}, "150", "", 1, "150"},
      {"150 % off 150", {MinSpendRule(1, "100", "150")}, "150", "", 1, "150"},
      {"150 % capped", {MinSpendRule(1, "100", "150", "0", "120")}, "150", "", 1, "120"},
      {"price tag RETAIL", {p10, retail15}, "135", "RETAIL", 2, "20.25"},
      {"price tag WHOLESALE", {p10, retail15}, "135", "WHOLESALE", 1, "13.5"},
      {"ended schedule", {p10, ended15}, "135", "RETAIL", 1, "13.5"},
      {"ended schedule alone", {ended15}, "135", "RETAIL", 0, "0"},
      {"larger discount wins on one threshold", {MinSpendRule(1, "100", "0", "20", "0", 99), MinSpendRule(2, "100", "20", "0", "0", 1)}, "150", "", 2, "30"},
      {"same, other order", {MinSpendRule(2, "100", "20", "0", "0", 1), MinSpendRule(1, "100", "0", "20", "0", 99)}, "150", "", 2, "30"},
      {"capped below the fixed one", {MinSpendRule(1, "100", "0", "20", "0", 99), MinSpendRule(2, "100", "20", "0", "15", 1)}, "150", "", 1, "20"},
      {"equal discounts: priority", {MinSpendRule(2, "100", "20", "0", "20", 1), MinSpendRule(1, "100", "0", "20", "0", 99)}, "150", "", 1, "20"},
      {"a higher tier giving nothing keeps the lower", {p10, MinSpendRule(2, "100", "0", "0")}, "135", "", 1, "13.5"},
      {"zero total", {MinSpendRule(1, "0", "10")}, "0", "", 0, "0"},
  };
  const TPromotionEngine engine = EngineAt(Today);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both outputs start filled. When no rule applies, the call has to clear them to key 0, an
    // empty code and a discount of 0.
    TPromotion chosen = MinSpendRule(77, "1", "1");
    Currency discount = Currency(9);
    EXPECT_EQ(engine.TryGetOrderDiscount(c.Rules, Money(c.Total), c.Tag, chosen, discount), c.Chosen != 0);
    EXPECT_EQ(chosen.RuleKey, c.Chosen);
    EXPECT_EQ(discount, Money(c.Discount));
    if (c.Chosen == 0) {
      EXPECT_EQ(chosen.GroupCode, "");
    }
  }
}

// The engine maximises the saving of the whole cart, with each unit in at most one promotion, so
// the best single rule can lose. Each case states the total and the number of promotions, since
// different selections can reach the same sum.
TEST(PromotionEngine, SelectionOverTheWholeCart) {
  struct TCase {
    const char* Name;
    std::vector<TPromotion> Rules;
    std::vector<TPromotionCartUnit> Units;
    const char* Saving;
    std::size_t Applications;
  };
  // Gives different rules the same code. They must still count as separate rules: 30% off A and
  // 50% off B save 3 + 5 = 8.
  const auto sameCode = [](TPromotion r) { r.GroupCode = "SAME"; return r; };
  const auto abcd = [](bool reversed) {
    std::vector<TPromotionCartUnit> u{Unit("a", "A", "10"), Unit("b", "B", "10"), Unit("c", "C", "10"), Unit("d", "D", "10")};
    if (reversed) std::reverse(u.begin(), u.end());
    return u;
  };
  // The 50% set on A and B saves 10 and leaves C and D without a partner. The two 30% sets save 6
  // + 6 = 12, so taking the best set first would give the wrong answer. Both lists are also tried
  // in reverse.
  const std::vector<TPromotion> pairSets{SetRule(1, {Item("A"), Item("B")}, 2, "50"), SetRule(2, {Item("A"), Item("C")}, 2, "30"),
                                         SetRule(3, {Item("B"), Item("D")}, 2, "30")};
  std::vector<TPromotion> pairSetsReversed(pairSets.rbegin(), pairSets.rend());
  // By default three units in any mix form a set, so seven A give two sets and one is left over.
  // With the last argument false the items in a set must differ: A A B gives nothing, and four A
  // with B and C give just one set.
  const std::vector<TPromotionRequirement> abc{Item("A"), Item("B"), Item("C")};
  const auto units = [](std::initializer_list<const char*> items, const char* price = "10") {
    std::vector<TPromotionCartUnit> u;
    int n = 0;
    for (const char* item : items) u.push_back(Unit("u" + std::to_string(n++), item, price, {"CAT1"}));
    return u;
  };
  // States the rule through code lists and quantities in place of requirements. It has to give the
  // same saving of 20 as the case before it that uses requirements.
  TPromotion codesRule = BuyGetRule(9, {}, {}, "100");
  codesRule.BuyProductCodes = {"A"};
  codesRule.RewardProductCodes = {"B"};
  codesRule.BuyQty = codesRule.GetQty = 1;
  // With the last argument true, the bought and the rewarded unit must be the same item. A A A B
  // therefore gives one pair, and A A B B gives two.
  const TPromotion buyCat1GetCat1Same = BuyGetRule(4, {Cat("CAT1", 1)}, {Cat("CAT1", 1)}, "100", true);
  // Both sides draw on the same category, so the cheapest units are the rewards. Prices 40, 10, 30
  // and 20 save 10 + 20 = 30, and not the 40 that pairing 40 with 30 and 20 with 10 would give.
  // This does not hold when the sides name different items: buy A get B rewards B even if it is
  // dearer.
  const TPromotion buyCat1GetCat1 = BuyGetRule(4, {Cat("CAT1", 1)}, {Cat("CAT1", 1)}, "100");
  // Each requirement has to be met by its own item: A A C has no B and gives nothing, while A B C
  // saves half of C, which is 5.
  const TPromotion buyABGetC = BuyGetRule(5, {Item("A", 1), Item("B", 1)}, {Item("C", 1)}, "50");
  // altA and altB share rule key 6 and are two ways to earn the same reward: either A or B frees a
  // C. With A, B and one C, only one of them can apply, because the C can be used once.
  const TPromotion altA = BuyGetRule(6, {Item("A", 1)}, {Item("C", 1)}, "100", false, 10);
  const TPromotion altB = BuyGetRule(6, {Item("B", 1)}, {Item("C", 1)}, "100", false, 11);
  TPromotion altA2 = altA;
  // Raising one alternative must not loosen the other. Now two A or three B are needed, so A B B C
  // meets neither, while A A C meets the first.
  altA2.BuyRequirements[0].Qty = 2;
  TPromotion altB3 = altB;
  altB3.BuyRequirements[0].Qty = 3;
  const TCase cases[] = {
      {"same code, one unit", {sameCode(ItemRule(1, {Item("A")}, "10")), sameCode(ItemRule(2, {Item("A")}, "20"))}, units({"A"}), "2", 1},
      {"same code, independent rules", {sameCode(ItemRule(1, {Item("A")}, "30")), sameCode(ItemRule(2, {Item("B")}, "50"))}, units({"A", "B"}), "8", 2},
      {"two rules on one item", {ItemRule(1, {Item("A")}, "30"), ItemRule(2, {Item("A")}, "50")}, units({"A"}), "5", 1},
      {"two 30 % sets beat one 50 %", pairSets, abcd(false), "12", 2},
      {"reversed", pairSetsReversed, abcd(true), "12", 2},
      {"neither from the 50 % set", {SetRule(1, {Item("A"), Item("B")}, 2, "30"), SetRule(2, {Item("B"), Item("C")}, 2, "50"), SetRule(3, {Item("C"), Item("D")}, 2, "30")}, abcd(false), "12", 2},
      {"any category matches", {ItemRule(1, {Cat("CAT2")}, "15")}, {Unit("a", "A", "10", {"CAT1", "CAT2"})}, "1.5", 1},
      {"another unit of measure", {ItemRule(1, {Item("A", 0, "BOX")}, "10")}, units({"A"}), "0", 0},
      {"fixed amount capped at the price", {ItemAmountRule(1, {Item("A")}, "15")}, {Unit("a", "A", "10"), Unit("b", "B", "20")}, "10", 1},
      {"category listed twice", {ItemRule(1, {Cat("CAT1")}, "10")}, {Unit("a", "A", "10", {"CAT1", "CAT1"})}, "1", 1},
      {"set of three, five units", {SetRule(1, {Item("A")}, 3, "10")}, units({"A", "A", "A", "A", "A"}), "3", 1},
      {"set of three, two units", {SetRule(1, {Item("A")}, 3, "10")}, units({"A", "A"}), "0", 0},
      {"set of three, six units", {SetRule(1, {Item("A")}, 3, "10")}, units({"A", "A", "A", "A", "A", "A"}), "6", 2},
      {"twelve units", {SetRule(1, abc, 3, "10")}, units({"A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A", "A"}), "12", 4},
      {"seven units", {SetRule(1, abc, 3, "10")}, units({"A", "A", "A", "A", "A", "A", "A"}), "6", 2},
      {"distinct: three A", {SetRule(1, abc, 3, "10", false)}, units({"A", "A", "A"}), "0", 0},
      {"distinct: A B C", {SetRule(1, abc, 3, "10", false)}, units({"A", "B", "C"}), "3", 1},
      {"distinct: A A B", {SetRule(1, abc, 3, "10", false)}, units({"A", "A", "B"}), "0", 0},
      {"distinct: two of each", {SetRule(1, abc, 3, "10", false)}, units({"A", "A", "B", "B", "C", "C"}), "6", 2},
      {"distinct: four A, B, C", {SetRule(1, abc, 3, "10", false)}, units({"A", "A", "A", "A", "B", "C"}), "3", 1},
      {"same-item pair: one unit", {buyCat1GetCat1Same}, units({"A"}), "0", 0},
      {"same-item pair: A B", {buyCat1GetCat1Same}, units({"A", "B"}), "0", 0},
      {"same-item pair: A A", {buyCat1GetCat1Same}, units({"A", "A"}), "10", 1},
      {"same-item pair: four A", {buyCat1GetCat1Same}, units({"A", "A", "A", "A"}), "20", 2},
      {"same-item pair: A A A B", {buyCat1GetCat1Same}, units({"A", "A", "A", "B"}), "10", 1},
      {"same-item pair: A A B B", {buyCat1GetCat1Same}, units({"A", "A", "B", "B"}), "20", 2},
      {"buy A and B: A A C", {buyABGetC}, units({"A", "A", "C"}), "0", 0},
      {"buy A and B: A B", {buyABGetC}, units({"A", "B"}), "0", 0},
      {"buy A and B: A B C", {buyABGetC}, units({"A", "B", "C"}), "5", 1},
      {"same item, cheaper is the reward", {buyCat1GetCat1Same}, {Unit("x", "A", "20", {"CAT1"}), Unit("y", "A", "10", {"CAT1"})}, "10", 1},
      {"any item, cheaper is the reward", {buyCat1GetCat1}, {Unit("x", "B", "20", {"CAT1"}), Unit("y", "A", "10", {"CAT1"})}, "10", 1},
      {"four prices, two cheapest rewarded", {buyCat1GetCat1},
       {Unit("1", "A", "40", {"CAT1"}), Unit("2", "B", "10", {"CAT1"}), Unit("3", "C", "30", {"CAT1"}), Unit("4", "D", "20", {"CAT1"})}, "30", 2},
      {"three prices", {buyCat1GetCat1}, {Unit("1", "A", "10", {"CAT1"}), Unit("2", "B", "20", {"CAT1"}), Unit("3", "C", "30", {"CAT1"})}, "10", 1},
      {"buy A get B although dearer", {BuyGetRule(7, {Item("A", 1)}, {Item("B", 1)}, "100")}, {Unit("a", "A", "10"), Unit("b", "B", "20")}, "20", 1},
      {"same by item codes", {codesRule}, {Unit("b", "B", "20"), Unit("a", "A", "10")}, "20", 1},
      {"same item: A pair and B pair", {buyCat1GetCat1Same},
       {Unit("1", "A", "10", {"CAT1"}), Unit("2", "A", "20", {"CAT1"}), Unit("3", "B", "30", {"CAT1"}), Unit("4", "B", "40", {"CAT1"})}, "40", 2},
      {"alternatives: A C", {altA, altB}, {Unit("a", "A", "10"), Unit("c", "C", "20")}, "20", 1},
      {"alternatives: B C", {altA, altB}, {Unit("b", "B", "10"), Unit("c", "C", "20")}, "20", 1},
      {"alternatives: one C rewards once", {altA, altB}, {Unit("a", "A", "10"), Unit("b", "B", "10"), Unit("c", "C", "20")}, "20", 1},
      {"alternatives: two C", {altA, altB}, {Unit("a", "A", "10"), Unit("b", "B", "10"), Unit("c", "C", "20"), Unit("d", "C", "20")}, "40", 2},
      {"alternatives raised: A B B C", {altA2, altB3}, {Unit("a", "A", "10"), Unit("b", "B", "10"), Unit("c", "B", "10"), Unit("d", "C", "20")}, "0", 0},
      {"alternatives raised: A A C", {altA2, altB3}, {Unit("a", "A", "10"), Unit("b", "A", "10"), Unit("d", "C", "20")}, "20", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPromotionEngine engine = EngineAt(Today);
    std::size_t count = 0;
    EXPECT_EQ(ChooseTotal(engine, c.Rules, c.Units, "", &count), Money(c.Saving));
    EXPECT_EQ(count, c.Applications);
    // The search has to finish within its budget. Otherwise a matching total would show only a
    // good selection and not the best one.
    EXPECT_TRUE(engine.LastSearchOptimal());
  }
}

// The cart sizes repeat, shrink to nothing and grow again on one engine, so units or results left
// over from an earlier call would change a saving. Five chairs give 289, the 204 of three plus the
// 85 of two.
TEST(PromotionEngine, NothingCarriesOverBetweenCalls) {
  TPromotionEngine engine = EngineAt(Today);
  const char* savings[] = {"204", "204", "85", "0", "408", "8.5", "289"};
  const int counts[] = {3, 3, 2, 0, 6, 1, 5};
  for (int i = 0; i < 7; ++i) {
    std::vector<TPromotionCartUnit> units;
    AddUnits(units, counts[i], "BLACK", "85");
    EXPECT_EQ(ChooseTotal(engine, ChairRules(), units, ""), Money(savings[i])) << counts[i];
  }
  const std::vector<TPromotion> rule{ItemRule(1, {Item("A")}, "10")};
  const std::vector<TPromotionCartUnit> unit{Unit("a", "A", "10")};
  EXPECT_EQ(ChooseTotal(engine, rule, unit, ""), Money("1"));
  // Empty rules or an empty cart give no saving, and the call after them must work as before.
  EXPECT_EQ(ChooseTotal(engine, {}, unit, ""), Currency());
  EXPECT_EQ(ChooseTotal(engine, rule, {}, ""), Currency());
  EXPECT_EQ(ChooseTotal(engine, rule, unit, ""), Money("1"));

  // The same check for sets of three, where a leftover unit could complete a set that the cart
  // does not have: three, three, two, six, one and three units give 1, 1, 0, 2, 0 and 1 sets.
  const std::vector<TPromotion> set{SetRule(1, {Item("A")}, 3, "10")};
  const int carts[] = {3, 3, 2, 6, 1, 3};
  const std::size_t applications[] = {1, 1, 0, 2, 0, 1};
  for (int i = 0; i < 6; ++i) {
    std::vector<TPromotionCartUnit> units;
    AddUnits(units, carts[i], "A", "10");
    EXPECT_EQ(engine.ChooseBest(set, units, "").size(), applications[i]) << carts[i];
  }
}

// The bill discount influences which line promotions are chosen, but it is never among them. The
// caller asks for it separately, with the bill after the line discounts: 5 x 85 - 289 = 136, and
// 5% of that is 6.8.
TEST(PromotionEngine, MinimumSpendIsWeighedButNeverALineApplication) {
  TPromotionEngine engine = EngineAt(Today);
  std::vector<TPromotion> rules = ChairRules();
  rules.push_back(MinSpendRule(1, "50", "5"));
  std::vector<TPromotionCartUnit> units;
  AddUnits(units, 5, "BLACK", "85");
  const auto result = engine.ChooseBest(rules, units, "");
  for (const auto& c : result) EXPECT_NE(c.PromotionKind, TPromotionKind::pkOrderFixedOff);
  EXPECT_EQ(TotalSaving(result), Money("289"));
  TPromotion bill;
  Currency discount;
  ASSERT_TRUE(engine.TryGetOrderDiscount(rules, Money("136"), "", bill, discount));
  EXPECT_EQ(discount, Money("6.8"));

  // Taking 20 off 510 leaves 490, where the 5% tier adds 24.5 for 44.5 in all. Taking 10 off
  // leaves 500, which reaches the 8% tier and adds 40 for 50 in all. The smaller line discount
  // therefore has to win.
  const std::vector<TPromotion> tiers{ItemAmountRule(1, {Item("A")}, "20"), ItemAmountRule(2, {Item("A")}, "10"),
                                      MinSpendRule(1, "50", "5"), MinSpendRule(2, "500", "8")};
  const auto chosen = engine.ChooseBest(tiers, {Unit("a", "A", "510")}, "");
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0].DiscountAmount, Money("10"));
}

TEST(PromotionEngine, DeadlineAndDiagnostics) {
  // Held in an optional so that the capture can be ended before the test does, which the last
  // check needs.
  std::optional<TDeveloperLogCapture> log(std::in_place);
  std::int64_t now = 0;
  // Each reading moves the counter 5 ms on, so with a budget of 0 the deadline passes at once,
  // however fast the machine is.
  TPromotionEngine engine([] { return Today; }, [&] { return now += 5000; });  // 5 ms per reading
  engine.SetSearchBudgetMilliseconds(0);
  std::vector<TPromotionCartUnit> units;
  AddUnits(units, 5, "BLACK", "85");
  std::vector<TPromotion> rules = ChairRules();
  rules.push_back(MinSpendRule(1, "50", "5"));
  const auto result = engine.ChooseBest(rules, units, "");
  const std::vector<std::string> lines = log->Lines(TLogCategory::Promotion);
  EXPECT_FALSE(engine.LastSearchOptimal());
  // The search was cut short, so the exact total is not fixed. It must still reach 42.5, which is
  // 8.5 for each of the five chairs.
  EXPECT_GE(TotalSaving(result), Money("42.5"));
  ASSERT_FALSE(lines.empty());
  // Only the start of the line is compared, because the bill discount depends on the allocation
  // the search had reached when time ran out.
  EXPECT_EQ(lines[0].rfind("[Promotion] Selected bill rule=MS1 threshold=50.00 discount=", 0), 0u) << lines[0];
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[Promotion] Promotion search deadline reached; returning best valid allocation found."),
            lines.end());
  ASSERT_FALSE(result.empty());
  const TPromotionCandidate& last = result.back();
  std::string used;
  for (const auto& id : last.UsedUnitIds) used += (used.empty() ? "" : ",") + id;
  std::string discounted;
  for (const auto& id : last.DiscountedUnitIds) discounted += (discounted.empty() ? "" : ",") + id;
  // The selected promotions are logged last, so the final line has to describe the last one
  // returned, with its unit ids joined by commas and the amount to two decimals.
  EXPECT_EQ(lines.back(), "[Promotion] Selected rule=" + last.PromotionCode + " used=[" + used + "] discounted=[" +
                              discounted + "] amount=" + last.DiscountAmount.ToString(2) + ".");

  log.reset();
  EXPECT_FALSE(PromotionDebugEnabled());  // nobody listens: the engine formats no line
}

}  // namespace
