#pragma once

#include "Currency.h"

#include <optional>
#include <string>
#include <string_view>

class TField;

// Money as text. Amounts are shown with "," between thousands and "." before the two decimals,
// whatever the locale, rounded halves away from zero ("#,##0.00").

// Without a symbol: "1,234.50", "-2.00". With a symbol the sign always shows, then the symbol, a
// blank and the absolute amount: "+RM 1,234.50", "-RM 2.00", "+RM 0.00".
std::string FormatCurrencyValue(Currency value, std::string_view symbol = {});

// Display text of a money field: FormatCurrencyValue of its value; a null field (no value) shows
// "RM 0.00" with a symbol (no sign) and "0.00" without one.
void FormatFieldCurrency(const std::optional<Currency>& value, std::string& text, std::string_view symbol = {});
// The same for a dataset field (its display text event).
void FormatFieldCurrency(const TField& field, std::string& text, std::string_view symbol = {});

// Removes every "," and reads the rest as an amount ("1,234.50" is 1234.50). Throws EConvertError
// for text that is not a number (an empty text too).
Currency ParseCurrency(std::string_view text);
// As ParseCurrency, but text that is not a number gives 0.
Currency ParseCurrencyDef(std::string_view text);

// Display mask with n decimals: "0" for n <= 0, else "0." and n zeros ("0.00" for 2).
std::string BuildDecimalMask(int decimals);
