// Edits and actions on the current cart line: quantity, price, discount, unit, batch, serial
// numbers, merging and deleting. Each keeps the per-key quantity totals in step with the rows.

#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <StringFormatter.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <algorithm>

namespace {

// Shared text: ApplyLineDiscount shows it when it refuses a new discount, and CheckLineDiscount
// adds a sentence to it when it drops an existing one.
const char OverDiscount[] = "Over discount. Subtotal cannot be negative.";

bool IsWholeNumber(Currency AValue) { return AValue.Raw() % Currency::Scale == 0; }

}  // namespace

// Sets an absolute quantity. A negative value counts as zero, and zero deletes the line. Otherwise
// the total under the line's key is moved first, because RepriceItemLines runs against the totals
// and must find the new quantity there. Promotion headers are left alone.
void TBaseCheckoutScreenController::SetLineQty(Currency AQty) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty() || cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean()) return;
  const Currency qty = std::max(AQty, Currency());
  const std::string key = RowKey();
  if (qty.IsZero()) {
    DeleteCurrentLine();
    return;
  }
  // A row with a serial number stands for one piece, so its quantity is not typed in. The serial
  // dialog opens instead and the requested quantity is not used.
  if (!cart.FieldByName("SERIAL_NO").AsString().empty()) {
    ChooseSerialNumber();
    return;
  }
  const Currency oldQty = cart.FieldByName("QTY").AsCurrency();
  const bool exclusive = cart.FieldByName("IS_EXCLUSIVE_GROUP").AsBoolean();
  // With ResetPrice on, a new quantity ends a manual price. The custom flag is part of the key, so
  // the line moves between totals: going from 3 to 5 takes 3 from the custom key and adds 5 to the
  // normal one. Exclusive lines keep their price and take the other branch.
  if (TAppSession::ResetPrice && cart.FieldByName("IS_CUSTOM_PRICE").AsBoolean() && !exclusive) {
    AddQtyByItemKey(key, -oldQty);
    const std::string normalKey = FState.CheckoutSvc()->BuildCartItemKey(
        cart.FieldByName("CODE").AsString(), cart.FieldByName("UOM").AsString(), false, false);
    AddQtyByItemKey(normalKey, qty);
    cart.Edit();
    cart.FieldByName("QTY").SetAsCurrency(qty);
    cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(false);
    cart.Post();
    RepriceItemLines(normalKey);
  } else {
    // The key stays the same here, so only the difference is booked: going from 3 to 5 adds 2, and
    // going from 5 to 3 adds -2.
    AddQtyByItemKey(key, qty - oldQty);
    cart.Edit();
    cart.FieldByName("QTY").SetAsCurrency(qty);
    cart.Post();
    RepriceItemLines(key);
  }
  // A discount that fitted the old quantity may not fit the new one. Depending on ResetDiscount it
  // is dropped outright or kept as long as the subtotal stays at zero or above. Neither helper
  // recalculates, so RecalculateCart has to follow.
  if (!exclusive && !cart.IsEmpty() && !cart.FieldByName("DISCOUNT").AsString().empty()) {
    if (TAppSession::ResetDiscount)
      ResetLineDiscount();
    else
      CheckLineDiscount();
  }
  RecalculateCart();
}

void TBaseCheckoutScreenController::DeleteCurrentLine() {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty() || cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean()) return;
  // Key and quantity are read before Delete, since afterwards the field accessors refer to another
  // row or to none. The remaining lines with this key are then repriced, because their shared
  // total has become smaller.
  const std::string key = RowKey();
  AddQtyByItemKey(key, -cart.FieldByName("QTY").AsCurrency());
  cart.Delete();
  if (!cart.IsEmpty()) RepriceItemLines(key);
  RecalculateCart();
}

