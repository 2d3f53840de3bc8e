/*
 * Holds a copy of the sales line and lets the checkout service price it; each discount text tried
 * is written into that copy, where the dialog later reads the accepted one.
 */
#include "Item.AdjustDisc.Controller.h"

#include <CheckoutInterface.h>

#include <PosDialogs.h>

TAdjustDiscController::TAdjustDiscController(const TSalesItems& AItem) : FCheckoutSvc(NewCheckoutService()), FItem(AItem) {}

TAdjustDiscController::~TAdjustDiscController() = default;

bool TAdjustDiscController::KeyAllowed(char AKey) {
  return AKey == '\b' || AKey == '.' || AKey == '%' || AKey == '+' || AKey == '-' || (AKey >= '0' && AKey <= '9');
}

Currency TAdjustDiscController::SubTotal() const { return FCheckoutSvc->CalculateLineAmt(FItem); }

Currency TAdjustDiscController::Recompute(const std::string& ADisc) {
  FItem.Disc = ADisc;
  return FCheckoutSvc->CalculateLineDiscPrice(FItem);
}

// A line of exactly 0 passes. A refused text still stays in FItem.Disc.
bool TAdjustDiscController::CanApply(const std::string& ADisc) {
  if (Recompute(ADisc) >= Currency()) return true;
  PosMessageDlg("Over discount.", mtWarning, mbOK);
  return false;
}
