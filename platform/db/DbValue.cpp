/*
 * Turns the variant value held by a field or parameter into the C++ type a caller asks for, or
 * into text. The converters other than ToString answer NULL with an empty value first, then probe
 * the alternatives they accept, and end in CannotRead, which throws with the field's name.
 * ToString instead visits the variant and has text for whichever alternative is held. Exact
 * decimals travel as an unscaled integer plus a scale, so they are printed and converted to
 * amounts with integer arithmetic alone. The code keeps no state between calls.
 */
#include "DbValue.h"

#include "DbError.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace std::chrono;

std::string TDbDecimal::ToText() const {
  const bool negative = Unscaled < 0;
  // Magnitude as unsigned so the most negative value survives.
  const std::uint64_t magnitude = negative ? 0 - std::uint64_t(Unscaled) : std::uint64_t(Unscaled);
  std::string digits = std::to_string(magnitude);
  if (Scale > 0) {
    // Pads with zeros so at least one digit stands before the point: Unscaled -5 with Scale 2 goes
    // from "5" to "005", then "0.05", and returns as "-0.05".
    if (digits.size() <= std::size_t(Scale)) digits.insert(0, std::size_t(Scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - std::size_t(Scale), ".");
  }
  return negative ? "-" + digits : digits;
}

namespace {

// Being noreturn, it lets a converter end with this call instead of a return value.
[[noreturn]] void CannotRead(const std::string& what, const char* as) {
  throw EDatabaseError("Field '" + what + "' cannot be read as " + as + ".");
}

// Exact integer powers; 10^18 is the largest that fits in 64 bits, so n must not exceed 18. Zero
// gives 1.
std::int64_t Pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Unscaled value moved to four decimals; extra decimals rounded half to even. A BIGINT-sized
// NUMERIC with fewer decimals can leave the amount's range when scaled up.
Currency DecimalToCurrency(const TDbDecimal& d) {
  if (d.Scale <= 4) {
    std::int64_t raw = 0;
    // Scaling up is checked because the product can exceed 64 bits. In the ordinary case 12.34
    // (Unscaled 1234, Scale 2) is multiplied by 100 and becomes raw 123400.
    if (__builtin_mul_overflow(d.Unscaled, Pow10(4 - d.Scale), &raw))
      throw ECurrencyOverflow("Value " + d.ToText() + " is out of the range of an amount");
    return Currency::FromRaw(raw);
  }
  const std::int64_t div = Pow10(d.Scale - 4);
  std::int64_t q = d.Unscaled / div;
  const std::int64_t r = d.Unscaled % div;
  const std::int64_t twice = 2 * (r < 0 ? -r : r);
  // Division truncates toward zero and r carries the sign, so rounding steps q away from zero.
  // With Scale 8, div is 10000: 1.00015000 gives q 10001 and an exact half, so odd q moves to
  // 10002 (1.0002), while 1.00005000 gives even q 10000 and stays at 1.0000.
  if (twice > div || (twice == div && (q % 2 != 0))) q += d.Unscaled < 0 ? -1 : 1;
  return Currency::FromRaw(q);
}

std::string TwoDigits(unsigned v) {
  return std::string{char('0' + v / 10 % 10), char('0' + v % 10)};
}

std::string DateText(TDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
  return buf;
}

std::string TimeText(microseconds t) {
  const hh_mm_ss<microseconds> hms(t);
  std::string text = TwoDigits(unsigned(hms.hours().count())) + ":" + TwoDigits(unsigned(hms.minutes().count())) +
                     ":" + TwoDigits(unsigned(hms.seconds().count()));
  // Anything below a millisecond is cut off, not rounded, and the fraction is omitted when no
  // whole millisecond remains.
  if (const auto ms = duration_cast<milliseconds>(hms.subseconds()).count()) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%03lld", static_cast<long long>(ms));
    text += buf;
  }
  return text;
}

std::string DateTimeText(TDateTime t) {
  // floor, unlike a truncating cast, keeps the time of day non-negative before 1970: one second
  // before the epoch becomes 1969-12-31 23:59:59.
  const auto day = floor<days>(t);
  return DateText(TDate(day)) + " " + TimeText(t - day);
}

}  // namespace

namespace DbConvert {

std::string ToString(const TDbValue& value, const std::string& what) {
  // std::visit needs an overload for every alternative, so a new type in the variant requires one
  // here.
  struct TVisitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(std::int64_t n) const { return std::to_string(n); }
    // Shortest text that reads back as the same double, with "." whatever the locale.
    std::string operator()(double x) const {
      char buf[32];
      const auto result = std::to_chars(buf, buf + sizeof buf, x);
      // to_chars writes no terminating zero, so the length comes from result.ptr.
      return std::string(buf, result.ptr);
    }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(const TDbDecimal& d) const { return d.ToText(); }
    std::string operator()(TDate d) const { return DateText(d); }
    std::string operator()(TDateTime t) const { return DateTimeText(t); }
    std::string operator()(const TDateTimeOffset& t) const { return DateTimeText(t.Local()) + " " + OffsetText(t.Offset); }
    std::string operator()(TDbTime t) const { return TimeText(t); }
    std::string operator()(const TDbBlob& b) const { return b.Bytes; }
  };
  return std::visit(TVisitor{}, value);
}