// Folds the current line into another one with the same key, batch, discount and reference price.
// The totals by key are not touched: both rows share one key, so the quantity only moves between
// them. Lines with a serial number and exclusive lines are never folded.
void TBaseCheckoutScreenController::MergeCurrentLine() {
  TMemDataSet& cart = Cart();
  if (cart.RecordCount() <= 1 || !cart.FieldByName("SERIAL_NO").AsString().empty() ||
      cart.FieldByName("IS_EXCLUSIVE_GROUP").AsBoolean())
    return;
  const int current = cart.RecNo();
  const std::string key = RowKey();
  const std::string batch = cart.FieldByName("BATCH_NO").AsString();
  const std::string disc = cart.FieldByName("DISCOUNT").AsString();
  const Currency price = cart.FieldByName("REF_PRICE").AsCurrency();
  const Currency qty = cart.FieldByName("QTY").AsCurrency();
  // Takes a record number counted from 1, while Row counts from 0. Text is compared without regard
  // to ASCII case, the price exactly. The key covers code, unit, custom price flag and exclusive
  // flag.
  const auto matches = [&](int r) {
    const TRecord row = cart.Row(r - 1);
    return SameTextAscii(FState.CheckoutSvc()->BuildCartItemKey(row.AsString("CODE"), row.AsString("UOM"),
                                                                row.AsBoolean("IS_CUSTOM_PRICE"),
                                                                row.AsBoolean("IS_EXCLUSIVE_GROUP")),
                         key) &&
           SameTextAscii(row.AsString("BATCH_NO"), batch) && SameTextAscii(row.AsString("DISCOUNT"), disc) &&
           row.AsCurrency("REF_PRICE") == price;
  };
  // Zero means no match, as record numbers start at 1. MergeAlways takes the first match from the
  // top; MergeLast looks only at the row directly above the current one. Under another setting
  // nothing is merged.
  int target = 0;
  if (TAppSession::MergeScanItem == TMergeMode::MergeAlways) {
    for (int r = 1; r <= cart.RecordCount() && target == 0; ++r)
      if (r != current && matches(r)) target = r;
  } else if (TAppSession::MergeScanItem == TMergeMode::MergeLast) {
    if (current > 1 && matches(current - 1)) target = current - 1;
  }
  if (target == 0) return;
  cart.Delete();
  // Deleting the current row moves the rows below it up by one. With current 2 and target 4 the
  // target is now record 3; with current 4 and target 2 it is still record 2. The quantity was
  // saved before the delete.
  cart.SetRecNo(target < current ? target : target - 1);
  cart.Edit();
  cart.FieldByName("QTY").SetAsCurrency(cart.FieldByName("QTY").AsCurrency() + qty);
  cart.Post();
  RecalculateCart();
}

// Checks a typed price before ApplyLinePrice writes it. An unchanged price, or a row whose item
// cannot be found, ends the call without any question. Declining a question or failing the
// authorization leaves the line as it was.
void TBaseCheckoutScreenController::ChangeLinePrice(Currency APrice) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty() || !CheckZeroPrice(APrice, cart.FieldByName("CODE").AsString())) return;
  const TItem* item = ItemOfRow();
  if (cart.FieldByName("REF_PRICE").AsCurrency() == APrice || !item) return;
  const auto overridden = [&](const char* question, Currency floor, const char* right) {
    return PosMessageDlg(std::string(question) + FormatCurrencyValue(floor) + ". Override?", mtConfirmation, mbYes | mbNo) ==
               mrYes &&
           RequestAuthorization(right);
  };
  // With a cost of 8.00 and a minimum of 10.00, a price of 9.00 raises only the minimum question.
  // A user who holds the right for a floor is not asked about that floor.
  if (item->RefCost > APrice && !TAccessRight::HasRight(RightId::AllowSellBelowCost)) {
    if (!overridden("Price Below Reference Cost. Reference cost RM ", item->RefCost, RightId::AllowSellBelowCost)) return;
  } else if (item->MinPrice > APrice && !TAccessRight::HasRight(RightId::AllowSellBelowMinimumPrice)) {
    if (!overridden("Price Below Minimum Price. Minimum price RM ", item->MinPrice, RightId::AllowSellBelowMinimumPrice))
      return;
  }
  // An override lets the price go below a floor; changing the price at all still takes this right.
  if (!CheckAccessRight(RightId::ChangeSellingPrice)) return;
  ApplyLinePrice(APrice);
}

