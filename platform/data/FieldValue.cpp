/*
 * Turns a dataset value into text, number, date, Boolean or bytes, and orders two values. The
 * ValueAs functions choose a conversion by the alternative that the variant holds, and texts go
 * through the parsers at the top. ConvertValue works from the other side: it takes the type of a
 * field and picks the function that yields what such a field stores. CompareValues relies on that
 * step, because two values of one field that went through it hold the same alternative or null. No
 * state is kept between calls.
 */
#include "FieldValue.h"

#include <AsciiText.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Merges a set of lambdas into one visitor for std::visit. An exact parameter match wins over
// implicit conversions, so a bool reaches the bool handler and not the one for integers or
// doubles.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Being noreturn, it may end a handler or function that has to return a value, so those need no
// dummy result.
[[noreturn]] void CannotConvert(std::string_view text, const char* what) {
  throw EConvertError("'" + std::string(text) + "' is not a valid " + what);
}

std::string DateTimeText(TDateTime value) {
  using namespace std::chrono;
  // Floor rounds towards the past, which keeps the time of day non-negative before 1970: one
  // microsecond before the epoch gives day 1969-12-31 and time 23:59:59.999999.
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> time{value - day};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()));
  std::string text = buffer;
  // A fraction is written with all six digits or left out, so whole seconds give the short form.
  if (time.subseconds().count() != 0) {
    std::snprintf(buffer, sizeof buffer, ".%06lld", static_cast<long long>(time.subseconds().count()));
    text += buffer;
  }
  return text;
}

// Reads the date first, then an optional time and fraction; a date alone means midnight. Text left
// over after the last part read is an error. Example: "2024-03-05 07:08:09.25" leaves "250000" in
// fraction, which adds 250000 microseconds.
TDateTime ParseDateTime(std::string_view text) {
  int y = 0;
  unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Holds six digits and stays zero-terminated for atol. A zero first byte means that the text had
  // no decimal point.
  char fraction[8] = {};
  int consumed = 0;
  // sscanf needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  const int fields = std::sscanf(copy.c_str(), "%4d-%2u-%2u%n", &y, &mo, &d, &consumed);
  if (fields != 3) CannotConvert(text, "date and time");
  std::size_t pos = std::size_t(consumed);
  if (pos < copy.size()) {
    int more = 0;
    if (std::sscanf(copy.c_str() + pos, " %2u:%2u:%2u%n", &h, &mi, &s, &more) != 3) CannotConvert(text, "date and time");
    pos += std::size_t(more);
    if (pos < copy.size() && copy[pos] == '.') {
      int digits = 0;
      // Digits after the sixth are skipped, not rounded; shorter fractions are filled with zeros
      // on the right to make microseconds.
      for (++pos; pos < copy.size() && copy[pos] >= '0' && copy[pos] <= '9'; ++pos)
        if (digits < 6) fraction[digits++] = copy[pos];
      while (digits < 6) fraction[digits++] = '0';
    }
    if (pos != copy.size()) CannotConvert(text, "date and time");
  }
  using namespace std::chrono;
  const year_month_day ymd{year(y), month(mo), day(d)};
  // The scan limits only the number of digits, so a date such as February 30 or an hour of 24 is
  // refused here, before the calendar arithmetic.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) CannotConvert(text, "date and time");
  return local_days{ymd} + hours(h) + minutes(mi) + seconds(s) + microseconds(fraction[0] ? std::atol(fraction) : 0);
}

std::int64_t ParseInteger(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  std::string_view digits = text.substr(first, last - first);
  // from_chars accepts a leading minus but no plus, so the plus is taken off first.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t result = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  // Comparing end with the end of the digits refuses partly numeric text such as "12a". A number
  // too large for 64 bits sets error and so also counts as a failed conversion.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) CannotConvert(text, "integer");
  return result;
}

double ParseFloat(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  std::string_view digits = text.substr(first, last - first);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  double result = 0;
  // from_chars ignores the locale, so the decimal separator is a point on any machine. A number
  // beyond the range of a double is reported through error.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) CannotConvert(text, "number");
  return result;
}

