// Adding, merging and pricing cart lines; recalculation; the bill's customer, promoter and price tag.

#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <Promotion.Engine.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

namespace {

// Keeps the cart's cursor on the same row across a pass over the rows.
class TKeepPosition {
public:
  explicit TKeepPosition(TMemDataSet& ACart) : FCart(ACart), FRecNo(ACart.RecNo()) {}
  ~TKeepPosition() {
    // The place is kept by row number, counted from 1, not by the line itself, so a pass using
    // this must not insert, delete or reorder rows. If the cart has become shorter than the
    // number, the cursor stays where it is.
    if (FRecNo > 0 && FRecNo <= FCart.RecordCount()) FCart.SetRecNo(FRecNo);
  }

private:
  TMemDataSet& FCart;
  int FRecNo;
};

}  // namespace

// Builds the key of the line under the cursor from the same four parts that AddItemToCart uses.
// QtyByItemKey is indexed by this key, so if the two ever differ, RepriceItemLines finds no total
// and skips the line.
std::string TBaseCheckoutScreenController::RowKey() const {
  const TMemDataSet& cart = Cart();
  return FState.CheckoutSvc()->BuildCartItemKey(cart.FieldByName("CODE").AsString(), cart.FieldByName("UOM").AsString(),
                                                cart.FieldByName("IS_CUSTOM_PRICE").AsBoolean(),
                                                cart.FieldByName("IS_EXCLUSIVE_GROUP").AsBoolean());
}

// Returns a pointer into ItemsByCode, so it holds only while that entry stays in the map. It is
// null when the line's code and unit are not in the list.
const TItem* TBaseCheckoutScreenController::ItemOfRow() const {
  const auto found = FState.ItemsByCode().find(
      MakeItemUomKey(Cart().FieldByName("CODE").AsString(), Cart().FieldByName("UOM").AsString()));
  return found == FState.ItemsByCode().end() ? nullptr : &found->second;
}

// Rows for the current customer go before rows for the price tag, and the first row whose Qty is
// reached wins, not the cheapest. Steps must therefore be listed from the highest quantity down:
// with rows for 10 and then 1, a quantity of 12 takes the first and 5 the second, but in the other
// order both take the row for 1. Without a match RefPrice applies.
Currency TBaseCheckoutScreenController::GetItemUnitPrice(const TItem& AItem, Currency AQty) const {
  try {
    // A row without a discount text gives its StockValue as the price; otherwise the service works
    // the price out from the row.
    const auto decide = [&](const TCustPrice& row) {
      return row.Disc.empty() ? row.StockValue : FState.CheckoutSvc()->CalculateCustUnitPrice(row);
    };
    const std::string& customer = FState.CurrentCustomer().Code;
    for (const TCustPrice& row : AItem.CustPrice)
      if (!row.Customer.empty() && row.Customer == customer && row.Qty <= AQty) return decide(row);
    const std::string& priceTag = FState.CurrentPriceTag().Code;
    for (const TCustPrice& row : AItem.CustPrice)
      if (!row.Pricetag.empty() && row.Pricetag == priceTag && row.Qty <= AQty) return decide(row);
  } catch (const std::exception&) {
    // A price row the rules cannot read leaves the reference price in force.
  }
  return AItem.RefPrice;
}

void TBaseCheckoutScreenController::AddQtyByItemKey(const std::string& AKey, Currency AQty) {
  // A key that is not there yet starts at zero, and a negative quantity takes an earlier addition
  // back.
  FState.QtyByItemKey()[AKey] += AQty;
}

bool TBaseCheckoutScreenController::CheckZeroPrice(Currency APrice, const std::string&) {
  // Only the disallow setting stops here. The prompt setting passes and is dealt with in
  // AddItemToCart once the line exists.
  if (TAppSession::ZeroPriceBehavior == TZeroPriceBehavior::zpbDisallow && APrice.IsZero()) {
    PosMessageDlg("Zero price is not allowed. Set a valid selling price before continuing.", mtWarning, mbOK);
    return false;
  }
  return true;
}