// Makes the price a custom one. Setting the flag changes what RowKey returns, so the quantity is
// taken out under the old key before the edit and put back under the new key after it. Calling
// RowKey once and reusing the result would leave the quantity under the wrong key.
void TBaseCheckoutScreenController::ApplyLinePrice(Currency APrice) {
  TMemDataSet& cart = Cart();
  const Currency qty = cart.FieldByName("QTY").AsCurrency();
  AddQtyByItemKey(RowKey(), -qty);
  cart.Edit();
  cart.FieldByName("REF_PRICE").SetAsCurrency(APrice);
  cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(true);
  cart.Post();
  SetPromotionOriginalPrice(APrice);
  AddQtyByItemKey(RowKey(), qty);
  // Two keys have changed their totals, the one the line left and the one it joined, so the call
  // is not limited to a single key.
  RepriceItemLines("");
  if (!cart.FieldByName("DISCOUNT").AsString().empty()) CheckLineDiscount();
  RecalculateCart();
}

// Tries the discount on a temporary record first, so a refused one leaves the row with its earlier
// discount. A subtotal of exactly zero is accepted; anything below is refused.
void TBaseCheckoutScreenController::ApplyLineDiscount(const std::string& ADisc) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  TSalesItems line;
  line.UnitPrice = cart.FieldByName("REF_PRICE").AsCurrency();
  line.Qty = cart.FieldByName("QTY").AsCurrency();
  line.Disc = ADisc;
  if (FState.CheckoutSvc()->CalculateLineDiscPrice(line) < Currency()) {
    PosMessageDlg(OverDiscount, mtWarning, mbOK);
    return;
  }
  cart.Edit();
  cart.FieldByName("DISCOUNT").SetAsString(ADisc);
  cart.Post();
  RecalculateCart();
}

void TBaseCheckoutScreenController::SetLineDiscountPercent(Currency APercent) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  cart.Edit();
  // The cap keeps the discount from exceeding the whole price, so no check for a negative subtotal
  // follows. 150 becomes 100, and 12.345 becomes 12.35 before the percent sign is added.
  cart.FieldByName("DISCOUNT").SetAsString(RoundHalfAway(std::min(APercent, Currency(100)), 2).ToString() + "%");
  cart.Post();
  RecalculateCart();
}

// Tests the stored discount again after the price or quantity has changed, and resets it with a
// warning when the subtotal would fall below zero. It does not recalculate; SetLineQty,
// ApplyLinePrice and ChangeItemPriceUOM do that afterwards.
void TBaseCheckoutScreenController::CheckLineDiscount() {
  TMemDataSet& cart = Cart();
  TSalesItems line;
  line.UnitPrice = cart.FieldByName("REF_PRICE").AsCurrency();
  line.Qty = cart.FieldByName("QTY").AsCurrency();
  line.Disc = cart.FieldByName("DISCOUNT").AsString();
  if (FState.CheckoutSvc()->CalculateLineDiscPrice(line) >= Currency()) return;
  PosMessageDlg(std::string(OverDiscount) + "The discount will be reset.", mtWarning, mbOK);
  ResetLineDiscount();
}

// Clears text, value and reason together, so that no amount or reason remains for a discount that
// is gone. The caller recalculates.
void TBaseCheckoutScreenController::ResetLineDiscount() {
  TMemDataSet& cart = Cart();
  cart.Edit();
  cart.FieldByName("DISCOUNT").SetAsString("");
  cart.FieldByName("DISC_VALUE").SetAsCurrency(Currency());
  cart.FieldByName("DISC_REASON").SetAsString("");
  cart.Post();
}

// Unit and custom flag are both part of the quantity key, but this method leaves the totals alone.
// The caller must take the quantity out under the old key before the call and book it under the
// new one.
void TBaseCheckoutScreenController::SetLineUOMPrice(const std::string& AUom, Currency APrice, bool AIsCustomPrice) {
  TMemDataSet& cart = Cart();
  cart.Edit();
  cart.FieldByName("UOM").SetAsString(AUom);
  cart.FieldByName("REF_PRICE").SetAsCurrency(APrice);
  cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(AIsCustomPrice);
  cart.Post();
}

