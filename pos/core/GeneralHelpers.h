#pragma once

#include "Currency.h"

#include <cstdint>
#include <string>
#include <string_view>

// Small shared helpers of text, keys and money.

// The text without leading and trailing blanks and control characters (bytes up to ' ').
std::string TrimText(std::string_view text);

// Key of the item dictionaries: trimmed item code, "|", trimmed unit, upper-cased ("A100|PCS").
std::string MakeItemUomKey(std::string_view itemCode, std::string_view uom);

// Decimals of a display mask: in the part before the first ";", the "0" and "#" right after the
// first "." are counted, at most 4 ("#,##0.00" gives 2; no "." gives 0).
int GetMaskDecimals(std::string_view mask);

// The amount rounded to the nearest multiple of the cash unit ("0.05"), halves to even on the
// binary quotient: 10.025 gives 10.00, 10.075 gives 10.10. A unit of exactly "0.01" leaves the
// amount as it is (four decimals included), and so does a unit of 0. Throws EConvertError when the
// unit is not a number.
Currency RoundToCashUnit(Currency amount, std::string_view unit);

// Remainder with the sign of a: a - b * trunc(a / b), exact on the four decimals (-1.23 and 0.05
// give -0.03; 1.20 and 0.05 give 0). Throws std::domain_error when b is 0.
Currency CurrencyMod(Currency a, Currency b);

// The largest whole number not above x (-2.3 gives -3). Throws std::out_of_range for a value
// outside the 64-bit range or not a number.
std::int64_t FloorToInt(double x);

// True for exactly 36 characters with "-" at positions 9, 14, 19 and 24 (from 1) and hexadecimal
// digits elsewhere; braces are not accepted.
bool IsGUIDText(std::string_view text);
