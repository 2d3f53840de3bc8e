#pragma once

#include <POSModels.h>

#include <memory>
#include <string>

class ICheckoutService;

// The line-discount dialog's rules over the line's UnitPrice, Qty and Disc: the box takes digits,
// ".", "%", "+" and "-", so compound discounts ("10%+2") can be typed.
class TAdjustDiscController {
public:
  explicit TAdjustDiscController(const TSalesItems& AItem);
  ~TAdjustDiscController();

  static bool KeyAllowed(char AKey);

  const TSalesItems& Item() const { return FItem; }
  // Unit price times quantity.
  Currency SubTotal() const;
  // The line amount after ADisc, which becomes the line's discount text; throws "Invalid discount
  // format" for a text the discount rules cannot read.
  Currency Recompute(const std::string& ADisc);
  // Apply's check after Recompute: false with "Over discount." shown when the line goes below 0.
  bool CanApply(const std::string& ADisc);

private:
  std::shared_ptr<ICheckoutService> FCheckoutSvc;
  TSalesItems FItem;
};
