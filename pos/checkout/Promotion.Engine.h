#pragma once

#include "Promotion.Solver.h"
#include "Promotion.Types.h"

#include <DateTime.h>

#include <functional>
#include <string>
#include <vector>

// The computer's own local clock; promotion schedules follow it (not the application clock).
using TLocalClock = std::function<TDateTime()>;

// Every bound present must hold; dates and times are tested separately, all bounds inclusive.
bool ScheduleMatches(const TPromotionSchedule& schedule, TDateTime moment);
// Without schedules a rule is always active; otherwise when any schedule admits the clock's moment
// (read once, and only when the rule has schedules).
bool IsPromotionActive(const TPromotion& rule, const TLocalClock& clock = LocalNow);
// No price tags: every price tag, the empty one included. Otherwise one of the codes, without
// regard to the case of A to Z.
bool MatchesPriceTag(const TPromotion& rule, const std::string& priceTagCode);

// Picks the promotions of a cart for the current moment and the bill's price tag, and the
// minimum-spend bill discount. Holds no rules and no cart: create one per use. Not for two
// threads at once.
class TPromotionEngine {
public:
  TPromotionEngine();
  // Clocks injected for tests: `localClock` for schedules, `ticks` for the search budget.
  TPromotionEngine(TLocalClock localClock, TPromotionTicks ticks);

  // 350 by default; a value below 1 is used as 1.
  int SearchBudgetMilliseconds() const { return FSearchBudgetMilliseconds; }
  void SetSearchBudgetMilliseconds(int value) { FSearchBudgetMilliseconds = value; }
  // Whether the last ChooseBest finished its search within the budget; true before the first.
  bool LastSearchOptimal() const { return FLastSearchOptimal; }

  // The line applications (never a minimum-spend rule) of the rules active now and valid for the
  // price tag, exactly as the solver returns them. The search weighs the reachable bill discount
  // of the active minimum-spend rules against the line savings.
  std::vector<TPromotionCandidate> ChooseBest(const std::vector<TPromotion>& promotions,
                                              const std::vector<TPromotionCartUnit>& units,
                                              const std::string& priceTagCode);

  // The minimum-spend rule that gives the bill discount for `orderTotal`: the highest threshold
  // reached with a discount above 0, then the larger discount, then the higher priority, then the
  // first given. True with a copy of the rule and the discount (cents, at most the total); false
  // with both outputs cleared.
  bool TryGetOrderDiscount(const std::vector<TPromotion>& promotions, Currency orderTotal,
                           const std::string& priceTagCode, TPromotion& promotion, Currency& discount) const;

private:
  // TryGetOrderDiscount's choice without the copy of the rule: the search asks at nearly every step.
  const TPromotion* ChooseBillRule(const std::vector<TPromotion>& promotions, Currency orderTotal,
                                   const std::string& priceTagCode, Currency& discount) const;

  int FSearchBudgetMilliseconds = 350;
  bool FLastSearchOptimal = true;
  TLocalClock FLocalClock;
  TPromotionTicks FTicks;
};
