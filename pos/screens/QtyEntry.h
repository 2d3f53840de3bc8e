#pragma once

#include <Currency.h>

#include <optional>
#include <string>

// The rules of typing a quantity on the checkout's keypads and into the cart grid's quantity cell.
// The decimal separator is "." whatever the locale; ADecimals is the session's number of quantity
// decimals. Plain C++.

inline constexpr char QtySeparator = '.';

// The text after AKey replaces the selection [ASelStart, ASelEnd) of AText, or nothing when the key
// is refused: a character other than a digit or the separator, a second separator, or more
// decimals after the separator than ADecimals.
std::optional<std::string> TypeQtyKey(const std::string& AText, int ASelStart, int ASelEnd, char AKey, int ADecimals);

// Checks a quantity typed into the grid's cell. Empty answer: AQty holds the quantity. Otherwise
// the message to show: "Quantity can contain only digits.", "Quantity can contain only one decimal
// separator.", "Quantity supports a maximum of N decimal places.", "Invalid quantity." or
// "Quantity cannot be negative.".
std::string ValidateTypedQty(const std::string& AText, int ADecimals, Currency& AQty);

// The number pad's box on Enter: the quantity, or nothing for a text that is no number (the
// separator alone, for one).
std::optional<Currency> ParseQtyBox(const std::string& AText);
