#pragma once

#include <Currency.h>

#include <string>
#include <string_view>
#include <vector>

// The text forms behind discounts and tax rates: "10%+5", "5&2%", "6%".
//
// A discount text is a list of parts joined by "&" ("+" counts as "&") or by runs of blanks and
// control characters. A part is a percentage ("12.5%") or an amount ("2.50", "-5"). Numbers are read
// with "." as the decimal point whatever the locale.

// The parts of a discount or rate text, untrimmed. An empty or blank text has no parts; a leading or
// trailing "&" or two in a row give an empty part; a part that starts with a double quote runs to the
// closing quote ("" inside stands for one quote) and is taken without the quotes.
std::vector<std::string> SplitDiscountText(std::string_view text);

// Drops one trailing "%" of a part and the blanks before it; true when there was one.
bool StripPercentSign(std::string& part);

// True when the text is blank or every part is a number, optionally followed by one "%".
bool IsValidDiscountText(std::string_view text);

// Applies each part in order: "n%" makes the value value × (100 − n) ÷ 100, an amount is subtracted.
// Every step is kept at four decimals (halves to even) with 128-bit intermediates; the result is not
// rounded to cents. Throws EConvertError for a part that is not a number, ECurrencyOverflow when the
// result leaves the money range.
Currency ApplyDiscountText(Currency value, std::string_view text);

// value × factor ÷ 100: the product kept at four decimals, then the quotient, halves to even,
// without an intermediate overflow. Throws ECurrencyOverflow when the result is out of range.
Currency PercentOf(Currency value, Currency factor);
