/*
 * Prices sales lines and bills from amounts, discount texts and tax rate texts. A line flows
 * through CalculateLineAmt, CalculateLineDiscPrice, CalculateTaxAmt and CalculateNetExcludeTax,
 * where each step calls the earlier ones it needs instead of reading a stored result.
 * CalculateItemDetails runs that chain for one cart row, while MapCdsToRecordItem copies amounts
 * already held in the rows. CalculateFinalPrice differs from the chain: it adds two fields that
 * the caller must have filled.
 */
#include "CheckoutService.h"

#include "DiscountText.h"

#include <GeneralHelpers.h>
#include <MemDataSet.h>

#include <cmath>

namespace {

const char* const InvalidDiscount = "Invalid discount format";

// Quotes the whole rate text it is given, not just the part that failed to parse.
[[noreturn]] void RateError(const std::string& rate) {
  throw ECheckoutError("Formatting error \"" + rate + "\"");
}

// The tax contained in an amount at the first "&" part of an inclusive rate. The net amount is
// worked out on binary doubles, as stored amounts always have been: amount × 100 ÷ (100 + r).
Currency InclusiveTax(Currency amount, const std::string& rate) {
  std::string text = rate;
  // Both separators count alike, so "6%+2%" and "6%&2%" each come down to a first part of "6%".
  for (char& c : text)
    if (c == '+') c = '&';
  text = TrimText(text);
  std::string part = TrimText(text.substr(0, text.find('&')));
  Currency value;
  // A first part without a percent sign is itself the tax, whatever the amount: "2.50" gives 2.50.
  if (!StripPercentSign(part)) {
    if (!Currency::TryParse(part, value)) RateError(rate);
    return value;
  }
  if (!Currency::TryParse(part, value)) RateError(rate);
  // Raw values count ten-thousandths, so 106.00 at 6% is 1060000 / (60000 / 100 + 10000) * 10000 =
  // 1000000, a net of 100.00 and a tax of 6.00.
  const double net = std::nearbyint(double(amount.Raw()) / (double(value.Raw()) / 100.0 + 10000.0) * 10000.0);
  // A rate of -100% makes the divisor zero, and casting an infinite, NaN or out-of-range double to
  // int64 is undefined, so this test must come before the cast. The upper bound is 2 to the 63rd,
  // one past the largest int64, hence >= and not >.
  if (!std::isfinite(net) || net >= 9.2233720368547758e18 || net < -9.2233720368547758e18)
    throw ECurrencyOverflow("Currency value out of range");
  return amount - Currency::FromRaw(std::int64_t(net));
}

std::string FieldText(const TMemDataSet& cds, const char* name) { return cds.FieldByName(name).AsString(); }
Currency FieldAmount(const TMemDataSet& cds, const char* name) { return cds.FieldByName(name).AsCurrency(); }
bool FieldFlag(const TMemDataSet& cds, const char* name) { return cds.FieldByName(name).AsBoolean(); }

}  // namespace

std::shared_ptr<ICheckoutService> NewCheckoutService() { return std::make_shared<TCheckoutService>(); }

Currency TCheckoutService::CalculateDiscountedValue(Currency AValue, const std::string& ADisc) const {
  return RoundToCents(ApplyDiscountText(AValue, ADisc));
}

Currency TCheckoutService::CalculateAmtAfterBillDisc(Currency ATotal, const std::string& ADisc) const {
  const std::string disc = TrimText(ADisc);
  // Checked first so that bad text surfaces as ECheckoutError; CalculateDiscountedValue alone
  // would let EConvertError out.
  if (!IsValidDiscount(disc)) throw ECheckoutError(InvalidDiscount);
  return CalculateDiscountedValue(ATotal, disc);
}

Currency TCheckoutService::CalculateBillDiscAmt(Currency ATotal, Currency AAmtAfterDisc) const {
  return ATotal - AAmtAfterDisc;
}

Currency TCheckoutService::CalculateCustUnitPrice(const TCustPrice& ACustPrice) const {
  if (!IsValidDiscount(ACustPrice.Disc)) throw ECheckoutError(InvalidDiscount);
  const Currency price = CalculateDiscountedValue(ACustPrice.StockValue, ACustPrice.Disc);
  return price < Currency() ? Currency() : price;
}

// Not rounded to cents yet, so that rounding waits until after the discount: 12.90 × 0.335 is
// 4.3215, which CalculateLineDiscPrice turns into 3.89 at 10% off.
Currency TCheckoutService::CalculateLineAmt(const TSalesItems& AItem) const { return AItem.UnitPrice * AItem.Qty; }

