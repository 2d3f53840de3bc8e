#pragma once

#include "CheckoutServices.h"

// The checkout's link to the shell's customer display on the second monitor. The display finds the
// cart's columns by field name, so it is lent a model of the cart whose headers are the field names
// whatever captions the checkout grid gives the fields.

// The display window exists and is visible.
bool CheckoutCustomerDisplayVisible();
// Lends the checkout state's cart to the display (true) or takes it back (false).
void LendCartToCustomerDisplay(bool ALend);
// The display's six total labels take the checkout's texts.
void ShowCustomerDisplayTotals(const TCheckoutTotalsTexts& ATexts);