void TBaseCheckoutScreenController::SetPromotionOriginalPrice(Currency APrice) {
  TMemDataSet& cart = Cart();
  if (!cart.FieldByName("IS_PROMOTION").AsBoolean()) return;
  const TField& original = cart.FieldByName("PROMOTION_ORIGINAL_PRICE");
  // A null counts as different from every price, so a first price of zero is still written. An
  // equal value skips the needless edit.
  if (!original.IsNull() && original.AsCurrency() == APrice) return;
  cart.Edit();
  cart.FieldByName("PROMOTION_ORIGINAL_PRICE").SetAsCurrency(APrice);
  cart.Post();
}

void TBaseCheckoutScreenController::ChangeQtyBy(Currency AStep) {
  if (Cart().IsEmpty() || !CheckAccessRight(RightId::ChangeQuantity)) return;
  // SetLineQty deals with the lower end: a step of -1 on a quantity of 1 gives 0 and deletes the
  // line, and on 0.5 it gives -0.5, which also counts as zero.
  SetLineQty(CurrentLineQty() + AStep);
}

void TBaseCheckoutScreenController::ChangeQuantity() {
  if (Cart().IsEmpty() || !CheckAccessRight(RightId::ChangeQuantity) || !FServices.AdjustQty) return;
  // The dialog only borrows the scale through a raw pointer; ownership stays with the controller.
  // A cancelled dialog returns no value and the line stays unchanged.
  if (const std::optional<Currency> qty = FServices.AdjustQty(CurrentLineQty(), FScale.get())) SetLineQty(*qty);
}

void TBaseCheckoutScreenController::FixedPercentDiscount(Currency APercent) {
  if (Cart().IsEmpty()) return;
  SetLineDiscountPercent(APercent);
}

void TBaseCheckoutScreenController::ApplyItemDiscount() {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty() || !CheckAccessRight(RightId::AllowItemDiscount) || !FServices.AdjustDisc) return;
  TSalesItems line;
  line.UnitPrice = cart.FieldByName("REF_PRICE").AsCurrency();
  line.Qty = cart.FieldByName("QTY").AsCurrency();
  line.Disc = cart.FieldByName("DISCOUNT").AsString();
  line.DiscAmt = cart.FieldByName("DISC_VALUE").AsCurrency();
  line.Remark2 = cart.FieldByName("DISC_REASON").AsString();
  // The dialog works on a copy of the line's discount data, with the reason carried in Remark2.
  // The row is edited only after a choice comes back, so cancelling changes nothing.
  const std::optional<TLineDiscountChoice> choice = FServices.AdjustDisc(line);
  if (!choice) return;
  cart.Edit();
  cart.FieldByName("DISCOUNT").SetAsString(choice->Disc);
  cart.FieldByName("DISC_REASON").SetAsString(choice->Reason);
  cart.Post();
  RecalculateCart();
}

// AShowMessage lets a caller skip the warning for items without batches. The batch is not part of
// the quantity key, so setting it needs no change to the totals.
void TBaseCheckoutScreenController::ChooseBatchNumber(bool AShowMessage) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  const std::vector<std::string> batches =
      FServices.BatchList ? FServices.BatchList(cart.FieldByName("CODE").AsString()) : std::vector<std::string>{};
  if (batches.empty()) {
    if (AShowMessage) PosMessageDlg("This item does not have any batch number.", mtWarning, mbOK);
    return;
  }
  TSalesItems line;
  line.ItemCode = cart.FieldByName("CODE").AsString();
  line.ItemDesc = cart.FieldByName("DESCRIPTION").AsString();
  line.Uom = cart.FieldByName("UOM").AsString();
  line.Qty = cart.FieldByName("QTY").AsCurrency();
  line.BatchNo = cart.FieldByName("BATCH_NO").AsString();
  const std::optional<std::string> batch = FServices.BatchNumber ? FServices.BatchNumber(line, batches) : std::nullopt;
  if (!batch) return;
  cart.Edit();
  cart.FieldByName("BATCH_NO").SetAsString(*batch);
  cart.Post();
  // With its new batch the line may now equal another row, so merging is tried again. A cleared
  // batch does not trigger this.
  if (!batch->empty()) MergeCurrentLine();
}

