#pragma once

#include <Currency.h>
#include <POSModels.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

class TMemDataSet;

// A pricing rule refused its input: "Invalid discount format", or "Formatting error "<rate>"" for a
// tax rate that cannot be read.
class ECheckoutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Sellable items keyed by the item-unit key (trimmed code, "|", trimmed unit, upper-cased).
using TItemsByCode = std::unordered_map<std::string, TItem>;

// The shared arithmetic of a sale: discount texts, line and bill discounts, customer prices, tax, and
// cart rows turned into sales lines. Every result depends only on the arguments; nothing is kept
// between calls, so one instance may be shared freely on the UI thread.
//
// Amounts are kept at four decimals (halves to even) and rounded to cents with RoundToCents where a
// rule says so. Errors: ECheckoutError as described per operation; EConvertError where the text is not
// checked first; ECurrencyOverflow when an amount leaves the money range.
class ICheckoutService {
public:
  virtual ~ICheckoutService() = default;

  // AValue after the discount text, rounded to cents once at the end. The text is not checked: a part
  // that is not a number throws EConvertError. Nothing floors the result at zero.
  virtual Currency CalculateDiscountedValue(Currency AValue, const std::string& ADisc) const = 0;
  // The bill total after the bill discount text (trimmed); may be negative.
  // Throws ECheckoutError("Invalid discount format").
  virtual Currency CalculateAmtAfterBillDisc(Currency ATotal, const std::string& ADisc) const = 0;
  virtual Currency CalculateBillDiscAmt(Currency ATotal, Currency AAmtAfterDisc) const = 0;
  // StockValue after Disc, never below 0. Throws ECheckoutError("Invalid discount format").
  virtual Currency CalculateCustUnitPrice(const TCustPrice& ACustPrice) const = 0;
  // UnitPrice × Qty at four decimals.
  virtual Currency CalculateLineAmt(const TSalesItems& AItem) const = 0;
  // The line amount after Disc, rounded to cents. Throws ECheckoutError("Invalid discount format").
  virtual Currency CalculateLineDiscPrice(const TSalesItems& AItem) const = 0;
  // The discount amount of the line rounded to cents; 0 when Disc is the empty string.
  virtual Currency CalculateLineDiscAmt(const TSalesItems& AItem) const = 0;
  // The rate text without one leading upper-case "E" (the exempted-tax marker).
  virtual std::string AsCalcRate(const std::string& ARate) const = 0;
  // The tax added to AValue at ATaxRate, at four decimals; a blank rate is no tax. Each "r%" part
  // takes r % of the running value, an amount part replaces it.
  // Throws ECheckoutError("Formatting error \"<ATaxRate>\"").
  virtual Currency CalculateTaxAmt(Currency AValue, const std::string& ATaxRate) const = 0;
  // The tax contained in (ATaxInclusive) or added to AAmount at the rate after AsCalcRate, at four
  // decimals; only the first "&" part of an inclusive rate counts. AQty is not used.
  virtual Currency CalculateTaxAmt(Currency AAmount, Currency AQty, const std::string& ATaxRateStr,
                                   bool ATaxInclusive) const = 0;
  // The tax of the line on its discounted price, rounded to cents; an exempt line is taxed at its
  // exempted rate, tax-exclusive.
  virtual Currency CalculateTaxAmt(const TSalesItems& AItem) const = 0;
  // The discounted line amount without the tax it includes.
  virtual Currency CalculateNetExcludeTax(const TSalesItems& AItem) const = 0;
  // DiscountedPrice + TaxAmt of the record as given.
  virtual Currency CalculateFinalPrice(const TSalesItems& AItem) const = 0;
  // A sales line with the prices, discount and tax of the cart row under ACDS's cursor worked out.
  // The row is not changed.
  virtual TSalesItems CalculateItemDetails(const TMemDataSet& ACDS) const = 0;
  // True when the text is blank or every part is a number, optionally followed by "%".
  virtual bool IsValidDiscount(const std::string& S) const = 0;
  // One sales line per cart row, in row order, with Seq 1000, 2000, ...; amounts as the last
  // recalculation left them in the rows. Leaves the cursor after the last row.
  virtual std::vector<TSalesItems> MapCdsToRecordItem(std::int64_t ASalesID, TMemDataSet& ACDS,
                                                      const TItemsByCode& AItemsByCode) const = 0;
  // "CODE|UOM|1|0": trimmed code and unit, the custom-price and exclusive-group flags, upper-cased.
  virtual std::string BuildCartItemKey(const std::string& AItemCode, const std::string& AUOM,
                                       bool AIsCustomPrice, bool AIsExclusiveGroup) const = 0;
};

// The pricing rules' one implementation.
std::shared_ptr<ICheckoutService> NewCheckoutService();
