// The search box: commands, weight labels, barcodes, item codes, serial numbers, promoter codes and
// the item-not-found handling, tried in this order.

#include "BaseCheckoutScreen.Controller.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <GeneralHelpers.h>
#include <MemDataSet.h>
#include <PosDialogs.h>
#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <algorithm>

namespace {

// Rounds to the quantity decimals of the session, so with three decimals a typed 1.2345 becomes
// 1.235. Text that is no number gives nullopt, which the command parser takes as "not this
// command" and not as an error.
std::optional<Currency> ParseQuantity(std::string_view AText) {
  const std::optional<Currency> value = ParseSearchNumber(AText);
  if (!value) return std::nullopt;
  return RoundHalfAway(*value, TAppSession::QtyDecimals);
}

// Same as ParseQuantity but with the two decimals of money: 2.345 becomes 2.35.
std::optional<Currency> ParseAmount(std::string_view AText) {
  const std::optional<Currency> value = ParseSearchNumber(AText);
  if (!value) return std::nullopt;
  return RoundHalfAway(*value, 2);
}

// Compares without regard to ASCII case, so item keys that differ only in case count as the same.
bool ContainsText(const std::vector<std::string>& AList, const std::string& AText) {
  return std::any_of(AList.begin(), AList.end(), [&](const std::string& s) { return SameTextAscii(s, AText); });
}

// The units of one code in a stable order: the base unit first, then by rate and name.
void SortUnits(std::vector<TItem>& AUnits) {
  // The base unit wins before rates are compared at all, so it leads even if another unit has a
  // smaller rate. A base unit with rates 24 and 12 beside it comes out as base, 12, 24.
  std::stable_sort(AUnits.begin(), AUnits.end(), [](const TItem& a, const TItem& b) {
    if (a.IsBase != b.IsBase) return a.IsBase;
    if (a.Rate != b.Rate) return a.Rate < b.Rate;
    return a.UOM < b.UOM;
  });
}

}  // namespace

// Zero and negative quantities are refused with a message; 0.001 passes. Callers drop the new line
// on false and need no message of their own.
bool TBaseCheckoutScreenController::CheckNewLineQty(Currency AQty) {
  if (AQty > Currency()) return true;
  PosMessageDlg("Invalid quantity.", mtWarning, mbOK);
  return false;
}

void TBaseCheckoutScreenController::ResolveSearchText(const std::string& AText) {
  const std::string text = TrimText(AText);
  if (text.empty()) return;
  if (ExecuteSearchCommand(text)) {
    ClearSearchBox();
    return;
  }

  const TWeightSettings& weight = FState.WeightSettings();
  // A label counts only if the barcode inside it belongs to a known item. Otherwise the same text
  // goes on to the ordinary barcode lookup below.
  if (weight.Enable) {
    const std::optional<TWeightLabel> label = ParseWeightBarcode(text, weight);
    std::optional<TItem> item;
    if (label) item = FindItemByBarcode(label->ItemBarcode);
    if (item) {
      FWeightBarcode = label;
      // The label's number is either the quantity or the price. In weight mode it becomes the
      // quantity and the item keeps its price; otherwise the quantity is 1 and the number replaces
      // the reference price.
      if (weight.Mode == TWeightMode::wmWeight) {
        item->BuyQty = label->ScaleValue(TAppSession::QtyDecimals);
      } else {
        item->BuyQty = Currency(1);
        item->RefPrice = label->ScaleValue(2);
      }
      if (CheckNewLineQty(item->BuyQty)) AddItemToCart(*item, true, true, "");
      ClearSearchBox();
      return;
    }
  }

  const std::string upper = UpperAsciiText(text);
  // A barcode names one unit of an item, so the line is added at once, without the unit choice
  // that an item code goes through.
  if (std::optional<TItem> item = FindItemByBarcode(upper)) {
    item->BuyQty = Currency(1);
    AddItemToCart(*item, true, false, "");
    ClearSearchBox();
    return;
  }

  // An item code covers all units of the item, so AppendItemWithQty lets the cashier choose one
  // where there are several.
  if (std::optional<TItem> base = FindItemByCode(upper)) {
    AppendItemWithQty(Currency(1), base->Code);
    ClearSearchBox();
    return;
  }

  bool handled = false;
  // Serial numbers and promoter codes get the text as typed, not the upper-case form used for
  // barcodes and item codes.
  ResolveSerialNumber(text, handled);
  if (handled) {
    ClearSearchBox();
    return;
  }

  if (const std::optional<TPromoter> promoter = FindPromoterByCode(text)) {
    FState.SetCurrentPromoter(*promoter);
    FView.ShowPromoter(promoter->Code);
    ClearSearchBox();
    return;
  }
  HandleItemNotFound(text);
}

