/*
 * Independent helpers without shared state for trimming and keys, display masks, money rounding
 * and remainders, and GUID checks.
 */
#include "GeneralHelpers.h"

#include <AsciiText.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

std::string TrimText(std::string_view text) {
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and would be
  // trimmed as blanks.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string MakeItemUomKey(std::string_view itemCode, std::string_view uom) {
  return UpperAsciiText(TrimText(itemCode) + "|" + TrimText(uom));
}

int GetMaskDecimals(std::string_view mask) {
  mask = mask.substr(0, mask.find(';'));
  const size_t point = mask.find('.');
  if (point == std::string_view::npos) return 0;
  int count = 0;
  for (size_t i = point + 1; i < mask.size() && (mask[i] == '0' || mask[i] == '#'); ++i) ++count;
  return std::min(count, 4);
}

Currency RoundToCashUnit(Currency amount, std::string_view unit) {
  if (unit == "0.01") return amount;
  const Currency u = Currency::Parse(unit);
  if (u.IsZero()) return amount;
  // Both raw values carry the same scale, so it cancels: 10.075 by 0.05 is 100750 / 500 = 201.5,
  // which rounds to the even 202 and gives 10.10.
  const double quotient = double(amount.Raw()) / double(u.Raw());
  return RoundTo4Decimals(std::nearbyint(quotient) * u.ToDouble());
}

// A raw divisor of -1 is answered directly: the remainder is zero anyway, and the smallest 64-bit
// value % -1 would overflow.
Currency CurrencyMod(Currency a, Currency b) {
  if (b.IsZero()) throw std::domain_error("Remainder of an amount by zero");
  // The whole quotient is taken on the exact four-decimal integers: on binary doubles 1.20 / 0.05
  // comes out as 23.999..., which would leave a "remainder" of 0.05.
  return b.Raw() == -1 ? Currency{} : Currency::FromRaw(a.Raw() % b.Raw());
}

std::int64_t FloorToInt(double x) {
  // The range test below is written negated so that NaN, for which both comparisons are false,
  // also throws.
  const double f = std::floor(x);
  // 2^63 is exactly representable; every double below it converts without overflow.
  if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
    throw std::out_of_range("The number is outside the range of whole numbers");
  return static_cast<std::int64_t>(f);
}

bool IsGUIDText(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // These positions separate groups of 8, 4, 4, 4 and 12 digits.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}