bool TBaseCheckoutScreenController::IsExemptTaxType(std::int32_t ATaxType) { return IsTaxTypeExempt(ATaxType); }

bool TBaseCheckoutScreenController::MergeTargetMatches(int ARecNo, const std::string& AKey) const {
  // Record numbers count from 1 but Row counts from 0.
  const TRecord row = Cart().Row(ARecNo - 1);
  // A line with a batch number takes no further quantity, since the added pieces may come from
  // another batch.
  if (!row.AsString("BATCH_NO").empty()) return false;
  const std::string key = FState.CheckoutSvc()->BuildCartItemKey(row.AsString("CODE"), row.AsString("UOM"),
                                                                 row.AsBoolean("IS_CUSTOM_PRICE"),
                                                                 row.AsBoolean("IS_EXCLUSIVE_GROUP"));
  return SameTextAscii(key, AKey);
}

// Prices the item, merges it into a matching line or appends a new one, then recalculates. The
// running total per key changes along with the cart, and each way out must leave the two in step.
// The item is taken by value, so the stored item list is not touched.
void TBaseCheckoutScreenController::AddItemToCart(TItem AItem, bool AEnableCheck, bool AIsWeight,
                                                  const std::string& ASerialNo) {
  TMemDataSet& cart = Cart();
  // Template and weighed lines keep their own price: they are never merged, take RefPrice as it
  // comes and are skipped by RepriceItemLines.
  const bool exclusive = !AItem.ItemTemplateName.empty() || AIsWeight;
  const std::string key = FState.CheckoutSvc()->BuildCartItemKey(AItem.Code, AItem.UOM, false, exclusive);
  const auto total = FState.QtyByItemKey().find(key);
  const Currency present = total == FState.QtyByItemKey().end() ? Currency() : total->second;
  // The price depends on the total over all lines with this key, not on this scan alone: with 3 in
  // the cart and 2 added, the price for 5 applies.
  const Currency unitPrice = exclusive ? AItem.RefPrice : GetItemUnitPrice(AItem, present + AItem.BuyQty);
  // Nothing has been changed up to this point, so a refusal leaves both the cart and the totals as
  // they were.
  if (!CheckZeroPrice(unitPrice, AItem.Code)) return;

  int target = 0;
  // Serial items get a line each, because the line holds the serial number. MergeLast looks only
  // at the bottom line, while MergeAlways takes the first match from the top.
  if (!AItem.HasSerial && !exclusive && !cart.IsEmpty()) {
    if (TAppSession::MergeScanItem == TMergeMode::MergeLast) {
      if (MergeTargetMatches(cart.RecordCount(), key)) target = cart.RecordCount();
    } else if (TAppSession::MergeScanItem == TMergeMode::MergeAlways) {
      for (int r = 1; r <= cart.RecordCount() && target == 0; ++r)
        if (MergeTargetMatches(r, key)) target = r;
    }
  }

  // The total must be raised before the lines are priced again below, because RepriceItemLines
  // reads it.
  AddQtyByItemKey(key, AItem.BuyQty);
  // These keep the merged line's old values in case the price prompt is cancelled.
  Currency oldQty, oldPrice;
  if (target > 0) {
    cart.SetRecNo(target);
    oldQty = cart.FieldByName("QTY").AsCurrency();
    oldPrice = cart.FieldByName("REF_PRICE").AsCurrency();
    cart.Edit();
    cart.FieldByName("QTY").SetAsCurrency(oldQty + AItem.BuyQty);
    cart.FieldByName("REF_PRICE").SetAsCurrency(unitPrice);
    cart.Post();
  } else {
    cart.Append();
    cart.FieldByName("CODE").SetAsString(AItem.Code);
    cart.FieldByName("DESCRIPTION").SetAsString(AItem.Name);
    cart.FieldByName("DESCRIPTION2").SetAsString(AItem.Desc2);
    cart.FieldByName("REMARK1").SetAsString(AItem.Remark1);
    cart.FieldByName("GROUP").SetAsString(AItem.ItemTemplateName);
    cart.FieldByName("IS_EXCLUSIVE_GROUP").SetAsBoolean(exclusive);
    cart.FieldByName("BATCH_NO").SetAsString("");
    cart.FieldByName("QTY").SetAsCurrency(AItem.BuyQty);
    cart.FieldByName("UOM").SetAsString(AItem.UOM);
    cart.FieldByName("REF_PRICE").SetAsCurrency(unitPrice);
    cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(false);
    cart.FieldByName("IS_WEIGHT_BARCODE").SetAsBoolean(AIsWeight);
    cart.FieldByName("IS_TEMPLATE").SetAsBoolean(!AItem.ItemTemplateName.empty());
    cart.FieldByName("DISCOUNT").SetAsString(AItem.Disc);
    // This must stay between Append and Post, because WriteItemTax writes to the open row and does
    // not post it.
    WriteItemTax(AItem);
    cart.FieldByName("SERIAL_NO").SetAsString(ASerialNo);
    cart.FieldByName("IS_MISSING").SetAsBoolean(false);
    cart.Post();
  }

  // The prompt acts on the current line, which is the merged or the new one. If it is cancelled,
  // the addition is undone: a line that went from 3 to 5 returns to 3 at its old price, and a new
  // line is deleted.
  if (TAppSession::ZeroPriceBehavior == TZeroPriceBehavior::zpbPrompt && unitPrice.IsZero() && !ChangeItemPriceUOM()) {
    AddQtyByItemKey(key, -AItem.BuyQty);
    if (target > 0) {
      cart.SetRecNo(target);
      cart.Edit();
      cart.FieldByName("QTY").SetAsCurrency(oldQty);
      cart.FieldByName("REF_PRICE").SetAsCurrency(oldPrice);
      cart.Post();
    } else {
      // The prompt works on the new row, which stays the last one.
      cart.Last();
      cart.Delete();
    }
    // Other lines with this key are priced by the shared total, so they are priced again now that
    // it has fallen back.
    RepriceItemLines(key);
    RecalculateCart();
    return;
  }
  RecalculateCart();
  // Moves the other lines of this key to the price for the new total; it recalculates a second
  // time only if it changed a line.
  RepriceItemLines(key);
  if (AEnableCheck) RunAddItemChecks();
}