// Blanks are dropped wherever they stand and ASCII case is ignored; texts other than true, false,
// 1 and 0 are refused.
bool ParseBoolean(std::string_view text) {
  std::string lower;
  for (char c : text)
    if (c != ' ') lower += LowerAscii(c);
  if (lower == "true" || lower == "1") return true;
  if (lower == "false" || lower == "0") return false;
  CannotConvert(text, "Boolean");
}

std::string FloatText(double value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // which fits easily in the buffer.
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

std::int64_t DoubleToInt64(double value) {
  // The bound is 2 to the power 63. It is itself too large for the result, hence >=, while its
  // negative is the smallest valid value, hence <. Casting a double outside this range would be
  // undefined behaviour.
  if (!std::isfinite(value) || value >= 9.2233720368547758e18 || value < -9.2233720368547758e18)
    throw ECurrencyOverflow("Value out of range");
  return std::int64_t(value);
}

}  // namespace

const char* FieldTypeName(TFieldType type) {
  switch (type) {
    case TFieldType::String: return "String";
    case TFieldType::Integer: return "Integer";
    case TFieldType::LargeInt: return "LargeInt";
    case TFieldType::Currency: return "Currency";
    case TFieldType::Float: return "Float";
    case TFieldType::DateTime: return "DateTime";
    case TFieldType::Boolean: return "Boolean";
    case TFieldType::Blob: return "Blob";
  }
  return "Unknown";
}

std::string ValueAsString(const TFieldValue& value) {
  return std::visit(Overloaded{
      [](std::monostate) { return std::string(); },
      [](const std::string& v) { return v; },
      [](std::int64_t v) { return std::to_string(v); },
      [](double v) { return FloatText(v); },
      [](Currency v) { return v.ToString(); },
      [](TDateTime v) { return DateTimeText(v); },
      [](bool v) { return std::string(v ? "True" : "False"); },
      [](const TBytes& v) { return std::string(v.begin(), v.end()); },
  }, value);
}

// Fractions of a double are cut off towards zero, so 2.7 gives 2 and -2.7 gives -2. Dates and
// blobs have no integer form and throw.
std::int64_t ValueAsLargeInt(const TFieldValue& value) {
  return std::visit(Overloaded{
      [](std::monostate) -> std::int64_t { return 0; },
      [](const std::string& v) { return ParseInteger(v); },
      [](std::int64_t v) { return v; },
      [](double v) { return DoubleToInt64(std::trunc(v)); },
      [](Currency v) { return v.Trunc(); },
      [](TDateTime v) -> std::int64_t { CannotConvert(DateTimeText(v), "integer"); },
      [](bool v) -> std::int64_t { return v ? 1 : 0; },
      [](const TBytes&) -> std::int64_t { CannotConvert("(blob)", "integer"); },
  }, value);
}

Currency ValueAsCurrency(const TFieldValue& value) {
  return std::visit(Overloaded{
      [](std::monostate) { return Currency(); },
      [](const std::string& v) { return Currency::Parse(v); },
      [](std::int64_t v) { return Currency::FromInt64(v); },
      [](double v) { return Currency::FromDouble(v); },
      [](Currency v) { return v; },
      [](TDateTime v) -> Currency { CannotConvert(DateTimeText(v), "number"); },
      [](bool v) { return Currency(v ? 1 : 0); },
      [](const TBytes&) -> Currency { CannotConvert("(blob)", "number"); },
  }, value);
}

double ValueAsFloat(const TFieldValue& value) {
  return std::visit(Overloaded{
      [](std::monostate) { return 0.0; },
      [](const std::string& v) { return ParseFloat(v); },
      [](std::int64_t v) { return double(v); },
      [](double v) { return v; },
      [](Currency v) { return v.ToDouble(); },
      [](TDateTime v) -> double { CannotConvert(DateTimeText(v), "number"); },
      [](bool v) { return v ? 1.0 : 0.0; },
      [](const TBytes&) -> double { CannotConvert("(blob)", "number"); },
  }, value);
}

