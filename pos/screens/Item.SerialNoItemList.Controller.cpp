/*
 * Turns candidate items into cards and checks the cashier's choice against the keys in use. The
 * key is built from the code as given, while the card's code and name are trimmed.
 */
#include "Item.SerialNoItemList.Controller.h"

#include "CardFilter.h"

#include <GeneralHelpers.h>

#include <AsciiText.h>

#include <PosDialogs.h>

#include <algorithm>

TSerialNoItemListController::TSerialNoItemListController(const std::vector<TItem>& AItems,
                                                         std::vector<std::string> AUsedKeys)
    : FUsedKeys(std::move(AUsedKeys)) {
  for (const TItem& item : AItems)
    FCards.push_back({MakeItemUomKey(item.Code, item.UOM), TrimText(item.Code), TrimText(item.Name), item.UOM});
}

bool TSerialNoItemListController::Visible(int ACard, const std::string& ASearch) const {
  const TCard& card = FCards[std::size_t(ACard)];
  return CardMatches({card.Code, card.Name}, ASearch);
}

bool TSerialNoItemListController::Choose(int ACard) {
  // Stored before the test, so SelectedKey names a refused card too; it counts as the choice only
  // after true.
  FSelected = FCards[std::size_t(ACard)].Key;
  if (std::any_of(FUsedKeys.begin(), FUsedKeys.end(), [&](const std::string& k) { return SameTextAscii(k, FSelected); })) {
    PosMessageDlg("This serial number is already used by the same item in the cart. Please choose another item.",
                  mtWarning, mbOK);
    return false;
  }
  return true;
}