// Fills the tax fields of the row being edited. The rate goes either to EXEMPTED_TAX or to TAX,
// and the other field is left untouched, so this relies on a freshly appended row.
void TBaseCheckoutScreenController::WriteItemTax(const TItem& AItem) {
  TMemDataSet& cart = Cart();
  const bool exempt = IsExemptTaxType(AItem.TaxType);
  cart.FieldByName("TAXID").SetAsString(AItem.TaxId);
  cart.FieldByName("IS_TAX_EXEMPTION").SetAsBoolean(exempt);
  cart.FieldByName("TAXEXEMPTIONREASON").SetAsString(exempt ? AItem.TaxDesc : "");
  cart.FieldByName(exempt ? "EXEMPTED_TAX" : "TAX").SetAsString(AItem.TaxRate);
  cart.FieldByName("TAX_INCLUSIVE").SetAsBoolean(AItem.TaxInclusive);
}

void TBaseCheckoutScreenController::RunAddItemChecks() {
  if (Cart().IsEmpty()) return;
  const TItem* item = ItemOfRow();
  // Serial items go straight to the choice of serial numbers and skip the questions for quantity
  // and batch.
  if (item && item->HasSerial) {
    ChooseSerialNumber();
    return;
  }
  // Lines from a template have a GROUP and are not asked for a quantity. The cursor must still be
  // on the line just added, which RecalculateCart sees to.
  if (item && Cart().FieldByName("GROUP").AsString().empty() && TAppSession::AskQty) ChangeQuantity();
  if (TAppSession::BatchSelection) ChooseBatchNumber(false);
}

