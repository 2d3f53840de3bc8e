// Reloading cart lines: a copied past sale, a recalled held bill, the cart after a synchronisation.

#include "BaseCheckoutScreen.Controller.h"
#include "SearchText.h"

#include <AppSession.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <dmCheckout.HoldBill.h>
#include <dmCheckout.ReferenceData.h>

#include <map>

namespace {

// With no promotion code configured no line is a header. Without that test, a line with an empty
// code would match the empty setting and be skipped.
bool IsPromotionHeaderLine(const TSalesItems& ALine) {
  return !TAppSession::PromoItemCode.empty() && ALine.ItemCode == TAppSession::PromoItemCode;
}

}  // namespace

// Rows and quantity totals must go together. Totals left behind would be added to those of the
// next lines and distort prices that depend on quantity.
void TBaseCheckoutScreenController::EmptyCart() {
  Cart().EmptyDataSet();
  FState.QtyByItemKey().clear();
}

// Rebuilds one cart row from a stored line, with the stored price, description and tax instead of
// those in the item table. Both the total and the row are written here, but nothing is
// recalculated; the caller does that once after its last line.
void TBaseCheckoutScreenController::AppendSalesLine(const TSalesItems& ALine) {
  TMemDataSet& cart = Cart();
  // Promotion marks are dropped: the promotion engine allocates them anew.
  const bool promotion = !ALine.Group.empty() && !ALine.IsTemplate;
  const bool exclusive = ALine.IsTemplate || ALine.IsWeightBarcode;
  // Rounded once before use, so the total by key and the row hold the same figure.
  const Currency qty = RoundHalfAway(ALine.Qty, TAppSession::QtyDecimals);
  AddQtyByItemKey(FState.CheckoutSvc()->BuildCartItemKey(ALine.ItemCode, ALine.Uom, ALine.IsCustomPrice, exclusive), qty);
  const auto found = FState.ItemsByCode().find(MakeItemUomKey(ALine.ItemCode, ALine.Uom));
  // An item no longer in the table still gets its row, with IS_MISSING set and everything else
  // taken from the stored line.
  const TItem* item = found == FState.ItemsByCode().end() ? nullptr : &found->second;

  cart.Append();
  cart.FieldByName("CODE").SetAsString(ALine.ItemCode);
  cart.FieldByName("DESCRIPTION").SetAsString(ALine.ItemDesc);
  cart.FieldByName("DESCRIPTION2").SetAsString(ALine.Description2);
  cart.FieldByName("REMARK1").SetAsString(ALine.ItemRemark1);
  cart.FieldByName("GROUP").SetAsString(promotion ? "" : ALine.Group);
  cart.FieldByName("IS_EXCLUSIVE_GROUP").SetAsBoolean(exclusive);
  cart.FieldByName("BATCH_NO").SetAsString(ALine.BatchNo);
  cart.FieldByName("QTY").SetAsCurrency(qty);
  cart.FieldByName("UOM").SetAsString(ALine.Uom);
  cart.FieldByName("REF_PRICE").SetAsCurrency(ALine.OriginalPrice);
  cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(ALine.IsCustomPrice);
  cart.FieldByName("IS_WEIGHT_BARCODE").SetAsBoolean(ALine.IsWeightBarcode);
  cart.FieldByName("IS_TEMPLATE").SetAsBoolean(ALine.IsTemplate);
  cart.FieldByName("DISCOUNT").SetAsString(promotion ? "" : ALine.Disc);
  cart.FieldByName("TAXID").SetAsString(ALine.TaxId);
  cart.FieldByName("TAXEXEMPTIONREASON").SetAsString(ALine.TaxExemptionReason);
  cart.FieldByName("TAX").SetAsString(ALine.TaxRate);
  cart.FieldByName("IS_TAX_EXEMPTION").SetAsBoolean(ALine.IsTaxExempt);
  cart.FieldByName("TAX_INCLUSIVE").SetAsBoolean(ALine.TaxInclusive);
  cart.FieldByName("EXEMPTED_TAX").SetAsString(ALine.Exempted_TaxRate);
  cart.FieldByName("DISC_REASON").SetAsString(promotion ? "" : ALine.Remark2);
  cart.FieldByName("IS_MISSING").SetAsBoolean(item == nullptr);
  cart.Post();

  // A stored serial is taken over without asking. If the item needs one and the line has none, the
  // dialog opens on the row just posted, and it may split that row or remove it. That is why the
  // row has to be complete and current by this point.
  if (!ALine.SerialNumber.empty()) {
    cart.Edit();
    cart.FieldByName("SERIAL_NO").SetAsString(ALine.SerialNumber);
    cart.Post();
  } else if (item && item->HasSerial) {
    ChooseSerialNumber();
  }
}

