#pragma once

#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Money and quantities: a signed 64-bit fixed-point number with four decimals (raw units of
// 1/10000). Sums and differences are exact and throw ECurrencyOverflow when they leave the range;
// products and quotients go through 128-bit intermediates and are rounded to four decimals,
// halves to even.
//
// Text is always read and written with "." as the decimal point, whatever the locale.
class ECurrencyOverflow : public std::overflow_error {
public:
  using std::overflow_error::overflow_error;
};

// Raised when a text is not a number. The message names the text.
class EConvertError : public std::invalid_argument {
public:
  using std::invalid_argument::invalid_argument;
};

class Currency {
public:
  static constexpr std::int64_t Scale = 10000;

  constexpr Currency() = default;
  // Whole units: Currency(5) is 5.0000.
  constexpr Currency(int units) : FRaw(std::int64_t(units) * Scale) {}

  static constexpr Currency FromRaw(std::int64_t raw) { Currency c; c.FRaw = raw; return c; }
  static Currency FromInt64(std::int64_t units);
  // A binary double to four decimals: x * 10000 rounded to the nearest whole number, halves to even.
  static Currency FromDouble(double value);
  // Reads "-1234.5", " 12 ", "1e3", "+.5". More than four decimals round halves to even.
  // Throws EConvertError for anything else (also an empty text).
  static Currency Parse(std::string_view text);
  // As Parse, but false (and value untouched) instead of an exception.
  static bool TryParse(std::string_view text, Currency& value);

  constexpr std::int64_t Raw() const { return FRaw; }
  double ToDouble() const { return double(FRaw) / double(Scale); }
  // Whole part, truncated toward zero.
  constexpr std::int64_t Trunc() const { return FRaw / Scale; }
  constexpr bool IsZero() const { return FRaw == 0; }

  // Plain text with "." and exactly `decimals` decimals (0..4), rounded halves away from zero;
  // no grouping. ToString() keeps only the decimals needed ("12.5", "3", "-0.0001").
  std::string ToString() const;
  std::string ToString(int decimals) const;

  Currency operator-() const;
  Currency& operator+=(Currency other);
  Currency& operator-=(Currency other);
  friend Currency operator+(Currency a, Currency b) { return a += b; }
  friend Currency operator-(Currency a, Currency b) { return a -= b; }
  friend Currency operator*(Currency a, Currency b);
  // Throws std::domain_error on division by zero.
  friend Currency operator/(Currency a, Currency b);
  Currency& operator*=(Currency other) { return *this = *this * other; }
  Currency& operator/=(Currency other) { return *this = *this / other; }

  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
  std::int64_t FRaw = 0;
};

Currency Abs(Currency value);

// The program's three money roundings.
// To four decimals: identical to Currency::FromDouble.
inline Currency RoundTo4Decimals(double value) { return Currency::FromDouble(value); }
// Rounding to cents as the program has always done it: on the binary double, value / 0.01, plus
// one half away from zero, truncated, times 0.01. Halves go away from zero except where the binary
// quotient falls just below the half: 1.005 -> 1.00, 1.015 -> 1.01, 0.015 -> 0.02, -1.235 -> -1.24.
Currency RoundToCents(Currency value);
// Rounding to cents, halves to even, also on the binary double quotient.
Currency RoundToCentsHalfEven(Currency value);

std::ostream& operator<<(std::ostream& out, Currency value);
