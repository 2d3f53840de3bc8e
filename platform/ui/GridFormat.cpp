/*
 * Turns field values into display text under number and date masks. FormatDisplayValue picks the
 * way by field type and hands masked numbers to FormatNumber and date-times to FormatDateTimeMask.
 * FormatNumber chooses a mask section by the value's sign, and FormatSection then lays out the
 * digits of a value that must not be negative. The functions share no state, so the result depends
 * on the arguments alone.
 */
#include "GridFormat.h"

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Cuts at the first two ";" and keeps the rest whole: "a;b;c;d" gives "a", "b" and "c;d". At least
// one section is returned, even for an empty mask, so sections[0] can be read without a check.
std::vector<std::string_view> SplitSections(std::string_view mask) {
  std::vector<std::string_view> sections;
  std::size_t start = 0;
  while (sections.size() < 2) {
    const std::size_t end = mask.find(';', start);
    if (end == std::string_view::npos) break;
    sections.push_back(mask.substr(start, end - start));
    start = end + 1;
  }
  sections.push_back(mask.substr(start));
  return sections;
}

bool IsPlaceholder(char c) { return c == '0' || c == '#'; }

std::string WithoutQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"' && c != '\'') out += c;
  return out;
}

// One section applied to a value that is already zero or positive.
std::string FormatSection(Currency value, std::string_view section) {
  // `first` and `last` bound the number pattern; what lies outside is literal text. In "#,##0.00
  // kg" they are 0 and 7, which leaves " kg" as the suffix.
  std::size_t first = std::string_view::npos, last = 0;
  for (std::size_t i = 0; i < section.size(); ++i)
    if (IsPlaceholder(section[i]) || section[i] == ',' || section[i] == '.') {
      if (first == std::string_view::npos) first = i;
      last = i;
    }
  if (first == std::string_view::npos) return WithoutQuotes(section);
  const std::string_view pattern = section.substr(first, last - first + 1);
  const std::size_t point = pattern.find('.');
  const std::string_view whole = pattern.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
  int maxDecimals = 0, minDecimals = 0, minDigits = 0;
  // "0.0#" gives maxDecimals 2 and minDecimals 1, so 1.50 is shown as "1.5" and 1.25 in full.
  for (char c : fraction) {
    if (!IsPlaceholder(c)) continue;
    ++maxDecimals;
    if (c == '0') minDecimals = maxDecimals;
  }
  for (char c : whole)
    if (c == '0') ++minDigits;
  const bool grouped = whole.find(',') != std::string_view::npos;
  if (maxDecimals > 4) maxDecimals = 4;
  if (minDecimals > maxDecimals) minDecimals = maxDecimals;

  std::string digits = value.ToString(maxDecimals);
  std::string decimals;
  if (const std::size_t dot = digits.find('.'); dot != std::string::npos) {
    decimals = digits.substr(dot + 1);
    digits.resize(dot);
  }
  while (int(decimals.size()) > minDecimals && decimals.back() == '0') decimals.pop_back();
  // Under "#.##" a half becomes ".5", but a plain zero keeps its "0" because no decimals are left.
  if (digits == "0" && minDigits == 0 && !decimals.empty()) digits.clear();
  while (int(digits.size()) < minDigits) digits.insert(0, "0");
  // Works from the right so that earlier positions stay valid: "1234567" becomes "1234,567", then
  // "1,234,567".
  if (grouped)
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  std::string text = WithoutQuotes(section.substr(0, first)) + digits;
  if (!decimals.empty()) text += "." + decimals;
  return text + WithoutQuotes(section.substr(last + 1));
}

// Tells whether a negative value would show nothing but zeros: -0.004 under "0.00" does, and must
// then lose its minus. The cap of four decimals has to match the one in FormatSection, or the two
// would round differently.
bool RoundsToZero(Currency value, std::string_view section) {
  const std::size_t point = section.find('.');
  int decimals = 0;
  if (point != std::string_view::npos)
    for (std::size_t i = point + 1; i < section.size() && (IsPlaceholder(section[i]) || section[i] == ','); ++i)
      if (IsPlaceholder(section[i])) ++decimals;
  const std::string text = Abs(value).ToString(decimals > 4 ? 4 : decimals);
  return text.find_first_not_of("0.") == std::string::npos;
}

std::string Digits(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  return buffer;
}

}  // namespace