// Replaces the cart with the given lines. A previous hold id is dropped as well, since the new
// content has nothing to do with that held bill. FCopyMode decides how each line is priced.
void TBaseCheckoutScreenController::SetArrayCopyItems(const std::vector<TSalesItems>& ALines) {
  if (!Cart().IsEmpty()) {
    // The customer, price tag and promoter stay as the caller set them for the copy.
    EmptyCart();
    FState.SetCurrentHoldID(0);
    FState.SetBillDisc("");
  }
  if (ALines.empty()) return;
  for (const TSalesItems& line : ALines) {
    if (IsPromotionHeaderLine(line)) continue;
    // Original mode keeps the stored line. The other way adds the item from the table as if it
    // were newly entered, and falls back to the stored line when the item is no longer there.
    // Promotion header lines are skipped in both.
    if (FCopyMode == TCopyPriceMode::cpmOriginal) {
      AppendSalesLine(line);
      continue;
    }
    const auto found = FState.ItemsByCode().find(MakeItemUomKey(line.ItemCode, line.Uom));
    if (found == FState.ItemsByCode().end()) {
      AppendSalesLine(line);
      continue;
    }
    // A copy, because quantity and price are changed for this line only and the shared table must
    // keep its own values.
    TItem item = found->second;
    item.BuyQty = RoundHalfAway(line.Qty, TAppSession::QtyDecimals);
    // In this mode a weighed line keeps its stored unit price, rounded to cents, in place of the
    // price from the table.
    if (line.IsWeightBarcode && FState.WeightSettings().Mode == TWeightMode::wmPrice)
      item.RefPrice = RoundToCents(line.UnitPrice);
    AddItemToCart(item, true, line.IsWeightBarcode, "");
  }
  RecalculateCart();
}

void TBaseCheckoutScreenController::CopyItems(std::int64_t ASalesId) {
  SetArrayCopyItems(TdmCheckout::GetSalesItems(ASalesId));
}

void TBaseCheckoutScreenController::CopySale(std::int64_t ASalesId, TCopyPriceMode AMode, const std::string& ACustId,
                                             const std::string& APriceTag, const std::string& APromoter) {
  // Mode, customer, price tag and promoter are set before the lines are loaded, because
  // SetArrayCopyItems reads the mode and leaves the other three as it finds them.
  FCopyMode = AMode;
  SM_SetCustomer(ACustId);
  SM_SetPriceTag(APriceTag);
  SM_SetPromoter(APromoter);
  CopyItems(ASalesId);
}

// Loads a held bill into an emptied cart. Lines come back through AppendSalesLine, so they keep
// the prices they were held with; the stored promotion headers are skipped.
void TBaseCheckoutScreenController::RecallHoldBill(std::int64_t AHoldId) {
  EmptyCart();
  // A held bill recalled before stays stored; the emptied cart must not offer to delete it.
  FState.SetCurrentHoldID(0);
  const THoldBillData bill = TdmCheckout::GetHoldBillItem(AHoldId);
  SM_SetCustomer(bill.CustCode);
  SM_SetPromoter(bill.Promoter);
  SM_SetPriceTag(bill.PriceTag);
  FState.SetBillDisc(bill.Disc);
  // Links the cart to the stored bill: holding again offers to rewrite it, and a completed payment
  // deletes it. It is set only after the bill has been read, so a failed read leaves no link
  // behind.
  FState.SetCurrentHoldID(AHoldId);
  for (const TSalesItems& line : bill.Items)
    if (!IsPromotionHeaderLine(line)) AppendSalesLine(line);
  RecalculateCart();
}

