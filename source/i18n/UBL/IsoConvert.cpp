/*
 * Converts the text of leaf values to floats, booleans, dates, times and date-times, and back.
 * Each reader trims its input and ends in Fail, which throws, when the text does not fit. The date
 * and time readers work by character position through helpers that return false on a mismatch; the
 * date-time reader splits its text and gives the parts to those same helpers. The date-time writer
 * builds on the date and time writers.
 */
#include "IsoConvert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

using namespace std::chrono;

namespace {

std::string Trim(const std::string& text) {
  auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return {};
  auto end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

[[noreturn]] void Fail(const std::string& text, const char* what) {
  throw EConvertError("\"" + text + "\" is not a valid ISO " + what + ".");
}

// Reads exactly count digits at pos. A false result may leave value partly built, so callers use
// it only after true.
bool Digits(std::string_view s, size_t pos, size_t count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// Splits a trailing zone off `s`: "Z", or a sign and hh:mm, hhmm or hh. Anything else stays in `s`
// for the caller's check. Always true.
bool StripZone(std::string& s, bool& hasZone, minutes& offset) {
  hasZone = false;
  offset = minutes(0);
  if (!s.empty() && (s.back() == 'Z' || s.back() == 'z')) {
    s.pop_back();
    hasZone = true;
    return true;
  }
  for (size_t len : {6u, 5u, 3u}) {
    if (s.size() <= len) continue;
    size_t p = s.size() - len;
    char sign = s[p];
    if (sign != '+' && sign != '-') continue;
    std::string_view z(s.data() + p + 1, len - 1);
    int h = 0, m = 0;
    bool ok = (len == 6 && z[2] == ':' && Digits(z, 0, 2, h) && Digits(z, 3, 2, m)) ||
              (len == 5 && Digits(z, 0, 2, h) && Digits(z, 2, 2, m)) || (len == 3 && Digits(z, 0, 2, h));
    if (!ok) continue;  // e.g. the "-" inside a date
    // Hours and minutes become one signed count: "+01:30" gives 90, "-0330" gives -210.
    offset = minutes(h * 60 + m);
    if (sign == '-') offset = -offset;
    s.resize(p);
    hasZone = true;
    return true;
  }
  return true;
}

bool ParseDate(const std::string& s, TDate& date) {
  int y = 0, m = 0, d = 0;
  bool ok = (s.size() == 8 && Digits(s, 0, 4, y) && Digits(s, 4, 2, m) && Digits(s, 6, 2, d)) ||
            (s.size() == 10 && Digits(s, 0, 4, y) && Digits(s, 5, 2, m) && Digits(s, 8, 2, d));
  if (!ok) return false;
  date = year(y) / month(unsigned(m)) / day(unsigned(d));
  // Rejects days the calendar lacks, such as 2023-02-29, which pass the digit checks.
  return date.ok();
}

bool ParseTime(const std::string& s, TTimeOfDay& time) {
  int h = 0, m = 0, sec = 0, ms = 0;
  size_t pos;
  if (s.size() >= 8 && s[2] == ':' && s[5] == ':') {
    if (!Digits(s, 0, 2, h) || !Digits(s, 3, 2, m) || !Digits(s, 6, 2, sec)) return false;
    pos = 8;
  } else if (s.size() == 5 && s[2] == ':') {
    if (!Digits(s, 0, 2, h) || !Digits(s, 3, 2, m)) return false;
    pos = 5;
  } else if (s.size() >= 6 && std::isdigit(static_cast<unsigned char>(s[4])) &&
             Digits(s, 0, 2, h) && Digits(s, 2, 2, m) && Digits(s, 4, 2, sec)) {
    pos = 6;
  } else if (s.size() == 4) {
    if (!Digits(s, 0, 2, h) || !Digits(s, 2, 2, m)) return false;
    pos = 4;
  } else if (s.size() == 2) {
    if (!Digits(s, 0, 2, h)) return false;
    pos = 2;
  } else {
    return false;
  }
  if (pos < s.size()) {
    // A fraction may follow seconds only; after hh, hhmm or hh:mm pos is still below 6.
    if (pos < 6 || (s[pos] != '.' && s[pos] != ',')) return false;
    size_t digits = s.size() - pos - 1;
    if (digits < 1 || digits > 3 || !Digits(s, pos + 1, digits, ms)) return false;
    // Scales by the digits given: ".5" reads as 5 and becomes 500, ".25" becomes 250.
    for (size_t i = digits; i < 3; ++i) ms *= 10;
  }
  if (h > 23 || m > 59 || sec > 59) return false;
  time = hours(h) + minutes(m) + seconds(sec) + milliseconds(ms);
  return true;
}

}  // namespace

double IsoStrToFloat(const std::string& text) {
  std::string s = Trim(text);
  std::string_view v = s;
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  // from_chars would accept "inf" and "nan", so no letter but the exponent's passes.
  for (char c : v)
    if (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E') Fail(s, "float");
  double value = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
  // The whole text must be consumed, and a value beyond the range of double, such as 1e999, fails
  // through ec.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) Fail(s, "float");
  return value;
}

std::string FloatToIsoStr(double value) {
  // Not printf: a GUI process runs under the user's locale, whose decimal separator may be ",".
  char buf[40];
  // Fifteen digits hide binary rounding noise: 0.1 + 0.2 is written 0.3.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  return std::string(buf, ec == std::errc() ? end : buf);
}

bool IsoStrToBool(const std::string& text) {
  std::string s = Trim(text), lower;
  for (char c : s) lower += char(std::tolower(static_cast<unsigned char>(c)));
  if (lower == "1" || lower == "true") return true;
  if (lower == "0" || lower == "false") return false;
  Fail(s, "boolean");
}

std::string BoolToIsoStr(bool value) { return value ? "1" : "0"; }

TDate IsoStrToDate(const std::string& text) {
  std::string s = Trim(text);
  std::string rest = s;
  bool hasZone;
  minutes offset;
  // StripZone would take the "-05" of 2024-03-05 for an hour offset, so it runs only on more than
  // 10 characters. "Z" is handled apart because 20240305Z has just 9.
  if (!rest.empty() && (rest.back() == 'Z' || rest.back() == 'z')) {
    rest.pop_back();
  } else if (rest.size() > 10 && !StripZone(rest, hasZone, offset)) {
    Fail(s, "date");
  }
  TDate date;
  if (!ParseDate(rest, date)) Fail(s, "date");
  return date;
}

std::string DateToIsoStr(TDate value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(value.year()), unsigned(value.month()), unsigned(value.day()));
  return buf;
}

TTimeOfDay IsoStrToTime(const std::string& text) {
  std::string s = Trim(text), rest = s;
  bool hasZone;
  minutes offset;
  TTimeOfDay time;
  if (!StripZone(rest, hasZone, offset) || !ParseTime(rest, time)) Fail(s, "time");
  return time;
}

std::string TimeToIsoStr(TTimeOfDay value) {
  // Milliseconds are cut off, not rounded: 09:05:00.900 gives 09:05:00.
  auto total = duration_cast<seconds>(value).count();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(total / 3600 % 24), (long long)(total / 60 % 60),
                (long long)(total % 60));
  return buf;
}

TDateTime IsoStrToDateTime(const std::string& text, bool utc) {
  std::string s = Trim(text);
  std::string datePart, timePart;
  // The separator's index tells the date form: 10 after yyyy-mm-dd, 8 after yyyymmdd. Splitting
  // first keeps the dashes of the date away from StripZone.
  if (s.size() > 11 && (s[10] == 'T' || s[10] == ' ')) {
    datePart = s.substr(0, 10);
    timePart = s.substr(11);
  } else if (s.size() > 9 && (s[8] == 'T' || s[8] == ' ')) {
    datePart = s.substr(0, 8);
    timePart = s.substr(9);
  } else {
    Fail(s, "datetime");
  }
  TDate date;
  TTimeOfDay time;
  bool hasZone;
  minutes offset;
  if (!ParseDate(datePart, date) || !StripZone(timePart, hasZone, offset) || !ParseTime(timePart, time))
    Fail(s, "datetime");
  auto wall = local_days(date) + time;
  TDateTime local = time_point_cast<microseconds>(wall);
  if (hasZone) {
    // The offset is subtracted to reach UTC: 09:05 at +01:00 is 08:05 UTC. With utc that reading
    // is returned in the same type that otherwise holds local time, so the caller must remember
    // which it asked for.
    TUtcTime instant(local.time_since_epoch() - duration_cast<microseconds>(offset));
    return utc ? TDateTime(instant.time_since_epoch()) : UtcToLocal(instant);
  }
  return utc ? TDateTime(LocalToUtc(local).time_since_epoch()) : local;
}

std::string DateTimeToIsoStr(TDateTime value, bool utc, bool withZone) {
  // floor keeps the time of day non-negative before 1970: six hours before the epoch is 18:00 on
  // 1969-12-31, where truncation would give -6 hours on 1970-01-01.
  auto day = floor<days>(value);
  auto time = duration_cast<milliseconds>(value - day);
  std::string out = DateToIsoStr(TDate(day)) + "T" + TimeToIsoStr(time);
  // utc outranks withZone, and the value is then taken to be UTC already.
  if (!utc && !withZone) return out;
  char ms[8];
  std::snprintf(ms, sizeof ms, ".%03lld", (long long)(time.count() % 1000));
  out += ms;
  if (utc) return out + "Z";
  // The offset is looked up for the value's own instant, not for the present, so it follows
  // daylight saving time.
  minutes offset = LocalOffsetAt(LocalToUtc(value));
  if (offset == minutes(0)) return out + "Z";
  // The sign is written separately, so the digits come from the magnitude: -210 minutes gives
  // "-03:30".
  long long m = offset.count() < 0 ? -offset.count() : offset.count();
  char zone[48];
  std::snprintf(zone, sizeof zone, "%s%.02lld:%.02lld", offset.count() < 0 ? "-" : "+", m / 60, m % 60);
  return out + zone;
}