bool ValueAsBoolean(const TFieldValue& value) {
  return std::visit(Overloaded{
      [](std::monostate) { return false; },
      [](const std::string& v) { return ParseBoolean(v); },
      [](std::int64_t v) { return v != 0; },
      [](double v) { return v != 0; },
      [](Currency v) { return !v.IsZero(); },
      [](TDateTime v) -> bool { CannotConvert(DateTimeText(v), "Boolean"); },
      [](bool v) { return v; },
      [](const TBytes&) -> bool { CannotConvert("(blob)", "Boolean"); },
  }, value);
}

TDateTime ValueAsDateTime(const TFieldValue& value) {
  if (IsNullValue(value)) return TDateTime{};
  if (const auto* v = std::get_if<TDateTime>(&value)) return *v;
  if (const auto* v = std::get_if<std::string>(&value)) return ParseDateTime(*v);
  // Numbers, Booleans and blobs end here; their text form serves only the error message.
  CannotConvert(ValueAsString(value), "date and time");
}

// A value that is not a blob yields the bytes of its text, not its binary form: the integer 12
// becomes the two bytes 0x31 0x32, and null becomes an empty blob.
TBytes ValueAsBytes(const TFieldValue& value) {
  if (const auto* v = std::get_if<TBytes>(&value)) return *v;
  const std::string text = ValueAsString(value);
  return TBytes(text.begin(), text.end());
}

TFieldValue ConvertValue(const TFieldValue& value, TFieldType type) {
  // Null must leave before the switch, since the functions below would turn it into 0, false or an
  // empty text.
  if (IsNullValue(value)) return value;
  switch (type) {
    case TFieldType::String: return ValueAsString(value);
    case TFieldType::Integer: {
      const std::int64_t v = ValueAsLargeInt(value);
      // Integer and LargeInt share one 64-bit alternative, so the variant cannot enforce the
      // narrower range; 2147483648 is refused here.
      if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw ECurrencyOverflow("Value " + std::to_string(v) + " is out of the 32-bit integer range");
      return v;
    }
    case TFieldType::LargeInt: return ValueAsLargeInt(value);
    case TFieldType::Currency: return ValueAsCurrency(value);
    case TFieldType::Float: return ValueAsFloat(value);
    case TFieldType::DateTime: return ValueAsDateTime(value);
    case TFieldType::Boolean: return ValueAsBoolean(value);
    case TFieldType::Blob: return ValueAsBytes(value);
  }
  return value;
}

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  // Continuation bytes in UTF-8 have the bit pattern 10xxxxxx. Counting the other bytes counts
  // code points: the bytes C3 A9 make one character.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

int CompareValues(const TFieldValue& a, const TFieldValue& b, bool caseInsensitive) {
  const bool nullA = IsNullValue(a), nullB = IsNullValue(b);
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  // Different alternatives are ordered by their place in the variant, not by amount: the integer 3
  // sorts before the double 2.5. Convert both to the field's type first where the amount matters.
  if (a.index() != b.index()) return a.index() < b.index() ? -1 : 1;
  if (const auto* x = std::get_if<std::string>(&a)) {
    const std::string& y = std::get<std::string>(b);
    if (!caseInsensitive) return x->compare(y) < 0 ? -1 : (*x == y ? 0 : 1);
    const std::size_t n = std::min(x->size(), y.size());
    for (std::size_t i = 0; i < n; ++i) {
      // Bytes are compared unsigned, as std::string::compare does, so that non-ASCII text sorts
      // after ASCII in both modes.
      const unsigned char p = LowerAscii((*x)[i]), q = LowerAscii(y[i]);
      if (p != q) return p < q ? -1 : 1;
    }
    // When one text is the start of the other, the shorter comes first.
    return x->size() == y.size() ? 0 : (x->size() < y.size() ? -1 : 1);
  }
  if (const auto* x = std::get_if<double>(&a)) {
    const double y = std::get<double>(b);
    return *x < y ? -1 : (*x > y ? 1 : 0);
  }
  return a < b ? -1 : (b < a ? 1 : 0);
}
