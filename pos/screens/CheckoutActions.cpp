/*
 * Keeps two lists for a checkout screen: named actions that can be run, and button definitions
 * that say what is shown. BuildActionButtons turns the shown definitions of one group into entries
 * whose Tag is an index into the definitions, and ExecuteButtonAction takes that Tag back and
 * looks the action up by name at the press. A button can therefore be defined before its action is
 * registered. Tags hold only as long as the definitions stay unchanged.
 */
#include "CheckoutActions.h"

#include <AsciiText.h>

#include <map>

// The position in this list is the icon index handed out to the windows, so inserting or moving a
// row shifts the index of those after it.
const std::vector<TCheckoutActionIcon>& CheckoutActionIcons() {
  static const std::vector<TCheckoutActionIcon> icons = {
      {CheckoutAction::HoldBillList, "HOLD_BILL_LIST"},
      {CheckoutAction::SearchBill, "SEARCH_BILL"},
      {CheckoutAction::PrintLastReceipt, "PRINT_LAST_RECEIPT"},
      {CheckoutAction::PriceChecker, "PRICE_CHECKER_CHECKOUT"},
      {CheckoutAction::OpenDrawer, "OPEN_DRAWER"},
      {CheckoutAction::CashInOut, "CASH_IN_OUT"},
      {CheckoutAction::LockCounter, "LOCK_COUNTER"},
      {CheckoutAction::PlusQuantity, "PLUS_QUANTITY"},
      {CheckoutAction::MinusQuantity, "MINUS_QUANTITY"},
      {CheckoutAction::ChangeQuantity, "CHANGE_QUANTITY"},
      {CheckoutAction::FixedPercentDiscount, "FIXED_PERCENT_DISCOUNT"},
      {CheckoutAction::ApplyItemDiscount, "APPLY_ITEM_DISCOUNT"},
      {CheckoutAction::ChangeItemPriceUom, "CHANGE_PRICE"},
      {CheckoutAction::ChooseBatchNumber, "BATCH_NUMBER"},
      {CheckoutAction::ChooseSerialNumber, "SERIAL_NUMBER_ORANGE"},
      {CheckoutAction::SelectItemTemplate, "ITEM_TEMPLATE"},
      {CheckoutAction::ClearBill, "CLEAR_BILL"},
      {CheckoutAction::HoldBill, "HOLD_BILL"},
      {CheckoutAction::More, "MORE"},
      {CheckoutAction::Previous, "PREVIOUS"},
  };
  return icons;
}

int CheckoutActionIconIndex(const std::string& ASysActionName) {
  const std::vector<TCheckoutActionIcon>& icons = CheckoutActionIcons();
  for (std::size_t i = 0; i < icons.size(); ++i)
    if (ASysActionName == icons[i].ActionName) return int(i);
  return -1;
}

void TCheckoutActions::AddButtonAction(const std::string& AName, TPosAction AAction) {
  FActions.push_back({AName, std::move(AAction)});
}

// Where a name was registered twice, the earlier action is the one returned. On a miss AAction is
// emptied, so a caller cannot go on with the one it passed in.
bool TCheckoutActions::FindButtonAction(const std::string& AName, TPosAction& AAction) const {
  for (const TPosButtonAction& entry : FActions)
    if (SameTextAscii(entry.ActionName, AName)) {
      AAction = entry.Action;
      return true;
    }
  AAction = nullptr;
  return false;
}

void TCheckoutActions::LoadPosButtons(const std::vector<TPosButton>& ADefaultSet,
                                      const std::vector<TPosButton>& AConfigured) {
  // Appends without clearing, so a second call without ClearActionButtons in between doubles the
  // buttons. The shortcut loop below then goes over the earlier definitions too.
  FButtons.insert(FButtons.end(), ADefaultSet.begin(), ADefaultSet.end());
  std::map<std::string, std::string> shortcuts;
  // Assignment lets a later row replace an earlier one: HOLD BILL with F5 and then with F6 ends as
  // F6.
  for (const TPosButton& row : AConfigured) shortcuts[UpperAsciiText(row.SysActionName)] = row.ShortcutKey;
  for (TPosButton& button : FButtons) {
    const auto found = shortcuts.find(UpperAsciiText(button.SysActionName));
    if (found != shortcuts.end()) button.ShortcutKey = found->second;
  }
}

