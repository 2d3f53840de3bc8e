#pragma once

#include <string>

// The price boxes of the checkout dialogs read what the cashier types with the payment setting's
// implied decimals: with 2, the digits are cents (typing 5, 0, 0 shows 0.05, 0.50, 5.00); with 0,
// the text keeps its digits and its first "." ("12.3.4" gives "12.34").
//
// The box's new text after an edit: only the digits are kept (and, with no implied decimals, the
// first "."); an empty result or a lone "." reads as "0". False when the digits are too many for a
// money amount: the box then keeps its text from before the edit.
bool ImplicitDecimalText(const std::string& AEdited, int AImpliedDecimals, std::string& AShown);