// Brings REF_PRICE into line with the current customer, price tag and total quantity. An empty key
// means all lines. Lines with a custom price or an exclusive group keep theirs, and a line whose
// item or total is unknown is passed over.
void TBaseCheckoutScreenController::RepriceItemLines(const std::string& AKey) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  bool written = false;
  {
    TKeepPosition keep(cart);
    for (int r = 1; r <= cart.RecordCount(); ++r) {
      cart.SetRecNo(r);
      if (cart.FieldByName("IS_CUSTOM_PRICE").AsBoolean() || cart.FieldByName("IS_EXCLUSIVE_GROUP").AsBoolean()) continue;
      const std::string key = RowKey();
      if (!AKey.empty() && !SameTextAscii(key, AKey)) continue;
      const TItem* item = ItemOfRow();
      const auto total = FState.QtyByItemKey().find(key);
      if (!item || total == FState.QtyByItemKey().end()) continue;
      const Currency price = GetItemUnitPrice(*item, total->second);
      const TField& original = cart.FieldByName("PROMOTION_ORIGINAL_PRICE");
      // A promotion line also has to be written when its remembered original price is null or out
      // of date; otherwise a matching REF_PRICE alone would let it be skipped.
      const bool promotionPrice = cart.FieldByName("IS_PROMOTION").AsBoolean() &&
                                  (original.IsNull() || original.AsCurrency() != price);
      if (cart.FieldByName("REF_PRICE").AsCurrency() == price && !promotionPrice) continue;
      cart.Edit();
      cart.FieldByName("REF_PRICE").SetAsCurrency(price);
      if (promotionPrice) cart.FieldByName("PROMOTION_ORIGINAL_PRICE").SetAsCurrency(price);
      cart.Post();
      written = true;
    }
  }
  // The cursor has been put back at the end of the block above, which RecalculateCart needs
  // because it remembers the current line. Calling it here also means one recalculation for the
  // pass instead of one per line.
  if (written) RecalculateCart();
}

void TBaseCheckoutScreenController::AddItemFromDialog(const TItem& AItem, const std::string& AItemTemplateName,
                                                      bool AEnableCheck) {
  // Only the quantity, and for a template the discount and price, come from the dialog. All else
  // is copied from the stored item, and an item that is not in the list adds nothing.
  const auto found = FState.ItemsByCode().find(MakeItemUomKey(AItem.Code, AItem.UOM));
  if (found == FState.ItemsByCode().end()) return;
  TItem item = found->second;
  item.BuyQty = AItem.BuyQty;
  item.ItemTemplateName = AItemTemplateName;
  if (!AItemTemplateName.empty()) {
    item.Disc = AItem.Disc;
    item.RefPrice = AItem.RefPrice;
  }
  AddItemToCart(item, AEnableCheck, false, "");
  if (FView.HasSearchBox()) FView.FocusSearchBox();
}

void TBaseCheckoutScreenController::AddItemFromList(const TItem& AItem) { AddItemFromDialog(AItem, "", true); }

std::string TBaseCheckoutScreenController::FormatItemQtyText(Currency AQty) {
  return AQty > Currency() ? "(Qty: " + AQty.ToString() + ")" : std::string();
}