// Rebuilds the cart against the item table after a synchronisation. Each row is saved by value,
// the cart and its totals are emptied, and the rows are entered again. Prices and flags come from
// the old row, tax from the item where it still exists.
void TBaseCheckoutScreenController::Cart_ReaddItemAfterSync() {
  TMemDataSet& cart = Cart();
  std::vector<std::map<std::string, TFieldValue>> rows;
  // Only these fields survive the rebuild. A new cart field that must outlast a synchronisation
  // has to be added here and also written back in the loop below.
  static const char* const Copied[] = {"CODE", "DESCRIPTION", "DESCRIPTION2", "REMARK1", "IS_EXCLUSIVE_GROUP",
                                       "BATCH_NO", "UOM", "REF_PRICE", "IS_CUSTOM_PRICE", "IS_WEIGHT_BARCODE",
                                       "IS_TEMPLATE", "SERIAL_NO", "QTY", "GROUP", "DISCOUNT", "DISC_REASON",
                                       "IS_PROMOTION", "TAXID", "TAXEXEMPTIONREASON", "IS_TAX_EXEMPTION",
                                       "EXEMPTED_TAX", "TAX", "TAX_INCLUSIVE"};
  // All rows are copied before EmptyCart, since afterwards there is nothing left to read.
  for (int r = 0; r < cart.RecordCount(); ++r) {
    const TRecord row = cart.Row(r);
    std::map<std::string, TFieldValue>& copy = rows.emplace_back();
    for (const char* name : Copied) copy[name] = row.Value(name);
  }
  EmptyCart();

  const auto text = [](const TFieldValue& v) { return ValueAsString(v); };
  for (const std::map<std::string, TFieldValue>& old : rows) {
    const std::string code = text(old.at("CODE"));
    // Promotion headers are not entered again, and lines that were part of a promotion lose their
    // group, discount and reason below. Their IS_PROMOTION mark is read but not written back.
    if (!TAppSession::PromoItemCode.empty() && code == TAppSession::PromoItemCode) continue;
    const std::string uom = text(old.at("UOM"));
    const Currency qty = RoundHalfAway(ValueAsCurrency(old.at("QTY")), TAppSession::QtyDecimals);
    // EmptyCart has cleared the totals, so they are built up again line by line. Two lines of 2
    // and 3 with the same key give 5.
    AddQtyByItemKey(FState.CheckoutSvc()->BuildCartItemKey(code, uom, ValueAsBoolean(old.at("IS_CUSTOM_PRICE")),
                                                           ValueAsBoolean(old.at("IS_EXCLUSIVE_GROUP"))),
                    qty);
    const bool promotion = ValueAsBoolean(old.at("IS_PROMOTION"));
    cart.Append();
    for (const char* name : {"CODE", "DESCRIPTION", "DESCRIPTION2", "REMARK1", "IS_EXCLUSIVE_GROUP", "BATCH_NO", "UOM",
                             "REF_PRICE", "IS_CUSTOM_PRICE", "IS_WEIGHT_BARCODE", "IS_TEMPLATE", "SERIAL_NO"})
      cart.FieldByName(name).SetValue(old.at(name));
    cart.FieldByName("QTY").SetAsCurrency(qty);
    for (const char* name : {"GROUP", "DISCOUNT", "DISC_REASON"}) {
      if (promotion)
        cart.FieldByName(name).SetAsString("");
      else
        cart.FieldByName(name).SetValue(old.at(name));
    }
    const auto found = FState.ItemsByCode().find(MakeItemUomKey(code, uom));
    // A known item supplies its current tax data. For an unknown one the old tax fields are put
    // back, so the line keeps its tax, and it is marked as missing.
    if (found != FState.ItemsByCode().end()) {
      WriteItemTax(found->second);
      cart.FieldByName("IS_MISSING").SetAsBoolean(false);
    } else {
      for (const char* name : {"TAXID", "TAXEXEMPTIONREASON", "IS_TAX_EXEMPTION", "EXEMPTED_TAX", "TAX", "TAX_INCLUSIVE"})
        cart.FieldByName(name).SetValue(old.at(name));
      cart.FieldByName("IS_MISSING").SetAsBoolean(true);
    }
    cart.Post();
  }
  RecalculateCart();
  // Comes after the loop because prices by quantity need the totals of all lines; repricing inside
  // it would work with partial sums.
  RepriceItemLines("");
}