std::int64_t ToInt64(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return 0;
  if (auto* n = std::get_if<std::int64_t>(&value)) return *n;
  // Integer division drops the decimals toward zero: 1.99 reads as 1 and -1.99 as -1.
  if (auto* d = std::get_if<TDbDecimal>(&value)) return d->Unscaled / Pow10(d->Scale);
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (auto* x = std::get_if<double>(&value)) return std::int64_t(std::trunc(*x));
  if (auto* s = std::get_if<std::string>(&value)) {
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so a stale error would reject a good
    // number. The checks below also refuse empty text and trailing characters such as "12a".
    errno = 0;
    const long long n = std::strtoll(s->c_str(), &end, 10);
    if (!s->empty() && errno == 0 && *end == '\0') return n;
  }
  CannotRead(what, "an integer");
}

double ToDouble(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return 0;
  if (auto* x = std::get_if<double>(&value)) return *x;
  if (auto* n = std::get_if<std::int64_t>(&value)) return double(*n);
  if (auto* d = std::get_if<TDbDecimal>(&value)) return double(d->Unscaled) / double(Pow10(d->Scale));
  if (auto* s = std::get_if<std::string>(&value)) {
    double x = 0;
    const auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), x);
    // The whole string must be consumed; from_chars ignores the locale and accepts no leading
    // spaces.
    if (!s->empty() && ec == std::errc() && end == s->data() + s->size()) return x;
  }
  CannotRead(what, "a floating-point number");
}

// Only booleans and integers qualify; text, decimals and doubles throw.
bool ToBool(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return false;
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* n = std::get_if<std::int64_t>(&value)) return *n != 0;
  CannotRead(what, "a boolean");
}

Currency ToCurrency(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return {};
  if (auto* d = std::get_if<TDbDecimal>(&value)) return DecimalToCurrency(*d);
  if (auto* n = std::get_if<std::int64_t>(&value)) return Currency::FromInt64(*n);
  if (auto* x = std::get_if<double>(&value)) return Currency::FromDouble(*x);
  if (auto* s = std::get_if<std::string>(&value)) {
    Currency c;
    // Text that does not parse falls through to CannotRead.
    if (Currency::TryParse(*s, c)) return c;
  }
  CannotRead(what, "an amount");
}

std::string ToDecimalText(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return {};
  if (auto* d = std::get_if<TDbDecimal>(&value)) return d->ToText();
  if (auto* n = std::get_if<std::int64_t>(&value)) return std::to_string(*n);
  // Doubles and text end here too, since only decimals and integers are accepted as exact.
  CannotRead(what, "an exact number");
}

TDate ToDate(const TDbValue& value, const std::string& what) {
  // NULL gives 1970-01-01, the zero of sys_days, so callers must check IsNull to tell it from a
  // real date.
  if (IsNull(value)) return TDate(sys_days{});
  if (auto* d = std::get_if<TDate>(&value)) return *d;
  if (auto* t = std::get_if<TDateTime>(&value)) return DateOf(*t);
  CannotRead(what, "a date");
}

TDateTime ToDateTime(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return TDateTime{};
  if (auto* t = std::get_if<TDateTime>(&value)) return *t;
  if (auto* d = std::get_if<TDate>(&value)) return StartOfDay(*d);
  // Keeps the local clock reading and drops the offset.
  if (auto* o = std::get_if<TDateTimeOffset>(&value)) return o->Local();
  CannotRead(what, "a date and time");
}

TDateTimeOffset ToDateTimeOffset(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return TDateTimeOffset{};
  // A plain date-time is taken as already being UTC: its count since the epoch is reused
  // unchanged.
  if (auto* t = std::get_if<TDateTime>(&value)) return TDateTimeOffset::FromUtc(TUtcTime(t->time_since_epoch()));
  if (auto* o = std::get_if<TDateTimeOffset>(&value)) return *o;
  CannotRead(what, "a moment with offset");
}

TDbTime ToTime(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return TDbTime{};
  if (auto* t = std::get_if<TDbTime>(&value)) return *t;
  // Subtracting the floored day leaves a time from 00:00 up to, but not including, 24:00, for
  // dates before 1970 as well.
  if (auto* dt = std::get_if<TDateTime>(&value)) return *dt - floor<days>(*dt);
  CannotRead(what, "a time of day");
}

std::string ToBlob(const TDbValue& value, const std::string& what) {
  if (IsNull(value)) return {};
  if (auto* b = std::get_if<TDbBlob>(&value)) return b->Bytes;
  // Text is handed over as its bytes, without re-encoding.
  if (auto* s = std::get_if<std::string>(&value)) return *s;
  CannotRead(what, "binary data");
}

}  // namespace DbConvert