// Applies the promotions, finds the current line again, prices each line, works out the bill
// discount and then shows the totals. The order matters: promotions can change the lines that are
// summed, and the order discount depends on the sum.
void TBaseCheckoutScreenController::RecalculateCart() {
  ++FRecalculations;
  TMemDataSet& cart = Cart();
  const ICheckoutService& service = *FState.CheckoutSvc();

  bool remembered = false;
  std::string code, uom, group;
  bool header = false;
  std::optional<std::int64_t> rowId;
  if (!cart.IsEmpty()) {
    header = cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean();
    // The current line gets an id so that it can be recognised after the promotions have been
    // applied. The new id is one above the highest in use: with 1 and 4 taken it becomes 5.
    if (!header && cart.FieldByName("PROMOTION_ROW_ID").IsNull()) {
      std::int64_t highest = 0;
      for (int r = 0; r < cart.RecordCount(); ++r)
        if (!cart.Row(r).IsNull("PROMOTION_ROW_ID")) highest = std::max(highest, cart.Row(r).AsLargeInt("PROMOTION_ROW_ID"));
      cart.Edit();
      cart.FieldByName("PROMOTION_ROW_ID").SetAsLargeInt(highest + 1);
      cart.Post();
    }
    code = cart.FieldByName("CODE").AsString();
    uom = cart.FieldByName("UOM").AsString();
    group = cart.FieldByName("GROUP").AsString();
    if (!cart.FieldByName("PROMOTION_ROW_ID").IsNull()) rowId = cart.FieldByName("PROMOTION_ROW_ID").AsLargeInt();
    remembered = true;
  }

  FPromotionCartAdapter.Apply(cart, FState.ItemsByCode(), FState.Promotions(), FState.CurrentPriceTag().Code);

  // The line is looked for by its id, since its row number may no longer fit. Only a header can be
  // without an id here, because other lines were given one above; it is matched by code, unit and
  // group.
  if (remembered && !cart.IsEmpty()) {
    int found = 0;
    for (int r = 1; r <= cart.RecordCount() && found == 0; ++r) {
      const TRecord row = cart.Row(r - 1);
      if (rowId) {
        if (!row.IsNull("PROMOTION_ROW_ID") && row.AsLargeInt("PROMOTION_ROW_ID") == *rowId) found = r;
      } else if (SameTextAscii(row.AsString("CODE"), code) && SameTextAscii(row.AsString("UOM"), uom) &&
                 (group.empty() || row.AsString("GROUP") == group) && row.AsBoolean("IS_PROMOTION_HEADER") == header) {
        found = r;
      }
    }
    // If the line is gone, the cursor goes to the first line that is not a header.
    for (int r = 1; r <= cart.RecordCount() && found == 0; ++r)
      if (!cart.Row(r - 1).AsBoolean("IS_PROMOTION_HEADER")) found = r;
    if (found > 0) cart.SetRecNo(found);
  }

  Currency itemCount, subtotal, tax, lineDiscounts;
  if (!cart.IsEmpty()) {
    TKeepPosition keep(cart);
    // EndUpdate must follow on every way out, so the handler below calls it before passing an
    // error on.
    cart.BeginUpdate();
    try {
      for (int r = 1; r <= cart.RecordCount(); ++r) {
        cart.SetRecNo(r);
        // A weighed line counts as one item whatever its weight: a quantity of 3 and a weighed
        // 0.345 give 4. Headers add nothing to the count.
        if (!cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean())
          itemCount += cart.FieldByName("IS_WEIGHT_BARCODE").AsBoolean() ? Currency(1) : cart.FieldByName("QTY").AsCurrency();
        const TSalesItems line = service.CalculateItemDetails(cart);
        lineDiscounts += line.DiscAmt;
        subtotal += line.DiscountedPrice;
        tax += line.TaxAmt;
        cart.Edit();
        cart.FieldByName("NET_PRICE_EX_TAX").SetAsCurrency(line.DiscountedPrice);
        cart.FieldByName("DISC_VALUE").SetAsCurrency(line.DiscAmt);
        cart.FieldByName("TAX_AMT").SetAsCurrency(line.TaxAmt);
        cart.FieldByName("EXEMPTED_TAXAMT").SetAsCurrency(line.Exempted_TaxAmt);
        cart.FieldByName("NET_PRICE").SetAsCurrency(line.FinalPrice);
        cart.Post();
      }
    } catch (...) {
      cart.EndUpdate();
      throw;
    }
    cart.EndUpdate();
  }
  FTotalBeforeBillDisc = subtotal + tax;
  FTotalItemDisc = lineDiscounts;

  // The promotion discount is cleared first, so a rule that no longer fits the new total does not
  // stay in force.
  FState.SetBillDiscPromotion(TPromotion{});
  FState.SetBillDiscAmtPromotion(Currency());
  TPromotion rule;
  Currency ruleDiscount;
  if (TPromotionEngine().TryGetOrderDiscount(FState.Promotions(), FTotalBeforeBillDisc, FState.CurrentPriceTag().Code, rule,
                                             ruleDiscount)) {
    FState.SetBillDiscPromotion(rule);
    FState.SetBillDiscAmtPromotion(ruleDiscount);
  }

  Currency amountAfter = FTotalBeforeBillDisc;
  // A discount entered by hand goes before an order promotion; the two are never added together.
  if (!FState.BillDisc().empty()) {
    amountAfter = service.CalculateAmtAfterBillDisc(FTotalBeforeBillDisc, FState.BillDisc());
    // The discount is cut to the total: 60 off a bill of 50 would give -10, so the stored discount
    // becomes 50 and the amount 0.
    if (amountAfter < Currency()) {
      FState.SetBillDisc(FTotalBeforeBillDisc.ToString());
      amountAfter = Currency();
    }
  } else if (FState.BillDiscPromotion().RuleKey != 0) {
    // RuleKey 0 means that no rule was found. The rule's amount is passed as text because the
    // service takes discounts in that form, and it is limited in the same way as above.
    amountAfter = service.CalculateAmtAfterBillDisc(FTotalBeforeBillDisc, FState.BillDiscAmtPromotion().ToString());
    if (amountAfter < Currency()) {
      FState.SetBillDiscAmtPromotion(FTotalBeforeBillDisc);
      amountAfter = Currency();
    }
  }
  const Currency billDiscAmt = service.CalculateBillDiscAmt(FTotalBeforeBillDisc, amountAfter);
  WriteBillTotals(itemCount, subtotal, tax, billDiscAmt, amountAfter);

  // Removing the last line of a recalled bill ends up here. DoClearBill sets the hold id to 0
  // before it calls this method again, so the inner call passes this test by and shows the totals;
  // the return keeps the work from being done twice.
  if (cart.IsEmpty() && FState.CurrentHoldID() != 0) {
    if (PosMessageDlg("Do you want to delete this hold bill?", mtConfirmation, mbYes | mbNo) == mrYes &&
        CheckAccessRight(RightId::DeleteHoldBill) && FServices.DeleteHoldBill)
      FServices.DeleteHoldBill(FState.CurrentHoldID());
    DoClearBill(false);
    return;
  }
  FocusSearchBoxIfShown();
  if (FServices.CustomerDisplayEnabled && FServices.CustomerDisplayEnabled()) UpdateCustomerDisplay();
  UpdatePoleDisplay();
}