Currency TCheckoutService::CalculateLineDiscPrice(const TSalesItems& AItem) const {
  if (!IsValidDiscount(AItem.Disc)) throw ECheckoutError(InvalidDiscount);
  return CalculateDiscountedValue(CalculateLineAmt(AItem), AItem.Disc);
}

Currency TCheckoutService::CalculateLineDiscAmt(const TSalesItems& AItem) const {
  if (AItem.Disc.empty()) return Currency();
  // A rounded price is taken from an unrounded line amount, so the difference needs its own
  // rounding: 4.3215 - 3.89 = 0.4315 becomes 0.43.
  return RoundToCents(CalculateLineAmt(AItem) - CalculateLineDiscPrice(AItem));
}

std::string TCheckoutService::AsCalcRate(const std::string& ARate) const {
  // "E6%" becomes "6%", while "e6%" and " E6%" come back unchanged.
  return (!ARate.empty() && ARate.front() == 'E') ? ARate.substr(1) : ARate;
}

Currency TCheckoutService::CalculateTaxAmt(Currency AValue, const std::string& ATaxRate) const {
  // A rate of blanks only is no tax, like an empty one (it used to yield the whole amount as tax).
  if (TrimText(ATaxRate).empty()) return Currency();
  Currency value = AValue;
  for (const std::string& raw : SplitDiscountText(ATaxRate)) {
    std::string part = TrimText(raw);
    const bool percent = StripPercentSign(part);
    Currency number;
    if (!Currency::TryParse(part, number)) RateError(ATaxRate);
    // Percentages chain instead of adding up: 10% and then 6% on 100.00 gives 10.00 and then 0.60.
    // A plain number discards what came before it, so the order of the parts matters.
    value = percent ? PercentOf(value, number) : number;
  }
  return value;
}

Currency TCheckoutService::CalculateTaxAmt(Currency AAmount, Currency /*AQty*/, const std::string& ATaxRateStr,
                                           bool ATaxInclusive) const {
  const std::string rate = AsCalcRate(ATaxRateStr);
  // Tested after the marker is removed, so a rate of just "E" means no tax. InclusiveTax has no
  // blank test of its own and relies on this one.
  if (TrimText(rate).empty()) return Currency();
  return ATaxInclusive ? InclusiveTax(AAmount, rate) : CalculateTaxAmt(AAmount, rate);
}

Currency TCheckoutService::CalculateTaxAmt(const TSalesItems& AItem) const {
  const Currency price = CalculateLineDiscPrice(AItem);
  // An exempt line passes false, so its TaxInclusive flag has no effect here. For a discounted
  // price of 3.89, 6% on top is 0.2334, rounded to 0.23.
  const Currency tax = AItem.IsTaxExempt ? CalculateTaxAmt(price, AItem.Qty, AItem.Exempted_TaxRate, false)
                                         : CalculateTaxAmt(price, AItem.Qty, AItem.TaxRate, AItem.TaxInclusive);
  return RoundToCents(tax);
}

Currency TCheckoutService::CalculateNetExcludeTax(const TSalesItems& AItem) const {
  const Currency price = CalculateLineDiscPrice(AItem);
  // An exempt line keeps its whole price, because its tax is worked out on top and is not
  // contained in it.
  if (!AItem.TaxInclusive || AItem.IsTaxExempt) return price;
  // Subtracting the already rounded tax makes the parts add up again: 10.60 including 6% splits
  // into 0.60 tax and 10.00 net.
  return price - CalculateTaxAmt(AItem);
}

Currency TCheckoutService::CalculateFinalPrice(const TSalesItems& AItem) const {
  return AItem.DiscountedPrice + AItem.TaxAmt;
}

TSalesItems TCheckoutService::CalculateItemDetails(const TMemDataSet& ACDS) const {
  TSalesItems item;
  item.ItemCode = FieldText(ACDS, "CODE");
  item.Uom = FieldText(ACDS, "UOM");
  item.UnitPrice = FieldAmount(ACDS, "REF_PRICE");
  item.ItemDesc = FieldText(ACDS, "DESCRIPTION");
  item.Remark2 = FieldText(ACDS, "DISC_REASON");
  item.Qty = FieldAmount(ACDS, "QTY");
  item.Disc = FieldText(ACDS, "DISCOUNT");
  item.TaxRate = FieldText(ACDS, "TAX");
  item.Exempted_TaxRate = FieldText(ACDS, "EXEMPTED_TAX");
  item.TaxInclusive = FieldFlag(ACDS, "TAX_INCLUSIVE");
  item.IsTaxExempt = FieldFlag(ACDS, "IS_TAX_EXEMPTION");

  // Price, quantity, discount and tax fields must be set by now, since these calls read them from
  // item. Exempted tax goes to its own field and so stays out of FinalPrice.
  item.DiscAmt = CalculateLineDiscAmt(item);
  if (item.IsTaxExempt)
    item.Exempted_TaxAmt = CalculateTaxAmt(item);
  else
    item.TaxAmt = CalculateTaxAmt(item);
  item.DiscountedPrice = CalculateNetExcludeTax(item);
  // Must follow the tax and DiscountedPrice assignments, whose results it adds.
  item.FinalPrice = CalculateFinalPrice(item);
  return item;
}