// Handled means that the serial number is known to the service, not that a line was added. A
// cancelled choice or a refused duplicate therefore still ends the search and never reaches the
// promoter or not-found steps.
void TBaseCheckoutScreenController::ResolveSerialNumber(const std::string& AText, bool& AHandled) {
  const std::vector<std::string> codes = FServices.ItemsBySerialNo ? FServices.ItemsBySerialNo(AText) : std::vector<std::string>{};
  if (codes.empty()) return;
  AHandled = true;
  std::vector<std::string> usedKeys;
  const TMemDataSet& cart = Cart();
  // Collects the item and unit keys of the cart lines that already carry this serial number. The
  // same number may exist on different items, so only the pair of item and number is a duplicate.
  for (int r = 0; r < cart.RecordCount(); ++r) {
    const TRecord row = cart.Row(r);
    if (SameTextAscii(row.AsString("SERIAL_NO"), AText)) usedKeys.push_back(MakeItemUomKey(row.AsString("CODE"), row.AsString("UOM")));
  }
  std::vector<TItem> candidates;
  // One item code may bring several units, so a single code can still need a choice: a code sold
  // as piece and box gives two candidates.
  for (const std::string& code : codes) {
    const std::vector<TItem> units = FindItemListByCode(code);
    candidates.insert(candidates.end(), units.begin(), units.end());
  }
  // With exactly one candidate there is nothing to choose, so the duplicate check is made here. In
  // the other case the used keys go to the selection service along with the candidates.
  if (candidates.size() == 1) {
    const std::string key = MakeItemUomKey(candidates[0].Code, candidates[0].UOM);
    if (ContainsText(usedKeys, key)) {
      PosMessageDlg("This serial number is already used by the same item in the cart. Please choose another item.",
                    mtWarning, mbOK);
      return;
    }
    AddSerialItem(key, AText);
    return;
  }
  if (!FServices.SerialNoItem) return;
  const std::optional<std::string> key = FServices.SerialNoItem(candidates, usedKeys);
  // The returned key is checked against the item map because AddSerialItem fetches it with at(),
  // which throws for a key that is absent.
  if (key && FState.ItemsByCode().count(*key)) AddSerialItem(*key, AText);
}

// The key must exist in ItemsByCode. The quantity is fixed at 1 because a serial number stands for
// a single piece, and the batch is chosen only after the line has been added.
void TBaseCheckoutScreenController::AddSerialItem(const std::string& AKey, const std::string& ASerialNo) {
  TItem item = FState.ItemsByCode().at(AKey);
  item.BuyQty = Currency(1);
  AddItemToCart(item, false, false, ASerialNo);
  if (TAppSession::BatchSelection) ChooseBatchNumber(false);
}

