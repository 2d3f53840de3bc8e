/*
 * Runs the promotion solver on carts of two or three units and checks the candidates it returns:
 * cent-exact spreads, header flags, ids and reward amounts. Each test builds rules and units with
 * the shared helpers and passes them through one local wrapper, which also expects the search to
 * finish. The tests assert the number of candidates before reading the first in most places,
 * because indexing an empty result would be undefined. They share no state, so their order does
 * not matter.
 */
#include "Promotion.Solver.h"

#include "Promotion.TestRules.h"

#include <gtest/gtest.h>

using namespace promotest;

namespace {

// The solver reports completion through an out parameter. The expectation is not fatal, so a
// search cut short at 350 ms fails the test but still hands back its result.
std::vector<TPromotionCandidate> Solve(const std::vector<TPromotion>& rules, const std::vector<TPromotionCartUnit>& units) {
  bool finished = false;
  auto result = SolvePromotions(rules, units, {}, {}, 350, finished);
  EXPECT_TRUE(finished);
  return result;
}

std::vector<Currency> Amounts(std::initializer_list<const char*> texts) {
  std::vector<Currency> amounts;
  for (const char* t : texts) amounts.push_back(Money(t));
  return amounts;
}

TEST(PromotionSolverCandidates, SpreadsLoseOrCreateNoCent) {
  struct TCase {
    const char* Name;
    TPromotion Rule;
    std::vector<TPromotionCartUnit> Units;
    const char* Discount;
    std::vector<Currency> Spread;
  };
  // Rounding each unit alone would miss the total: 10 % of 0.05 is half a cent, and three of those
  // rounded up give 0.03 instead of 0.02. Rounding the running total and taking differences fits
  // the expected rows: 0.0067, 0.0133 and 0.02 become 0.01, 0.01 and 0.02, hence 0.01, 0.00 and
  // 0.01.
  const TCase cases[] = {
      {"80 % of 11.03", SetRule(1, {Item("A")}, 3, "80"),
       {Unit("a", "A", "0.01"), Unit("b", "A", "1.01"), Unit("c", "A", "10.01")}, "8.82", Amounts({"0.01", "0.81", "8.00"})},
      {"10 % of 0.15", SetRule(1, {Item("A")}, 3, "10"),
       {Unit("a", "A", "0.05"), Unit("b", "A", "0.05"), Unit("c", "A", "0.05")}, "0.02", Amounts({"0.01", "0.00", "0.01"})},
      {"fixed amount off a set", [] { TPromotion r = SetRule(1, {Item("A")}, 2, "0"); r.DiscountAmount = Money("1"); return r; }(),
       {Unit("a", "A", "1"), Unit("b", "A", "2")}, "1", Amounts({"0.33", "0.67"})},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto result = Solve({c.Rule}, c.Units);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].DiscountAmount, Money(c.Discount));
    EXPECT_EQ(result[0].UnitDiscountAmounts, c.Spread);
    EXPECT_EQ(result[0].DiscountedUnitIds, result[0].UsedUnitIds);
  }
}

TEST(PromotionSolverCandidates, PresentationFlags) {
  const auto bundle = Solve({BundleRule(1, {Item("A")}, 3, "30")}, {Unit("a", "A", "15"), Unit("b", "A", "15"), Unit("c", "A", "15")});
  ASSERT_EQ(bundle.size(), 1u);
  // Three units at 15 cost 45, and the bundle price is 30.
  EXPECT_EQ(bundle[0].DiscountAmount, Money("15"));
  EXPECT_TRUE(bundle[0].CreatesHeader);
  EXPECT_TRUE(bundle[0].ZeroPricesOnChildren);
  EXPECT_EQ(bundle[0].HeaderPrice, Money("30"));
  EXPECT_EQ(bundle[0].PromotionKind, TPromotionKind::pkMixAndMatch);

  TPromotion amountSet = SetRule(2, {Item("A")}, 2, "0");
  amountSet.DiscountAmount = Money("5");
  const auto plain = Solve({amountSet}, {Unit("a", "A", "15"), Unit("b", "A", "15")});
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain[0].CreatesHeader);
  EXPECT_FALSE(plain[0].ZeroPricesOnChildren);
  EXPECT_EQ(plain[0].HeaderPrice, Currency());

  const auto item = Solve({ItemRule(3, {Item("A")}, "10", 7)}, {Unit("a", "A", "15")});
  ASSERT_EQ(item.size(), 1u);
  EXPECT_FALSE(item[0].CreatesHeader);
  EXPECT_EQ(item[0].Priority, 7);
  EXPECT_EQ(item[0].PromotionCode, "ID3");
}

TEST(PromotionSolverCandidates, AlternativesOfOneRuleHaveTheirOwnIds) {
  const std::vector<TPromotionCartUnit> units{Unit("a", "A", "10"), Unit("c", "C", "20")};
  TPromotion ten = BuyGetRule(502, {Item("A", 1)}, {Item("C", 1)}, "100", false, 10);
  TPromotion eleven = BuyGetRule(502, {Item("A", 1)}, {Item("C", 1)}, "100", false, 11);
  const auto first = Solve({ten}, units);
  const auto second = Solve({eleven}, units);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  // The id joins rule key, detail key and used units, so alternatives stay distinct while sharing
  // a promotion code.
  EXPECT_EQ(first[0].Id, "502/10:a-c");
  EXPECT_EQ(second[0].Id, "502/11:a-c");
  EXPECT_EQ(first[0].PromotionCode, second[0].PromotionCode);
  EXPECT_EQ(first[0].DiscountedUnitIds, std::vector<std::string>{"c"});
  // Both alternatives need units a and c, so only one can apply.
  EXPECT_EQ(Solve({ten, eleven}, units).size(), 1u);

  // A zero detail key drops the slash part from the id.
  ten.RuleDetailKey = 0;
  EXPECT_EQ(Solve({ten}, units)[0].Id, "502:a-c");
}

TEST(PromotionSolverCandidates, RewardsKeepTheirOwnAmountsCappedAtThePrice) {
  const std::vector<TPromotionCartUnit> units{Unit("a", "A", "10", {"CAT1"}), Unit("b", "B", "20", {"CAT1"}),
                                              Unit("c", "C", "40", {"CAT1"})};
  TPromotion rule = BuyGetRule(1, {Cat("CAT1", 1)}, {Cat("CAT1", 2)}, "100");
  auto result = Solve({rule}, units);
  ASSERT_EQ(result.size(), 1u);
  // All three units are used, but the reward falls on the two cheapest; c at 40 is the one paid
  // for.
  EXPECT_EQ(result[0].DiscountedUnitIds, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(result[0].UnitDiscountAmounts, Amounts({"10", "20"}));

  // With the percentage cleared, the fixed amount applies to each reward separately: a is capped
  // at its price of 10 and b gets the full 15. The 5 cut from a does not move to b.
  rule.RewardDiscountPercent = Currency();
  rule.RewardDiscountAmount = Money("15");
  result = Solve({rule}, units);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].UnitDiscountAmounts, Amounts({"10", "15"}));
  EXPECT_EQ(result[0].DiscountAmount, Money("25"));
}

}  // namespace
