/*
 * Answers a price check from the checkout state held in memory and keeps the result as texts for
 * the window. A lookup tries the text as a barcode first and as an item code only if that fails,
 * then fills one card per unit found. The lookups come in as functions, so the controller itself
 * does not touch the checkout state.
 */
#include "Sys.PriceChecker.Controller.h"

#include <CheckoutState.h>
#include <GeneralHelpers.h>

#include <AsciiText.h>

TPriceCheckerLookups CheckoutStateLookups() {
  TPriceCheckerLookups lookups;
  lookups.FindItemByBarcode = [](const std::string& text) -> std::optional<TItem> {
    const TCheckoutState& state = TCheckoutState::Instance();
    const auto barcode = state.ItemsByBarcode().find(UpperAsciiText(TrimText(text)));
    if (barcode == state.ItemsByBarcode().end()) return std::nullopt;
    const auto item = state.ItemsByCode().find(MakeItemUomKey(barcode->second.ItemCode, barcode->second.UOM));
    if (item == state.ItemsByCode().end()) return std::nullopt;
    return item->second;
  };
  lookups.FindItemByCode = [](const std::string& text) -> std::optional<TItem> {
    const std::string code = TrimText(text);
    // The map is keyed by code and unit together, so a code alone cannot be looked up directly and
    // the entries are scanned.
    for (const auto& [key, item] : TCheckoutState::Instance().ItemsByCode())
      if (item.IsBase && SameTextAscii(TrimText(item.Code), code)) return item;
    return std::nullopt;
  };
  lookups.GetUOMList = [](const std::string& code) {
    std::vector<TItem> units;
    for (const auto& [key, item] : TCheckoutState::Instance().ItemsByCode())
      if (item.Code == code) units.push_back(item);
    return units;
  };
  return lookups;
}

TPriceCheckerController::TUnitCard TPriceCheckerController::Card(const TItem& AUnit) {
  return {AUnit.UOM, "Rate: " + AUnit.Rate.ToString(), "RM " + AUnit.RefPrice.ToString()};
}

void TPriceCheckerController::Lookup(const std::string& AText) {
  FCards.clear();
  const std::string text = TrimText(AText);
  if (const std::optional<TItem> unit = FLookups.FindItemByBarcode(text)) {
    FCode = unit->Code;
    FName = unit->Name;
    FCards.push_back(Card(*unit));
  } else if (const std::optional<TItem> item = FLookups.FindItemByCode(text)) {
    FCode = item->Code;
    FName = item->Name;
    // Passes the stored code, not the typed text, because the checkout's GetUOMList compares
    // exactly: typed "ab1" finds "AB1", whose units are listed under "AB1".
    for (const TItem& u : FLookups.GetUOMList(item->Code)) FCards.push_back(Card(u));
  } else {
    FCode = "Item not found";
    FName = "-";
  }
}