std::vector<TCheckoutActionEntry> TCheckoutActions::BuildActionButtons(const std::string& AButtonType) const {
  std::vector<TCheckoutActionEntry> entries;
  for (std::size_t i = 0; i < FButtons.size(); ++i) {
    const TPosButton& button = FButtons[i];
    if (button.ButtonType != AButtonType || !button.IsShown) continue;
    TCheckoutActionEntry& entry = entries.emplace_back();
    // The index in the whole list, not among the entries returned. With definitions of type AB, TC
    // and AB, all shown, the AB group gets the tags 0 and 2.
    entry.Tag = int(i);
    entry.Caption = ButtonCaption(button.ActionName, button.SysActionName, button.ShortcutKey);
    entry.ShortcutKey = button.ShortcutKey;
    entry.Shortcut = TextToShortCut(button.ShortcutKey);
    entry.IconIndex = CheckoutActionIconIndex(button.SysActionName);
    if (entry.IconIndex >= 0) entry.IconName = CheckoutActionIcons()[std::size_t(entry.IconIndex)].ImageName;
  }
  return entries;
}

void TCheckoutActions::ExecuteButtonAction(int ATag) const {
  // Turns away a tag left over from a longer list; one that is still in range runs whatever
  // definition now stands there.
  if (ATag < 0 || std::size_t(ATag) >= FButtons.size()) return;
  // A copy: the action may rebuild the definitions.
  const TPosButton button = FButtons[std::size_t(ATag)];
  InvokePosButtonAction(FActions, button);
}

void TCheckoutActions::ClearActionButtons() {
  FActions.clear();
  FButtons.clear();
}

std::string TCheckoutActions::ButtonCaption(const std::string& AActionName, const std::string& ASysActionName,
                                            const std::string& AShortcutKey) {
  std::string text = AActionName;
  if ((ASysActionName == CheckoutAction::PlusQuantity && text == "+") ||
      (ASysActionName == CheckoutAction::MinusQuantity && text == "-"))
    text.clear();
  if (!text.empty()) {
    // Button text shows a doubled ampersand as one, where a single one would mark a mnemonic. Both
    // count towards the 20 characters: "Cash & Carry" with F4 becomes "Cash && Carry", a line
    // break and "[F4]".
    std::string doubled;
    for (char c : text) {
      doubled += c;
      if (c == '&') doubled += '&';
    }
    text = TruncateText(doubled, 20);
  }
  std::string caption = text;
  // Only a caption with a name gets the line break, so a plus button with F9 reads just "[F9]".
  if (!text.empty()) caption += "\r\n";
  if (!AShortcutKey.empty()) caption += "[" + AShortcutKey + "]";
  return caption;
}

namespace {

// Byte offsets of the UTF-8 characters of a text, and its length as the last entry.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

}  // namespace

// Counts characters rather than bytes, so a cut never splits a UTF-8 sequence. With a limit of 20,
// a text of 23 characters keeps 17 and the dots. With a limit of 3 or less, a longer text becomes
// the dots alone.
std::string TCheckoutActions::TruncateText(const std::string& AText, int AMaxLength) {
  const std::vector<std::size_t> starts = CharacterStarts(AText);
  const int length = int(starts.size()) - 1;
  if (length <= AMaxLength) return AText;
  const int keep = AMaxLength > 3 ? AMaxLength - 3 : 0;
  return AText.substr(0, starts[std::size_t(keep)]) + "...";
}
