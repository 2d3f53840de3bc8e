/*
 * Works out what a bill discount does to the total, leaving the dialog's widgets to its caller.
 * The constructor fixes the total and the promotion's text and amount. NewTotal and CanApply then
 * have the checkout service price a typed text against that total, and neither changes the stored
 * values, so their order does not matter.
 */
#include "BillDisc.Controller.h"

#include <CheckoutInterface.h>
#include <GeneralHelpers.h>
#include <Promotion.Types.h>
#include <StringFormatter.h>

#include <PosDialogs.h>

TBillDiscController::TBillDiscController(Currency ATotalBeforeDisc, const TPromotion& APromotion, Currency APromoDiscAmt)
    : FCheckoutSvc(NewCheckoutService()), FTotalBeforeDisc(ATotalBeforeDisc) {
  FHasPromotion = APromotion.RuleKey != 0;
  // With RuleKey 0 the passed amount is dropped and FPromoDiscAmt stays zero, so NewTotal never
  // picks the promotion.
  if (FHasPromotion) {
    FPromotionText = PromotionText(APromotion);
    FPromoDiscAmt = APromoDiscAmt;
  }
}

TBillDiscController::~TBillDiscController() = default;

bool TBillDiscController::KeyAllowed(const std::string& AText, int ACaret, char AKey) {
  if (AKey == '\b') return true;
  if (AKey == '.' && AText.find('.') == std::string::npos) return true;
  if (AKey == '%' && AText.find('%') == std::string::npos) return true;
  const std::size_t percent = AText.find('%');
  // In "10%" the sign is at index 2: a digit is refused at caret 3 but accepted at caret 2.
  if (percent != std::string::npos && ACaret > int(percent)) return false;
  return AKey >= '0' && AKey <= '9';
}

std::string TBillDiscController::PromotionText(const TPromotion& APromotion) {
  std::string text;
  if (!APromotion.DiscountPercent.IsZero())
    text = APromotion.DiscountPercent.ToString() + "% off";
  else if (!APromotion.DiscountAmount.IsZero())
    text = FormatCurrencyValue(APromotion.DiscountAmount) + " off";
  if (!APromotion.MaxDiscountAmount.IsZero()) {
    if (!text.empty()) text += ", ";
    text += "capped at " + FormatCurrencyValue(APromotion.MaxDiscountAmount);
  }
  return text;
}

Currency TBillDiscController::NewTotal(const std::string& ADisc, bool& APromotionApplies) const {
  // A blank text keeps the promotion: 100.00 with 15.00 off gives 85.00 without asking the
  // service.
  APromotionApplies = !FPromoDiscAmt.IsZero() && TrimText(ADisc).empty();
  if (APromotionApplies) return FTotalBeforeDisc - FPromoDiscAmt;
  return FCheckoutSvc->CalculateAmtAfterBillDisc(FTotalBeforeDisc, ADisc);
}

bool TBillDiscController::CanApply(const std::string& ADisc) const {
  if (FCheckoutSvc->CalculateAmtAfterBillDisc(FTotalBeforeDisc, ADisc) >= Currency()) return true;
  PosMessageDlg("Over discount.", mtWarning, mbOK);
  return false;
}