void TBaseCheckoutScreenController::WriteBillTotals(Currency AItemCount, Currency ASubtotal, Currency ATax,
                                                    Currency ABillDiscAmt, Currency AAmountAfter) {
  FTotals.ItemQty = FormatItemQtyText(AItemCount);
  FTotals.SubTotal = FormatCurrencyValue(ASubtotal);
  FTotals.Tax = FormatCurrencyValue(ATax);
  FTotals.BillDisc = FormatCurrencyValue(ABillDiscAmt);
  FTotals.Total = FormatCurrencyValue(AAmountAfter);
  // Line discounts and bill discount are shown as one sum, so 5 on the lines and 2 on the bill
  // read as 7. FTotalItemDisc has to be set before this call.
  FTotals.TotalDisc = "(Total Disc: " + FormatCurrencyValue(FTotalItemDisc + ABillDiscAmt) + ")";
  FView.ShowTotals(FTotals);
}

// Empties the bill for the next customer. The cart, the totals per key and the hold id go first,
// because SM_SetCustomer already recalculates and must find nothing left of the old bill.
void TBaseCheckoutScreenController::DoClearBill(bool APreserveVFD) {
  FVFDPaymentCompleted = APreserveVFD;
  Cart().EmptyDataSet();
  FState.QtyByItemKey().clear();
  FState.SetCurrentHoldID(0);
  SM_SetCustomer(TAppSession::DefaultCustomerCode);
  // Passing the current code keeps the promoter and takes the details afresh from the list.
  SM_SetPromoter(FState.CurrentPromoter().Code);
  FState.SetBillDisc("");
  FState.SetBillDiscPromotion(TPromotion{});
  FState.SetBillDiscAmtPromotion(Currency());
  // The recalculation inside SM_SetCustomer still saw the old bill discount, so the totals are
  // worked out once more now that it is gone.
  RecalculateCart();
}

