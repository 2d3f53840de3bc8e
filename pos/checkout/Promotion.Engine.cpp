/*
 * Decides which promotions apply to a cart now and what bill discount an order total earns.
 * ChooseBest filters the rules by schedule and price tag, then splits them: minimum-spend rules
 * take part only as a function from order total to discount, and the other rules go to the solver
 * as line rules. ChooseBillRule backs both that function and TryGetOrderDiscount, so the search
 * and a later query follow the same choice. Schedule tests read the injected local clock, the
 * search budget the injected ticks.
 */
#include "Promotion.Engine.h"

#include "Promotion.Debug.h"
#include "Promotion.Solver.State.h"

#include <AsciiText.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

std::string Joined(const std::vector<std::string>& ids) {
  std::string text;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ',';
    text += ids[i];
  }
  return text;
}

}  // namespace

bool ScheduleMatches(const TPromotionSchedule& schedule, TDateTime moment) {
  using namespace std::chrono;
  // Dates are compared as whole days, so a DateTo with any time of day still admits all of that
  // day.
  const auto day = floor<days>(moment);
  // Time since midnight, so the date part of TimeFrom and TimeTo does not matter.
  const auto timeOfDay = [](TDateTime t) { return t - floor<days>(t); };
  if (schedule.HasDateFrom && day < floor<days>(schedule.DateFrom)) return false;
  if (schedule.HasDateTo && day > floor<days>(schedule.DateTo)) return false;
  if (schedule.HasTimeFrom && timeOfDay(moment) < timeOfDay(schedule.TimeFrom)) return false;
  if (schedule.HasTimeTo && timeOfDay(moment) > timeOfDay(schedule.TimeTo)) return false;
  if (!schedule.Days.empty()) {
    // Days holds one character per weekday, Monday first. With "1111100" a Saturday is weekday 6,
    // finds '0' at index 5 and fails; the shorter "11111" fails too, as missing positions count as
    // off.
    const unsigned weekday = std::chrono::weekday(day).iso_encoding();  // 1 Monday .. 7 Sunday
    if (schedule.Days.size() < weekday || schedule.Days[weekday - 1] != '1') return false;
  }
  return true;
}

bool IsPromotionActive(const TPromotion& rule, const TLocalClock& clock) {
  if (rule.Schedules.empty()) return true;
  const TDateTime now = clock();
  return std::any_of(rule.Schedules.begin(), rule.Schedules.end(),
                     [&](const TPromotionSchedule& s) { return ScheduleMatches(s, now); });
}

bool MatchesPriceTag(const TPromotion& rule, const std::string& priceTagCode) {
  if (rule.PriceTagCodes.empty()) return true;
  return std::any_of(rule.PriceTagCodes.begin(), rule.PriceTagCodes.end(),
                     [&](const std::string& code) { return SameTextAscii(code, priceTagCode); });
}

TPromotionEngine::TPromotionEngine() : TPromotionEngine(LocalNow, SteadyClockMicroseconds) {}

TPromotionEngine::TPromotionEngine(TLocalClock localClock, TPromotionTicks ticks)
    : FLocalClock(std::move(localClock)), FTicks(std::move(ticks)) {}