std::optional<TBaseCheckoutScreenController::TSearchCommand>
TBaseCheckoutScreenController::ParseSearchCommand(const std::string& AText) {
  // A star after the first character means quantity times item: "5*ABC" gives quantity 5 and code
  // ABC. If the part before it is no number, as in "AB*5", the text falls through to the forms
  // below.
  const std::size_t star = AText.find('*');
  if (star != std::string::npos && star != 0) {
    if (const std::optional<Currency> qty = ParseQuantity(AText.substr(0, star))) {
      const std::string code = UpperAsciiText(TrimText(AText.substr(star + 1)));
      if (code.empty()) return std::nullopt;
      // Barcodes are tried before item codes. Code 3 may set the quantity of an existing line for
      // that barcode, while code 8 appends through the unit choice.
      if (FState.ItemsByBarcode().count(code)) return TSearchCommand{3, *qty, "", code};
      if (FindItemByCode(code)) return TSearchCommand{8, *qty, "", code};
      PosMessageDlg("Item not found for barcode/code: " + code, mtWarning, mbOK);
      // Code 0 marks input that was understood as a command and already answered with a message.
      // When the cart has lines, ExecuteSearchCommand takes it as done and changes nothing.
      return TSearchCommand{0, *qty, "", code};
    }
  }
  if (AText.starts_with('/')) {
    if (AText.size() == 1) return std::nullopt;
    // The discount stays text and is handed on unparsed: "/10%" passes "10%" to ApplyLineDiscount.
    return TSearchCommand{1, Currency(), AText.substr(1), ""};
  }
  // A leading sign acts on the current line: "*5" sets the quantity to 5, "+2" adds 2 and "-2"
  // takes 2 away. The sign is cut off before parsing, so the value passed on for "-2" is 2.
  const std::pair<char, int> signs[] = {{'*', 2}, {'+', 4}, {'-', 5}};
  for (const auto& [sign, code] : signs) {
    if (!AText.starts_with(sign)) continue;
    if (const std::optional<Currency> qty = ParseQuantity(AText.substr(1))) return TSearchCommand{code, *qty, "", ""};
  }
  // A bare number with a point is a new price, so "1.50" sets 1.50. Without a point, one or two
  // characters are a line number; longer numbers such as "123" are left to the barcode and code
  // lookups.
  if (const std::optional<Currency> amount = ParseAmount(AText)) {
    if (AText.find('.') != std::string::npos) return TSearchCommand{6, *amount, "", ""};
    if (AText.size() <= 2) return TSearchCommand{7, *amount, "", ""};
  }
  return std::nullopt;
}

bool TBaseCheckoutScreenController::ExecuteSearchCommand(const std::string& AText) {
  const std::optional<TSearchCommand> command = ParseSearchCommand(AText);
  if (!command) return false;
  // Only codes 3 and 8 can start a new line, so with an empty cart every other command returns
  // false and its text is searched as an item instead.
  if (command->Code != 3 && command->Code != 8 && Cart().IsEmpty()) return false;
  switch (command->Code) {
    case 1:
      if (CheckAccessRight(RightId::AllowItemDiscount)) ApplyLineDiscount(command->Disc);
      break;
    case 2:
      if (CheckAccessRight(RightId::ChangeQuantity)) SetLineQty(command->Value);
      break;
    case 3:
      if (CheckAccessRight(RightId::ChangeQuantity)) ChangeQtyByBarcode(command->Value, command->ItemCode);
      break;
    case 4:
      ChangeQtyBy(command->Value);
      break;
    case 5:
      // The subtraction is done here and the result set as the new quantity: "-2" on a line of 5
      // sets 3.
      if (CheckAccessRight(RightId::ChangeQuantity)) SetLineQty(CurrentLineQty() - command->Value);
      break;
    case 6:
      ChangeLinePrice(command->Value);
      break;
    case 7:
      JumpToLine(int(command->Value.Trunc()));
      break;
    case 8:
      AppendItemWithQty(command->Value, command->ItemCode);
      break;
    default:
      break;
  }
  return true;
}

// Line numbers count from 1. A number past the end is refused with a message and leaves the cursor
// where it was: in a cart of 3 lines, 5 only warns.
void TBaseCheckoutScreenController::JumpToLine(int ALineNo) {
  TMemDataSet& cart = Cart();
  if (cart.IsEmpty()) return;
  if (ALineNo > cart.RecordCount()) {
    PosMessageDlg(std::to_string(ALineNo) + " has exceeded the number of records (" + std::to_string(cart.RecordCount()) + ").",
                  mtWarning, mbOK);
    return;
  }
  if (ALineNo > 0) cart.SetRecNo(ALineNo);
  FView.FocusRow(std::max(ALineNo, 0));
}