std::string FormatNumber(Currency value, std::string_view mask) {
  const std::vector<std::string_view> sections = SplitSections(mask);
  // An empty section counts as absent, so "0.00;;" formats zeros and negatives by the first
  // section.
  if (value.IsZero() && sections.size() > 2 && !sections[2].empty()) return FormatSection(value, sections[2]);
  if (value < Currency(0)) {
    // A section for negatives brings its own sign or brackets, so no "-" is added here.
    if (sections.size() > 1 && !sections[1].empty()) return FormatSection(Abs(value), sections[1]);
    if (RoundsToZero(value, sections[0])) return FormatSection(Currency(0), sections[0]);
    return "-" + FormatSection(Abs(value), sections[0]);
  }
  return FormatSection(value, sections[0]);
}

std::string FormatDateTimeMask(TDateTime value, std::string_view mask) {
  using namespace std::chrono;
  // floor, not truncation, keeps the time of day from going negative before 1970: one second
  // before the epoch is 23:59:59 on 1969-12-31.
  const auto day = floor<days>(value);
  const year_month_day ymd{day};
  const hh_mm_ss<microseconds> time{value - day};
  const long long hour = time.hours().count(), minute = time.minutes().count(), second = time.seconds().count();
  const long long millisecond = time.subseconds().count() / 1000;

  std::string out;
  bool afterHour = false;  // an "m" now means minutes
  std::size_t i = 0;
  // Length of the run of one letter starting at `i`. Setting bit 0x20 lowers ASCII letters, so
  // "Yy" is a run of two.
  auto run = [&](char c) {
    std::size_t n = 0;
    while (i + n < mask.size() && (mask[i + n] | 0x20) == c) ++n;
    return n;
  };
  while (i < mask.size()) {
    const char c = mask[i];
    const char lower = char(c | 0x20);
    if (c == '"' || c == '\'') {
      const std::size_t close = mask.find(c, i + 1);
      // A quote that is never closed takes the rest of the mask as text.
      const std::size_t end = close == std::string_view::npos ? mask.size() : close;
      out.append(mask.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    const std::size_t n = (lower >= 'a' && lower <= 'z') ? run(lower) : 0;
    // Characters that are no letters have n = 0 and go to `default`, as do unknown letters, copied
    // one at a time.
    switch (n == 0 ? '\0' : lower) {
      case 'y': out += n <= 2 ? Digits(int(ymd.year()) % 100, 2) : Digits(int(ymd.year()), 4); break;
      case 'm':
        if (afterHour) out += Digits(minute, n >= 2 ? 2 : 1);
        else out += Digits(unsigned(ymd.month()), n >= 2 ? 2 : 1);
        break;
      case 'd': out += Digits(unsigned(ymd.day()), n >= 2 ? 2 : 1); break;
      case 'h': out += Digits(hour, n >= 2 ? 2 : 1); break;
      case 'n': out += Digits(minute, n >= 2 ? 2 : 1); break;
      case 's': out += Digits(second, n >= 2 ? 2 : 1); break;
      case 'z': out += Digits(millisecond, 3); break;
      default: out += c; i += 1; continue;
    }
    // Separators and quoted text `continue` before this line and leave the flag alone. In "hh:mm"
    // the "mm" is therefore minutes, while in "yyyy-mm" it is the month; after "hh:nn" the flag is
    // off again.
    afterHour = lower == 'h';
    i += n;
  }
  return out;
}

std::string FormatDisplayValue(const TFieldValue& value, TFieldType type, std::string_view format) {
  if (IsNullValue(value)) return {};
  switch (type) {
    case TFieldType::Integer:
    case TFieldType::LargeInt:
    case TFieldType::Currency:
    case TFieldType::Float:
      try {
        const Currency amount = ValueAsCurrency(value);
        if (!format.empty()) return FormatNumber(amount, format);
        if (type == TFieldType::Currency) return FormatNumber(amount, "0.00");
      } catch (const std::exception&) {
        // Beyond the money range: the plain number is still worth showing.
      }
      // Also reached by integers and floats without a format, which get no mask.
      return ValueAsString(value);
    case TFieldType::DateTime:
      return FormatDateTimeMask(ValueAsDateTime(value), format.empty() ? "yyyy-mm-dd hh:nn:ss" : format);
    case TFieldType::Blob: return "(BLOB)";
    default: return ValueAsString(value);
  }
}