std::optional<TCustomer> TBaseCheckoutScreenController::FindCustomerByCode(const std::string& ACode) const {
  const auto found = FState.CustomerList().find(ACode);
  if (found == FState.CustomerList().end()) return std::nullopt;
  return found->second;
}

std::optional<TPromoter> TBaseCheckoutScreenController::FindPromoterByCode(const std::string& ACode) const {
  // Promoters and price tags are searched without regard to letter case, while customers are found
  // by the map's own key.
  for (const TPromoter& promoter : FState.PromoterList())
    if (SameTextAscii(promoter.Code, ACode)) return promoter;
  return std::nullopt;
}

std::optional<TPricetag> TBaseCheckoutScreenController::FindPriceTagByCode(const std::string& ACode) const {
  for (const TPricetag& tag : FState.PriceTagList())
    if (SameTextAscii(tag.Code, ACode)) return tag;
  return std::nullopt;
}

// An unknown code falls back to the default customer, and to an empty one if that is missing too.
// The customer's price tag, or the default one, replaces whatever tag was chosen before.
void TBaseCheckoutScreenController::SM_SetCustomer(const std::string& ACode) {
  std::optional<TCustomer> customer = FindCustomerByCode(ACode);
  if (!customer) customer = FindCustomerByCode(TAppSession::DefaultCustomerCode);
  FState.SetCurrentCustomer(customer.value_or(TCustomer{}));
  TPricetag tag;
  tag.Code = !FState.CurrentCustomer().PriceTag.empty() ? FState.CurrentCustomer().PriceTag : TAppSession::DefaultPriceTag;
  FState.SetCurrentPriceTag(tag);
  FView.ShowPriceTag(tag.Code);
  RepriceItemLines("");
  // RepriceItemLines recalculates only when a line's price changed, but promotions also depend on
  // the price tag, so this call is needed as well.
  RecalculateCart();
}

// Unit prices do not depend on the promoter, so no line is priced again. An unknown code keeps the
// current promoter if the list still has it.
void TBaseCheckoutScreenController::SM_SetPromoter(const std::string& ACode) {
  std::optional<TPromoter> promoter = FindPromoterByCode(ACode);
  if (!promoter) promoter = FindPromoterByCode(FState.CurrentPromoter().Code);
  FState.SetCurrentPromoter(promoter.value_or(TPromoter{}));
  FView.ShowPromoter(FState.CurrentPromoter().Code);
}

void TBaseCheckoutScreenController::SM_SetPriceTag(const std::string& ACode) {
  std::optional<TPricetag> found = FindPriceTagByCode(ACode);
  if (!found) found = FindPriceTagByCode(TAppSession::DefaultPriceTag);
  TPricetag tag;
  // When neither the code nor the default is in the list, the tag stays empty. GetItemUnitPrice
  // then matches no price tag row and uses a customer row or RefPrice.
  if (found) tag.Code = found->Code;
  FState.SetCurrentPriceTag(tag);
  FView.ShowPriceTag(tag.Code);
  RepriceItemLines("");
  RecalculateCart();
}