// ACode may be any code that FindItemByCode accepts. The search box is cleared on every way out,
// also when the item is unknown, the quantity refused or the unit choice cancelled.
void TBaseCheckoutScreenController::AppendItemWithQty(Currency AQty, const std::string& ACode) {
  const std::optional<TItem> base = FindItemByCode(ACode);
  if (base && CheckNewLineQty(AQty)) {
    std::string uom;
    Currency price;
    if (ChooseUOM(base->Code, base->UOM, base->RefPrice, uom, price)) {
      // The chosen unit brings its own price rows and tax; the base unit's would price it wrongly.
      const auto unit = FState.ItemsByCode().find(MakeItemUomKey(base->Code, uom));
      TItem item = unit != FState.ItemsByCode().end() ? unit->second : *base;
      item.UOM = uom;
      item.RefPrice = price;
      item.BuyQty = AQty;
      AddItemToCart(item, true, false, "");
    }
  }
  ClearSearchBox();
}

// Sets the quantity and does not add to it: "5*" with the barcode of a line holding 2 makes it 5.
// Only the first line with the same code and unit is changed; if there is none, a new line is
// added.
void TBaseCheckoutScreenController::ChangeQtyByBarcode(Currency AQty, const std::string& ABarcode) {
  const auto barcode = FState.ItemsByBarcode().find(UpperAsciiText(TrimText(ABarcode)));
  if (barcode == FState.ItemsByBarcode().end()) return;
  TMemDataSet& cart = Cart();
  // Record numbers start at 1 while Row() counts from 0, hence r - 1. The cursor must be on the
  // line before SetLineQty, which takes no line number.
  for (int r = 1; r <= cart.RecordCount(); ++r) {
    const TRecord row = cart.Row(r - 1);
    if (row.AsString("CODE") == barcode->second.ItemCode && row.AsString("UOM") == barcode->second.UOM) {
      cart.SetRecNo(r);
      SetLineQty(AQty);
      return;
    }
  }
  const auto item = FState.ItemsByCode().find(MakeItemUomKey(barcode->second.ItemCode, barcode->second.UOM));
  if (item == FState.ItemsByCode().end() || !CheckNewLineQty(AQty)) return;
  TItem add = item->second;
  add.BuyQty = AQty;
  AddItemToCart(add, true, false, "");
}

// Walks all items, because the map is keyed by code and unit together and only the code is known
// here. Just base units match, ignoring ASCII case and outer spaces.
std::optional<TItem> TBaseCheckoutScreenController::FindItemByCode(const std::string& ACode) const {
  const std::string code = TrimText(ACode);
  for (const auto& [key, item] : FState.ItemsByCode())
    if (item.IsBase && SameTextAscii(TrimText(item.Code), code)) return item;
  return std::nullopt;
}

std::vector<TItem> TBaseCheckoutScreenController::FindItemListByCode(const std::string& ACode) const {
  const std::string code = TrimText(ACode);
  std::vector<TItem> units;
  for (const auto& [key, item] : FState.ItemsByCode())
    if (SameTextAscii(TrimText(item.Code), code)) units.push_back(item);
  SortUnits(units);
  return units;
}

// Two lookups: the barcode leads to a code and unit, and these form the key of the item. A barcode
// whose item is not loaded counts as not found.
std::optional<TItem> TBaseCheckoutScreenController::FindItemByBarcode(const std::string& ABarcode) const {
  const auto barcode = FState.ItemsByBarcode().find(UpperAsciiText(TrimText(ABarcode)));
  if (barcode == FState.ItemsByBarcode().end()) return std::nullopt;
  const auto item = FState.ItemsByCode().find(MakeItemUomKey(barcode->second.ItemCode, barcode->second.UOM));
  if (item == FState.ItemsByCode().end()) return std::nullopt;
  return item->second;
}

// Unlike FindItemListByCode this compares the code exactly, so callers pass it as stored in the
// item, not as typed.
std::vector<TItem> TBaseCheckoutScreenController::GetUOMList(const std::string& AItemCode) const {
  std::vector<TItem> units;
  for (const auto& [key, item] : FState.ItemsByCode())
    if (item.Code == AItemCode) units.push_back(item);
  SortUnits(units);
  return units;
}

