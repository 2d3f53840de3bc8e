#pragma once

#include <Currency.h>

#include <memory>
#include <string>

class ICheckoutService;
struct TPromotion;

// The bill-discount dialog's rules. A bill discount is one number with at most one "." and one
// "%", and no digit after the "%"; an empty discount leaves the bill-level promotion in force.
class TBillDiscController {
public:
  TBillDiscController(Currency ATotalBeforeDisc, const TPromotion& APromotion, Currency APromoDiscAmt);
  ~TBillDiscController();

  // Whether the key may go into the box holding AText with the caret at ACaret (characters before
  // it). Backspace is '\b'.
  static bool KeyAllowed(const std::string& AText, int ACaret, char AKey);
  // "10% off, capped at 20.00", "5.00 off", "capped at 20.00"; empty when the promotion gives none.
  static std::string PromotionText(const TPromotion& APromotion);

  bool HasPromotion() const { return FHasPromotion; }
  Currency TotalBeforeDisc() const { return FTotalBeforeDisc; }
  Currency PromoDiscAmt() const { return FPromoDiscAmt; }
  const std::string& PromotionDescription() const { return FPromotionText; }

  // The new total for the box's text; throws "Invalid discount format" for a text the discount
  // rules cannot read. APromotionApplies: the promotion stays (shown bold, not struck through).
  Currency NewTotal(const std::string& ADisc, bool& APromotionApplies) const;
  // Apply's check: false when the discount takes the total below 0 ("Over discount." shown).
  bool CanApply(const std::string& ADisc) const;

private:
  std::shared_ptr<ICheckoutService> FCheckoutSvc;
  Currency FTotalBeforeDisc;
  Currency FPromoDiscAmt;
  bool FHasPromotion = false;
  std::string FPromotionText;
};
