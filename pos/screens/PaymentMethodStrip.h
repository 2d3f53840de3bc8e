#pragma once

#include <POSModels.h>

#include <cstdint>
#include <string>
#include <vector>

// The payment-method strip of a checkout layout, without widgets: four buttons, the first three for
// the first three payment methods (in the checkout state's order) and the fourth, "More Payment",
// for the payment screen of several tenders. The window makes a button of each entry, puts entry j
// in cell (row j / columns, column j % columns), and on a press calls
// TBaseCheckoutScreenController::PaymentMethodClick with the entry's Hint, or ProceedToPayment for
// the fourth.

// The payment icons in image-list order: "MORE_WHITE", "CASH", "EWALLET", "CREDIT_CARD", "BANK".
const std::vector<const char*>& PaymentStripIconNames();

struct TPaymentStripButton {
  std::string Caption;   // the method's name, "\r\n[shortcut]" while its shortcut is active
  int ImageIndex = -1;   // index among PaymentStripIconNames(); -1: no image
  std::string Hint;      // the method's code; "MORE" for the fourth button
  bool Active = false;   // false: a blank button beyond the listed methods, a press does nothing
  bool IsMore = false;   // the fourth button
};

// Always four entries.
std::vector<TPaymentStripButton> BuildPaymentStrip(const std::vector<TPayment>& AMethods);
// The icon of a payment kind: 0 cash, 1 credit card, 2 and 3 e-wallet, any other the "more" icon.
int PaymentIconIndex(std::int32_t APMType);