// Turns one line into one row per chosen serial number, each with quantity 1. A quantity of 3 with
// three serials ends as three rows. The quantity must be whole, as a fraction of a piece cannot
// carry a serial.
void TBaseCheckoutScreenController::ChooseSerialNumber() {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  const TItem* item = ItemOfRow();
  if (!item || !item->HasSerial) {
    PosMessageDlg("This item does not require serial numbers.", mtWarning, mbOK);
    return;
  }
  const Currency qty = cart.FieldByName("QTY").AsCurrency();
  if (!IsWholeNumber(qty)) {
    PosMessageDlg("Serial number items cannot have decimal quantity.", mtWarning, mbOK);
    return;
  }
  const int current = cart.RecNo();
  const std::string itemKey = MakeItemUomKey(cart.FieldByName("CODE").AsString(), cart.FieldByName("UOM").AsString());
  // Collects the serials held by other rows of the same item and unit, for the dialog to take into
  // account. The current row is left out, as its own serial is passed separately in the line
  // record.
  std::vector<std::string> used;
  for (int r = 1; r <= cart.RecordCount(); ++r) {
    const TRecord row = cart.Row(r - 1);
    if (r == current || !SameTextAscii(MakeItemUomKey(row.AsString("CODE"), row.AsString("UOM")), itemKey)) continue;
    if (!TrimText(row.AsString("SERIAL_NO")).empty()) used.push_back(row.AsString("SERIAL_NO"));
  }
  TSalesItems line;
  line.ItemCode = cart.FieldByName("CODE").AsString();
  line.ItemDesc = cart.FieldByName("DESCRIPTION").AsString();
  line.Uom = cart.FieldByName("UOM").AsString();
  line.SerialNumber = cart.FieldByName("SERIAL_NO").AsString();
  line.Qty = qty;
  std::optional<std::vector<std::string>> serials = FServices.SerialNumbers ? FServices.SerialNumbers(line, used) : std::nullopt;
  const std::string key = RowKey();
  if (serials && !serials->empty()) {
    // The whole old quantity leaves the total here and the number of serials is added after the
    // loop. If 2 serials are chosen for a quantity of 3, the total drops by 1.
    AddQtyByItemKey(key, -qty);
    cart.Edit();
    cart.FieldByName("QTY").SetAsCurrency(Currency(1));
    cart.FieldByName("SERIAL_NO").SetAsString(serials->front());
    cart.Post();
    // The copy is taken after the first row is posted, so it already holds quantity 1. The loop
    // then starts at index 1, because the first serial is used by the original row.
    std::vector<TFieldValue> copy;
    for (int f = 0; f < cart.FieldCount(); ++f) copy.push_back(cart.Fields(f).Value());
    for (std::size_t i = 1; i < serials->size(); ++i) {
      cart.Append();
      for (int f = 0; f < cart.FieldCount(); ++f) cart.Fields(f).SetValue(copy[std::size_t(f)]);
      // Each row keeps its own identity; the recalculation numbers the copies.
      cart.FieldByName("PROMOTION_ROW_ID").Clear();
      cart.FieldByName("SERIAL_NO").SetAsString((*serials)[i]);
      cart.Post();
    }
    AddQtyByItemKey(key, Currency::FromInt64(std::int64_t(serials->size())));
    RecalculateCart();
    RepriceItemLines(key);
    return;
  }
  // Reached when the dialog is cancelled or returns no serials. A row that already had a serial
  // stays as it was; one without is removed along with its quantity, so an item that needs a
  // serial does not stay in the cart without one.
  if (!line.SerialNumber.empty()) return;
  AddQtyByItemKey(key, -qty);
  cart.Delete();
  RecalculateCart();
  RepriceItemLines(key);
}

