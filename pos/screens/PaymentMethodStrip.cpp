/*
 * Turns the payment methods into four plain button records that a window can draw without knowing
 * the rules. The first three slots are filled from the list in its order, and the last is always
 * the entry for more payments.
 */
#include "PaymentMethodStrip.h"

#include <algorithm>

const std::vector<const char*>& PaymentStripIconNames() {
  // PaymentIconIndex returns positions in this list, so reordering it means changing the numbers
  // there too.
  static const std::vector<const char*> names = {"MORE_WHITE", "CASH", "EWALLET", "CREDIT_CARD", "BANK"};
  return names;
}

int PaymentIconIndex(std::int32_t APMType) {
  switch (APMType) {
    case 0: return 1;
    case 1: return 3;
    case 2:
    case 3: return 2;
    default: return 0;
  }
}

std::vector<TPaymentStripButton> BuildPaymentStrip(const std::vector<TPayment>& AMethods) {
  std::vector<TPaymentStripButton> buttons(4);
  // With two methods only slots 0 and 1 are filled; slot 2 keeps its defaults, inactive and
  // without an image.
  const std::size_t shown = std::min<std::size_t>(AMethods.size(), 3);
  for (std::size_t i = 0; i < shown; ++i) {
    const TPayment& method = AMethods[i];
    TPaymentStripButton& button = buttons[i];
    button.Caption = method.Name;
    if (method.ShortcutActive && !method.ShortcutKey.empty()) button.Caption += "\r\n[" + method.ShortcutKey + "]";
    button.ImageIndex = PaymentIconIndex(method.PMType);
    button.Hint = method.Code;
    button.Active = true;
  }
  TPaymentStripButton& more = buttons[3];
  more.Caption = "More Payment";
  more.ImageIndex = 0;
  more.Hint = "MORE";
  more.Active = true;
  more.IsMore = true;
  return buttons;
}
