/*
 * Does fixed-point arithmetic on raw 64-bit counts of 1/10000. Parsing, products and quotients
 * work in 128 bits, round through one half-even division and are range-checked before they are
 * narrowed. Text output and the conversions from double round by their own rules, so the same
 * value can round differently depending on the path taken.
 */
#include "Currency.h"

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>

namespace {

using Int128 = __int128;

constexpr Int128 MaxRaw = std::numeric_limits<std::int64_t>::max();
constexpr Int128 MinRaw = std::numeric_limits<std::int64_t>::min();

std::int64_t CheckedRaw(Int128 raw) {
  if (raw > MaxRaw || raw < MinRaw) throw ECurrencyOverflow("Currency value out of range");
  return std::int64_t(raw);
}

// n / d rounded to the nearest whole number, halves to even. d > 0.
Int128 DivideHalfEven(Int128 n, Int128 d) {
  // Division truncates toward zero, so the remainder decides whether to step one further out. For
  // -7 / 2, q is -3 with remainder 1, a tie on an odd q, giving -4; for -5 / 2, q is -2, already
  // even, and stays.
  Int128 q = n / d;
  Int128 r = n % d;
  if (r < 0) r = -r;
  const Int128 twice = 2 * r;
  if (twice > d || (twice == d && (q % 2 != 0))) q += (n < 0) ? -1 : 1;
  return q;
}

[[noreturn]] void NotANumber(std::string_view text) {
  throw EConvertError("'" + std::string(text) + "' is not a valid number");
}

// Returns false for malformed or out-of-range text and assigns raw only on success, which is what
// lets TryParse leave its value untouched.
bool ParseDecimal(std::string_view text, std::int64_t& raw) {
  std::size_t i = 0, n = text.size();
  while (i < n && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  while (n > i && std::isspace(static_cast<unsigned char>(text[n - 1]))) --n;
  if (i == n) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  // Collect significant digits as a big integer with a decimal exponent.
  Int128 mantissa = 0;
  int exponent = 0;
  int digits = 0;
  bool sawPoint = false, overflow = false;
  for (; i < n; ++i) {
    const char c = text[i];
    if (c == '.') {
      if (sawPoint) return false;
      sawPoint = true;
      continue;
    }
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    ++digits;
    // Below 2^100 another digit cannot overflow 128 bits. Past that, further fraction digits are
    // dropped, while further whole digits mark the number as too large.
    if (mantissa < Int128(1) << 100) {
      mantissa = mantissa * 10 + (c - '0');
      if (sawPoint) --exponent;
    } else {
      overflow = overflow || !sawPoint;
      if (!sawPoint) ++exponent;
    }
  }
  if (digits == 0) return false;
  if (i < n) {
    if (text[i] != 'e' && text[i] != 'E') return false;
    ++i;
    bool negExp = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negExp = text[i++] == '-';
    if (i == n) return false;
    int e = 0;
    for (; i < n; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
      // The cap keeps a long exponent from overflowing int.
      e = std::min(e * 10 + (text[i] - '0'), 10000);
    }
    exponent += negExp ? -e : e;
  }
  if (overflow) return false;
  // Scale to four decimals.
  exponent += 4;
  Int128 value = mantissa;
  // "12.5" arrives as mantissa 125 with exponent -1 + 4 = 3 and becomes raw 125000.
  if (exponent > 0) {
    for (int k = 0; k < exponent; ++k) {
      value *= 10;
      // One more than MaxRaw is let through because the sign is applied later and the lowest value
      // has that magnitude; the final check rejects it when positive.
      if (value > MaxRaw + 1) return false;
    }
  } else if (exponent < 0) {
    // 10^38 is the largest power of ten that fits in 128 bits, and the capped mantissa is far too
    // small to leave anything but zero beyond it.
    if (exponent < -38) {
      value = 0;
    } else {
      Int128 d = 1;
      for (int k = 0; k < -exponent; ++k) d *= 10;
      value = DivideHalfEven(value, d);
    }
  }
  if (negative) value = -value;
  if (value > MaxRaw || value < MinRaw) return false;
  raw = std::int64_t(value);
  return true;
}

}  // namespace

Currency Currency::FromInt64(std::int64_t units) {
  return FromRaw(CheckedRaw(Int128(units) * Scale));
}

Currency Currency::FromDouble(double value) {
  const double scaled = std::nearbyint(value * double(Scale));  // default mode: halves to even
  // The limit is 2^63 as a double. It is excluded at the top, where int64 ends one lower, but
  // allowed at the bottom; NaN and infinities fail isfinite.
  if (!std::isfinite(scaled) || scaled >= 9.2233720368547758e18 || scaled < -9.2233720368547758e18)
    throw ECurrencyOverflow("Currency value out of range");
  return FromRaw(std::int64_t(scaled));
}

Currency Currency::Parse(std::string_view text) {
  std::int64_t raw = 0;
  if (!ParseDecimal(text, raw)) NotANumber(text);
  return FromRaw(raw);
}

bool Currency::TryParse(std::string_view text, Currency& value) {
  std::int64_t raw = 0;
  if (!ParseDecimal(text, raw)) return false;
  value = FromRaw(raw);
  return true;
}

std::string Currency::ToString() const {
  // Four decimals guarantee a point in the text, so stripping zeros stops there at the latest:
  // 3.0000 becomes "3." and then "3".
  std::string s = ToString(4);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string Currency::ToString(int decimals) const {
  if (decimals < 0) decimals = 0;
  if (decimals > 4) decimals = 4;
  Int128 divisor = 1;
  for (int k = decimals; k < 4; ++k) divisor *= 10;
  // Widened before negating, since the lowest 64-bit value has no positive counterpart.
  Int128 magnitude = FRaw < 0 ? -Int128(FRaw) : Int128(FRaw);
  // Raw 12500 at one decimal: (12500 + 500) / 1000 = 13, shown as "1.3".
  magnitude = (magnitude + divisor / 2) / divisor;  // halves away from zero
  Int128 unit = 1;
  for (int k = 0; k < decimals; ++k) unit *= 10;
  const auto whole = static_cast<unsigned long long>(magnitude / unit);
  // No sign when the value rounds to zero: -0.0001 at two decimals gives "0.00".
  std::string s = (FRaw < 0 && magnitude != 0) ? "-" : "";
  s += std::to_string(whole);
  if (decimals > 0) {
    std::string frac = std::to_string(static_cast<unsigned long long>(magnitude % unit));
    s += '.';
    // Restores leading zeros of the fraction, so 1.05 does not print as "1.5".
    s.append(std::size_t(decimals) - frac.size(), '0');
    s += frac;
  }
  return s;
}

Currency Currency::operator-() const { return FromRaw(CheckedRaw(-Int128(FRaw))); }

Currency& Currency::operator+=(Currency other) {
  FRaw = CheckedRaw(Int128(FRaw) + other.FRaw);
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  FRaw = CheckedRaw(Int128(FRaw) - other.FRaw);
  return *this;
}

Currency operator*(Currency a, Currency b) {
  // The raw product carries the scale twice, so one is divided out: 1.5 x 2 is 15000 x 20000 /
  // 10000 = 30000.
  return Currency::FromRaw(CheckedRaw(DivideHalfEven(Int128(a.FRaw) * b.FRaw, Currency::Scale)));
}

Currency operator/(Currency a, Currency b) {
  if (b.FRaw == 0) throw std::domain_error("Division by zero");
  Int128 n = Int128(a.FRaw) * Currency::Scale;
  Int128 d = b.FRaw;
  // DivideHalfEven needs a positive divisor, so the sign moves to the numerator.
  if (d < 0) { n = -n; d = -d; }
  return Currency::FromRaw(CheckedRaw(DivideHalfEven(n, d)));
}

Currency Abs(Currency value) { return value < Currency() ? -value : value; }

Currency RoundToCents(Currency value) {
  // 1.005 / 0.01 falls just under 100.5 in binary, so adding 0.5 and truncating gives 100, that is
  // 1.00.
  double q = value.ToDouble() / 0.01;
  q += q < 0 ? -0.5 : 0.5;
  return Currency::FromDouble(std::trunc(q) * 0.01);
}

Currency RoundToCentsHalfEven(Currency value) {
  const double q = std::nearbyint(value.ToDouble() / 0.01);
  return Currency::FromDouble(q * 0.01);
}

std::ostream& operator<<(std::ostream& out, Currency value) { return out << value.ToString(4); }
