/*
 * Gives the pricing interface a concrete class whose methods build on each other: the whole-line
 * calculations call the ones that take an amount and a text. Changing one rule, such as
 * CalculateLineDiscPrice, therefore also changes the tax, net and cart-row results.
 */
#pragma once

#include "CheckoutInterface.h"

// The pricing rules behind ICheckoutService. Stateless; create one through NewCheckoutService().
class TCheckoutService final : public ICheckoutService {
public:
  Currency CalculateDiscountedValue(Currency AValue, const std::string& ADisc) const override;
  Currency CalculateAmtAfterBillDisc(Currency ATotal, const std::string& ADisc) const override;
  Currency CalculateBillDiscAmt(Currency ATotal, Currency AAmtAfterDisc) const override;
  Currency CalculateCustUnitPrice(const TCustPrice& ACustPrice) const override;
  Currency CalculateLineAmt(const TSalesItems& AItem) const override;
  Currency CalculateLineDiscPrice(const TSalesItems& AItem) const override;
  Currency CalculateLineDiscAmt(const TSalesItems& AItem) const override;
  std::string AsCalcRate(const std::string& ARate) const override;
  // Works out tax added on top; the four-argument overload strips the marker and picks inclusive
  // or exclusive, and the one taking a line supplies the discounted price and rounds to cents.
  Currency CalculateTaxAmt(Currency AValue, const std::string& ATaxRate) const override;
  Currency CalculateTaxAmt(Currency AAmount, Currency AQty, const std::string& ATaxRateStr,
                           bool ATaxInclusive) const override;
  Currency CalculateTaxAmt(const TSalesItems& AItem) const override;
  Currency CalculateNetExcludeTax(const TSalesItems& AItem) const override;
  Currency CalculateFinalPrice(const TSalesItems& AItem) const override;
  TSalesItems CalculateItemDetails(const TMemDataSet& ACDS) const override;
  bool IsValidDiscount(const std::string& S) const override;
  // ACDS is not const here because walking the rows moves its cursor; CalculateItemDetails just
  // reads the current row.
  std::vector<TSalesItems> MapCdsToRecordItem(std::int64_t ASalesID, TMemDataSet& ACDS,
                                              const TItemsByCode& AItemsByCode) const override;
  std::string BuildCartItemKey(const std::string& AItemCode, const std::string& AUOM, bool AIsCustomPrice,
                               bool AIsExclusiveGroup) const override;
};