bool TCheckoutService::IsValidDiscount(const std::string& S) const { return IsValidDiscountText(S); }

std::vector<TSalesItems> TCheckoutService::MapCdsToRecordItem(std::int64_t ASalesID, TMemDataSet& ACDS,
                                                              const TItemsByCode& AItemsByCode) const {
  std::vector<TSalesItems> lines;
  std::int32_t seq = 1000;
  for (ACDS.First(); !ACDS.Eof(); ACDS.Next()) {
    TSalesItems line;
    line.SalesId = ASalesID;
    line.ItemCode = FieldText(ACDS, "CODE");
    line.Uom = FieldText(ACDS, "UOM");
    // An item missing from the dictionary still yields a line, with rate 1 and with Tariff and
    // IRBM_Classification as a new record has them.
    line.UomRate = Currency(1);
    if (const auto found = AItemsByCode.find(MakeItemUomKey(line.ItemCode, line.Uom)); found != AItemsByCode.end()) {
      line.UomRate = found->second.Rate;
      line.Tariff = found->second.Tariff;
      line.IRBM_Classification = found->second.IRBM_Classification;
    }
    line.UnitPrice = FieldAmount(ACDS, "REF_PRICE");
    // A promotion row keeps its earlier price in a separate column; for other rows both price
    // fields are equal.
    line.OriginalPrice = FieldFlag(ACDS, "IS_PROMOTION") ? FieldAmount(ACDS, "PROMOTION_ORIGINAL_PRICE") : line.UnitPrice;
    line.BatchNo = FieldText(ACDS, "BATCH_NO");
    line.SerialNumber = FieldText(ACDS, "SERIAL_NO");
    line.Seq = seq;
    seq += 1000;
    line.Group = FieldText(ACDS, "GROUP");
    line.ItemDesc = FieldText(ACDS, "DESCRIPTION");
    line.Remark2 = FieldText(ACDS, "DISC_REASON");
    line.Qty = FieldAmount(ACDS, "QTY");
    line.IsCustomPrice = FieldFlag(ACDS, "IS_CUSTOM_PRICE");
    line.IsWeightBarcode = FieldFlag(ACDS, "IS_WEIGHT_BARCODE");
    line.IsTemplate = FieldFlag(ACDS, "IS_TEMPLATE");
    line.Disc = FieldText(ACDS, "DISCOUNT");
    // Discount, tax and net amounts are copied from the row and not worked out again, so the rows
    // must be recalculated before this runs.
    line.DiscAmt = FieldAmount(ACDS, "DISC_VALUE");
    line.TaxId = FieldText(ACDS, "TAXID");
    line.TaxExemptionReason = FieldText(ACDS, "TAXEXEMPTIONREASON");
    line.TaxRate = FieldText(ACDS, "TAX");
    line.TaxAmt = FieldAmount(ACDS, "TAX_AMT");
    line.Exempted_TaxRate = FieldText(ACDS, "EXEMPTED_TAX");
    line.Exempted_TaxAmt = FieldAmount(ACDS, "EXEMPTED_TAXAMT");
    line.TaxInclusive = FieldFlag(ACDS, "TAX_INCLUSIVE");
    line.DiscountedPrice = FieldAmount(ACDS, "NET_PRICE_EX_TAX");
    line.FinalPrice = FieldAmount(ACDS, "NET_PRICE");
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string TCheckoutService::BuildCartItemKey(const std::string& AItemCode, const std::string& AUOM,
                                               bool AIsCustomPrice, bool AIsExclusiveGroup) const {
  // The flags keep a custom-priced or exclusive-group row from sharing a key with a plain row of
  // the same item and unit.
  return MakeItemUomKey(AItemCode, AUOM) + (AIsCustomPrice ? "|1" : "|0") + (AIsExclusiveGroup ? "|1" : "|0");
}