void TBaseCheckoutScreenController::SelectItemTemplate() {
  if (!FServices.ItemTemplate) return;
  // The callback captures this, so the controller must still exist whenever the dialog calls it.
  // Each call adds one item.
  FServices.ItemTemplate([this](const TItem& item, const std::string& templateName, bool enableCheck) {
    AddItemFromDialog(item, templateName, enableCheck);
  });
}

// Changes price, unit or both through one dialog. Returns true when the choice was confirmed, even
// if nothing differs, and false when it was cancelled or could not be offered.
bool TBaseCheckoutScreenController::ChangeItemPriceUOM() {
  TMemDataSet& cart = Cart();
  // A promotion header is no item line: its price and unit belong to the promotion.
  if (cart.IsEmpty() || cart.FieldByName("IS_PROMOTION_HEADER").AsBoolean() || !FServices.ChangePriceUom) return false;
  const std::string code = cart.FieldByName("CODE").AsString();
  const std::string oldUom = cart.FieldByName("UOM").AsString();
  const Currency qty = cart.FieldByName("QTY").AsCurrency();
  const Currency oldPrice = cart.FieldByName("REF_PRICE").AsCurrency();
  std::vector<TItem> units = GetUOMList(code);
  // An item without listed units still gets one entry, so the dialog has something to show.
  if (units.empty()) {
    TItem unit;
    unit.UOM = "UNIT";
    units.push_back(unit);
  }
  const TPriceUomChoice choice = FServices.ChangePriceUom(units, oldUom, oldPrice, TPriceUomMode::ChangePriceAndUnit);
  if (!choice.Ok) return false;
  if (choice.Uom == oldUom && choice.Price == oldPrice) return true;

  Currency newRefPrice;
  for (const TItem& unit : units)
    if (SameTextAscii(unit.UOM, choice.Uom)) {
      newRefPrice = unit.RefPrice;
      break;
    }
  const bool exclusive = cart.FieldByName("IS_EXCLUSIVE_GROUP").AsBoolean();
  const ICheckoutService& service = *FState.CheckoutSvc();
  // The quantity leaves its old key before unit or flag change; each branch below books it again
  // under the key that fits its result.
  AddQtyByItemKey(RowKey(), -qty);
  // Three cases. Same unit: the price is custom unless the user chose a reset. New unit with a
  // price other than its list price: custom. New unit at list price: normal. If a box lists at
  // 20.00, choosing 18.00 makes a custom price and 20.00 a normal one.
  if (choice.Uom == oldUom) {
    const bool custom = !choice.IsReset;
    SetLineUOMPrice(oldUom, choice.Price, custom);
    SetPromotionOriginalPrice(choice.Price);
    AddQtyByItemKey(service.BuildCartItemKey(code, oldUom, custom, exclusive), qty);
  } else if (choice.Price != newRefPrice) {
    SetLineUOMPrice(choice.Uom, choice.Price, true);
    SetPromotionOriginalPrice(choice.Price);
    AddQtyByItemKey(service.BuildCartItemKey(code, choice.Uom, true, exclusive), qty);
  } else {
    // The total already holds this line when the unit's price by quantity is looked up.
    const std::string newKey = service.BuildCartItemKey(code, choice.Uom, false, exclusive);
    AddQtyByItemKey(newKey, qty);
    Currency price = choice.Price;
    // An exclusive line keeps the chosen price. Otherwise the price follows the total of the key:
    // with 2 boxes already in the cart and 1 on this line, the lookup uses 3.
    if (!exclusive) {
      const auto item = FState.ItemsByCode().find(MakeItemUomKey(code, choice.Uom));
      price = item == FState.ItemsByCode().end() ? Currency() : GetItemUnitPrice(item->second, FState.QtyByItemKey()[newKey]);
    }
    SetLineUOMPrice(choice.Uom, price, false);
    SetPromotionOriginalPrice(price);
  }
  RepriceItemLines("");
  if (!cart.FieldByName("DISCOUNT").AsString().empty()) CheckLineDiscount();
  RecalculateCart();
  return true;
}