std::vector<TPromotionCandidate> TPromotionEngine::ChooseBest(const std::vector<TPromotion>& promotions,
                                                              const std::vector<TPromotionCartUnit>& units,
                                                              const std::string& priceTagCode) {
  std::vector<TPromotion> kept;
  std::vector<TPromotion> lineRules;
  std::vector<Currency> thresholds;
  for (const TPromotion& rule : promotions) {
    if (!IsPromotionActive(rule, FLocalClock) || !MatchesPriceTag(rule, priceTagCode)) continue;
    // Minimum-spend rules are kept here as well, because the bill discount function below chooses
    // from this list; the solver gets only lineRules.
    kept.push_back(rule);
    if (rule.Kind == TPromotionKind::pkOrderFixedOff) thresholds.push_back(rule.MinOrderAmount);
    else lineRules.push_back(rule);
  }
  // Stays empty without minimum-spend rules. It captures kept and priceTagCode by reference, so it
  // must not outlive this call.
  TOrderDiscountFunction orderDiscount;
  if (!thresholds.empty()) {
    orderDiscount = [this, &kept, &priceTagCode](Currency orderTotal) {
      Currency discount;
      ChooseBillRule(kept, orderTotal, priceTagCode, discount);
      return discount;
    };
  }

  bool finished = true;
  std::vector<TPromotionCandidate> result =
      SolvePromotions(lineRules, units, orderDiscount, thresholds, std::max(1, FSearchBudgetMilliseconds), finished,
                      FTicks);
  FLastSearchOptimal = finished;

  if (PromotionDebugEnabled()) {
    if (!FLastSearchOptimal) PromotionDebug("Promotion search deadline reached; returning best valid allocation found.");
    for (const TPromotionCandidate& c : result) {
      PromotionDebug("Selected rule=" + c.PromotionCode + " used=[" + Joined(c.UsedUnitIds) + "] discounted=[" +
                     Joined(c.DiscountedUnitIds) + "] amount=" + c.DiscountAmount.ToString(2) + ".");
    }
  }
  return result;
}

bool TPromotionEngine::TryGetOrderDiscount(const std::vector<TPromotion>& promotions, Currency orderTotal,
                                           const std::string& priceTagCode, TPromotion& promotion,
                                           Currency& discount) const {
  const TPromotion* chosen = ChooseBillRule(promotions, orderTotal, priceTagCode, discount);
  promotion = chosen ? *chosen : TPromotion();
  return chosen != nullptr;
}

// Needs no particular order of thresholds. The returned pointer leads into promotions and is valid
// only while that vector is unchanged.
const TPromotion* TPromotionEngine::ChooseBillRule(const std::vector<TPromotion>& promotions, Currency orderTotal,
                                                   const std::string& priceTagCode, Currency& discount) const {
  discount = Currency();
  const TPromotion* chosen = nullptr;
  Currency chosenDiscount;
  for (const TPromotion& rule : promotions) {
    if (rule.Kind != TPromotionKind::pkOrderFixedOff || orderTotal < rule.MinOrderAmount) continue;
    if (!IsPromotionActive(rule, FLocalClock) || !MatchesPriceTag(rule, priceTagCode)) continue;
    // Skips only thresholds below a rule already chosen. As a rule is chosen only with a discount
    // above 0, a higher threshold that yields nothing does not displace a lower one.
    if (chosen && rule.MinOrderAmount < chosen->MinOrderAmount) continue;

    // A nonzero percentage wins over a fixed amount. For a total of 80.00, 15 percent gives 12.00;
    // a cap of 10.00 cuts that to 10.00, while a cap of 0 means no cap.
    Currency amount = rule.DiscountPercent != Currency()
                          ? RoundToCents(orderTotal * rule.DiscountPercent / Currency(100))
                          : rule.DiscountAmount;
    if (rule.MaxDiscountAmount > Currency() && amount > rule.MaxDiscountAmount) amount = rule.MaxDiscountAmount;
    amount = std::min(RoundToCents(amount), orderTotal);
    if (amount <= Currency()) continue;
    // A full tie keeps the earlier rule, so the result can depend on the order of promotions.
    if (chosen && rule.MinOrderAmount == chosen->MinOrderAmount &&
        (amount < chosenDiscount || (amount == chosenDiscount && rule.Priority <= chosen->Priority))) {
      continue;
    }
    chosen = &rule;
    chosenDiscount = amount;
  }
  if (!chosen) return nullptr;
  discount = chosenDiscount;
  if (PromotionDebugEnabled()) {
    PromotionDebug("Selected bill rule=" + chosen->GroupCode + " threshold=" + chosen->MinOrderAmount.ToString(2) +
                   " discount=" + chosenDiscount.ToString(2) + ".");
  }
  return chosen;
}
