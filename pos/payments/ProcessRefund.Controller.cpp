/*
 * Works out what a refund pays back from the ticked lines, the bill discount and the chosen
 * method. Every change of a line or method ends in Recalculate, which rebuilds all totals from
 * scratch and resets the refund amount to the new converted total. An amount typed by the cashier
 * therefore lasts only until the next such change.
 */
#include "ProcessRefund.Controller.h"

#include <GeneralHelpers.h>

#include <algorithm>
#include <cstdio>

namespace {

// The line's share of what was paid for it: paid price / bought quantity x refund quantity.
Currency LineRefund(const TRefundLine& line) {
  // A paid price of 10.00 for 3 pieces with 1 refunded gives 3.333, so -3.33. Quantity 0 is caught
  // first because it would be a division by zero.
  if (line.Qty.IsZero()) return Currency();
  return -RoundToCents(Currency::FromDouble(line.FinalPrice.ToDouble() / line.Qty.ToDouble() * line.RefundQty));
}

// Falls back to 1 for no method, no rate and a rate of 0, so that Recalculate can divide by the
// result.
Currency RateOf(const TRefundMethod* method) {
  if (!method || !method->SellingRate || method->SellingRate->IsZero()) return Currency(1);
  return *method->SellingRate;
}

}  // namespace

const std::vector<std::string>& TProcessRefundController::Reasons() {
  static const std::vector<std::string> reasons{"Defective product",        "Wrong Item", "Change mind",
                                                "Duplicate charge",         "Fit or suitability issues",
                                                "Other"};
  return reasons;
}

TProcessRefundController::TProcessRefundController(Currency billAmount, Currency billDiscount,
                                                   std::vector<TRefundLine> lines, std::vector<TRefundMethod> methods)
    : FBillAmount(billAmount), FBillDiscount(billDiscount), FLines(std::move(lines)), FMethods(std::move(methods)) {
  for (TRefundLine& line : FLines) {
    line.Selected = false;
    line.RefundQty = 0;
    line.ItemTotalRefund.reset();
  }
  ChooseMethod(FMethods.empty() ? -1 : 0);
}

void TProcessRefundController::SetSelected(std::size_t index, bool selected) {
  TRefundLine& line = FLines.at(index);
  if (selected && line.MaxRefundQty <= 0) selected = false;  // nothing left to refund
  line.Selected = selected;
  // A quantity kept from an earlier tick is used again; 1 fits because the check above left at
  // least 1 to refund.
  if (selected && line.RefundQty == 0) line.RefundQty = 1;
  Recalculate();
}

void TProcessRefundController::SetRefundQty(std::size_t index, int qty) {
  TRefundLine& line = FLines.at(index);
  // std::clamp needs an upper bound not below the lower one, hence 0 in place of a negative
  // maximum.
  line.RefundQty = std::clamp(qty, 0, std::max(line.MaxRefundQty, 0));
  line.Selected = line.RefundQty > 0;
  Recalculate();
}

void TProcessRefundController::ChooseMethod(int index) {
  FMethod = index >= 0 && std::size_t(index) < FMethods.size() ? index : -1;
  Recalculate();
}

const TRefundMethod* TProcessRefundController::Method() const { return FMethod < 0 ? nullptr : &FMethods[std::size_t(FMethod)]; }

std::string TProcessRefundController::RateText() const {
  const TRefundMethod* method = Method();
  if (!method) return {};
  char text[64];
  std::snprintf(text, sizeof text, " @ %.4f", RateOf(method).ToDouble());
  return method->CurrencyCode + text;
}

// With a negative subtotal the discount share comes out positive and shrinks the refund: -50.00 of
// a 200.00 bill with 10.00 discount gives a share of 2.50, so -47.50 before rounding.
void TProcessRefundController::Recalculate() {
  TRefundTotals totals;
  for (TRefundLine& line : FLines) {
    line.ItemTotalRefund.reset();
    if (!line.Selected) continue;
    ++totals.ItemsSelected;
    line.ItemTotalRefund = LineRefund(line);
    totals.Subtotal += *line.ItemTotalRefund;
  }
  // A bill of amount 0 has no discount to share.
  if (!FBillAmount.IsZero())
    totals.DiscountShare = -RoundToCentsHalfEven(
        Currency::FromDouble(totals.Subtotal.ToDouble() / FBillAmount.ToDouble() * FBillDiscount.ToDouble()));
  const Currency beforeRounding = totals.Subtotal + totals.DiscountShare;
  const TRefundMethod* method = Method();
  // Rounding is kept as a difference so that the parts add up to LocalTotal: -47.52 becomes -47.50
  // with a rounding of 0.02.
  if (method && method->Rounding) totals.Rounding = RoundToCashUnit(beforeRounding, "0.05") - beforeRounding;
  totals.LocalTotal = beforeRounding + totals.Rounding;
  totals.ConvertedTotal = RoundToCentsHalfEven(Currency::FromDouble(totals.LocalTotal.ToDouble() / RateOf(method).ToDouble()));
  FTotals = totals;
  FRefundAmount = totals.ConvertedTotal;
}

// As refunds are negative, a larger one is the smaller number: with a total of -47.50, -50.00 is
// refused while -40.00 and 0 pass.
std::string TProcessRefundController::SetRefundAmount(Currency amount) {
  std::string refusal;
  if (amount > Currency())
    refusal = "The value must be negative";
  else if (amount < FTotals.ConvertedTotal)
    refusal = "The refund amount cannot be more than the total refund of " + (-FTotals.ConvertedTotal).ToString(2) + ".";
  FRefundAmount = refusal.empty() ? amount : FTotals.ConvertedTotal;
  return refusal;
}

std::string TProcessRefundController::ReasonText(int reason, const std::string& otherText) {
  if (reason < 0 || std::size_t(reason) >= Reasons().size()) return {};
  // The free-text entry is recognised by its last position, so a reason added to the list must go
  // before it.
  if (std::size_t(reason) == Reasons().size() - 1) return TrimText(otherText);
  return Reasons()[std::size_t(reason)];
}

std::string TProcessRefundController::CheckRefund(int reason, const std::string& otherText) const {
  if (FTotals.ItemsSelected == 0) return "Please select at least one item";
  if (reason < 0 || std::size_t(reason) >= Reasons().size()) return "Please select a refund reason";
  if (ReasonText(reason, otherText).empty()) return "Please enter the refund reason";
  return {};
}