// A single unit is taken without asking. Otherwise the service decides, and on false both outputs
// stay cleared, so callers must not use them.
bool TBaseCheckoutScreenController::ChooseUOM(const std::string& ACode, const std::string& ADefaultUom, Currency APrice,
                                              std::string& AUom, Currency& ANewPrice) {
  AUom.clear();
  ANewPrice = Currency();
  const std::vector<TItem> units = GetUOMList(ACode);
  if (units.size() == 1) {
    AUom = units[0].UOM;
    ANewPrice = units[0].RefPrice;
    return true;
  }
  if (!FServices.ChangePriceUom) return false;
  const TPriceUomChoice choice = FServices.ChangePriceUom(units, ADefaultUom, APrice, TPriceUomMode::SelectUnitOnly);
  if (!choice.Ok) return false;
  AUom = choice.Uom;
  ANewPrice = choice.Price;
  return true;
}

void TBaseCheckoutScreenController::HandleItemNotFound(const std::string& AText) {
  if (TAppSession::ItemNotExist == TItemNotExist::Ignore) {
    PosMessageDlg("Item not found: " + AText, mtWarning, mbOK);
    ClearSearchBox();
    return;
  }
  // Here the typed text stays in the box, whereas the other ways out of this method clear it.
  if (TAppSession::DefaultCustomItem.empty()) {
    PosMessageDlg("Default custom item code is not configured. Please set it in account before adding a custom item.",
                  mtWarning, mbOK);
    return;
  }
  if (PosMessageDlg("Item not found: " + AText + "\nAdd this item using a custom code?", mtConfirmation, mbYes | mbNo) == mrYes)
    AppendCustomItemLine(AText);
  ClearSearchBox();
}

// Name and price come from the cashier's entry; tax, unit and remark come from the base unit of
// the configured custom item. Nothing is appended to the cart before the entry has been confirmed.
void TBaseCheckoutScreenController::AppendCustomItemLine(const std::string& AText) {
  TItem custom;
  for (const auto& [key, item] : FState.ItemsByCode())
    if (item.Code == TAppSession::DefaultCustomItem && item.IsBase) {
      custom = item;
      break;
    }
  if (!FServices.CustomItem) return;
  const std::optional<TCustomItemChoice> choice = FServices.CustomItem(AText, custom.RefPrice);
  if (!choice) return;
  TMemDataSet& cart = Cart();
  const bool exempt = IsExemptTaxType(custom.TaxType);
  cart.Append();
  cart.FieldByName("CODE").SetAsString(TAppSession::DefaultCustomItem);
  cart.FieldByName("DESCRIPTION").SetAsString(choice->Name);
  cart.FieldByName("DESCRIPTION2").SetAsString(custom.Desc2);
  cart.FieldByName("REMARK1").SetAsString(custom.Remark1);
  cart.FieldByName("UOM").SetAsString(custom.UOM);
  cart.FieldByName("TAXID").SetAsString(custom.TaxId);
  cart.FieldByName("TAX_INCLUSIVE").SetAsBoolean(custom.TaxInclusive);
  cart.FieldByName("GROUP").SetAsString("");
  cart.FieldByName("BATCH_NO").SetAsString("");
  cart.FieldByName("DISCOUNT").SetAsString("");
  cart.FieldByName("IS_EXCLUSIVE_GROUP").SetAsBoolean(false);
  cart.FieldByName("IS_WEIGHT_BARCODE").SetAsBoolean(false);
  cart.FieldByName("IS_TEMPLATE").SetAsBoolean(false);
  cart.FieldByName("QTY").SetAsCurrency(Currency(1));
  cart.FieldByName("REF_PRICE").SetAsCurrency(RoundHalfAway(choice->Price, 2));
  cart.FieldByName("IS_CUSTOM_PRICE").SetAsBoolean(true);
  cart.FieldByName("IS_TAX_EXEMPTION").SetAsBoolean(exempt);
  cart.FieldByName("TAXEXEMPTIONREASON").SetAsString(exempt ? custom.TaxDesc : "");
  // The rate goes into one of two fields, never both. An exempt line has it in EXEMPTED_TAX, which
  // the cart grid shows with a sign in front in its TAX column.
  cart.FieldByName(exempt ? "EXEMPTED_TAX" : "TAX").SetAsString(custom.TaxRate);
  cart.Post();
  // Like every line, the custom line counts in its key's total; custom prices are never re-priced.
  AddQtyByItemKey(RowKey(), Currency(1));
  if (custom.HasSerial) ChooseSerialNumber();
  // Recalculation comes last, so the totals include the posted line.
  RecalculateCart();
}
