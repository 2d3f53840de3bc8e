#pragma once

#include <POSModels.h>
#include <ShortCut.h>

#include <string>
#include <vector>

// The checkout's named actions and the button definitions a layout shows, without widgets. The
// controller registers its actions here (TBaseCheckoutScreenController::RegPOSBtnAction); the layout
// window fills the definitions (LoadPosButtons, or all shown configured rows through
// SetPosButtons), turns the entries of BuildActionButtons into its own actions and buttons, and hands
// a pressed button's Tag back to ExecuteButtonAction.
namespace CheckoutAction {
inline constexpr char HoldBillList[] = "HOLD BILL LIST";
inline constexpr char SearchBill[] = "SEARCH BILL";
inline constexpr char PrintLastReceipt[] = "PRINT LAST RECEIPT";
inline constexpr char PriceChecker[] = "PRICE CHECKER";
inline constexpr char OpenDrawer[] = "OPEN DRAWER";
inline constexpr char CashInOut[] = "CASH IN/OUT";
inline constexpr char LockCounter[] = "LOCK COUNTER";
inline constexpr char PlusQuantity[] = "PLUS QUANTITY";
inline constexpr char MinusQuantity[] = "MINUS QUANTITY";
inline constexpr char ChangeQuantity[] = "CHANGE QUANTITY";
inline constexpr char FixedPercentDiscount[] = "FIXED PERCENT DISCOUNT";
inline constexpr char ApplyItemDiscount[] = "APPLY ITEM DISCOUNT";
inline constexpr char ChangeItemPriceUom[] = "CHANGE ITEM PRICE/UOM";
inline constexpr char ChooseBatchNumber[] = "CHOOSE BATCH NUMBER";
inline constexpr char ChooseSerialNumber[] = "CHOOSE SERIAL NUMBER";
inline constexpr char SelectItemTemplate[] = "SELECT ITEM TEMPLATE";
inline constexpr char ClearBill[] = "CLEAR BILL";
inline constexpr char HoldBill[] = "HOLD BILL";
// Registered by the layouts that page their buttons.
inline constexpr char More[] = "MORE";
inline constexpr char Previous[] = "PREVIOUS";
}  // namespace CheckoutAction

// The icon of an action: the image name and its index in the window's action icon list.
struct TCheckoutActionIcon {
  const char* ActionName;
  const char* ImageName;
};

// The 20 action icons in image-list order (index 0 to 19): the 18 actions, then MORE and PREVIOUS.
const std::vector<TCheckoutActionIcon>& CheckoutActionIcons();
// The icon index of a system action name, compared exactly (letter case and blanks count); -1 for
// a name without an icon.
int CheckoutActionIconIndex(const std::string& ASysActionName);

// One shown definition of a group, as the window makes it into an action and a button.
struct TCheckoutActionEntry {
  int Tag = 0;              // the definition's index: hand it back to ExecuteButtonAction
  std::string Caption;      // ButtonCaption of the definition ("\r\n" before the shortcut)
  std::string ShortcutKey;  // the configured text; empty for none
  TShortCut Shortcut;       // the shared parser's reading of ShortcutKey; empty when none or unreadable
  std::string IconName;     // image name of the action's icon; empty for none
  int IconIndex = -1;       // its index among CheckoutActionIcons(); -1 for none
};

class TCheckoutActions {
public:
  // --- The registry of named actions, in registration order; duplicates are kept ---
  void AddButtonAction(const std::string& AName, TPosAction AAction);
  // The action of the first entry whose name equals AName ignoring letter case.
  bool FindButtonAction(const std::string& AName, TPosAction& AAction) const;
  void ClearRegistry() { FActions.clear(); }
  const std::vector<TPosButtonAction>& Registry() const { return FActions; }

  // --- The definitions of the current screen ---
  // Appends ADefaultSet in order; each entry then takes the shortcut key (also an empty one) of the
  // configured row with the same system action name, upper-cased, the last such row winning.
  // Nothing else of a configured row is taken. AConfigured are the shown rows by SEQ.
  void LoadPosButtons(const std::vector<TPosButton>& ADefaultSet, const std::vector<TPosButton>& AConfigured);
  // The layouts that show the configured rows as they are.
  void SetPosButtons(std::vector<TPosButton> AButtons) { FButtons = std::move(AButtons); }
  const std::vector<TPosButton>& PosButtons() const { return FButtons; }

  // The shown definitions whose type equals AButtonType exactly ("TC" or "AB"), in list order.
  std::vector<TCheckoutActionEntry> BuildActionButtons(const std::string& AButtonType) const;
  // Runs the action of the definition at ATag: its system action name trimmed, ignoring case. An
  // unknown tag or name does nothing.
  void ExecuteButtonAction(int ATag) const;
  // Empties the registry and the definitions; the registry must be filled again before a rebuild.
  void ClearActionButtons();

  // The caption rule: ActionName ("+" of PLUS QUANTITY and "-" of MINUS QUANTITY give none), "&"
  // doubled, cut to 20 characters, then a line break and "[shortcut]".
  static std::string ButtonCaption(const std::string& AActionName, const std::string& ASysActionName,
                                   const std::string& AShortcutKey);
  // AText longer than AMaxLength characters: its first AMaxLength - 3 characters and "...".
  static std::string TruncateText(const std::string& AText, int AMaxLength);

private:
  std::vector<TPosButtonAction> FActions;
  std::vector<TPosButton> FButtons;
};
