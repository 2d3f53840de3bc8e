/*
 * Expands a document-number pattern in one pass from left to right, copying literal characters and
 * replacing the number field and the date token where they stand. Small readers recognise a field
 * and report where it ends, and the formatters then produce its text. The main loop keeps track of
 * which fields it has met, so a repeated field or a missing number is an error and not a malformed
 * document number.
 */
#include "DocNoPattern.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

std::string Padded(long long value, std::size_t run) {
  std::string text = std::to_string(value);
  // A single letter leaves the value as it is, a doubled one fills it to two digits: month 3 is
  // "3" for "m" and "03" for "mm".
  if (run >= 2 && text.size() < 2) text.insert(0, 2 - text.size(), '0');
  return text;
}

std::string FormatDate(std::string_view name, TDateTime moment) {
  using namespace std::chrono;
  const auto dayPoint = floor<days>(moment);
  const year_month_day ymd{dayPoint};
  const hh_mm_ss<microseconds> time{moment - dayPoint};
  std::string out;
  char previous = 0;
  for (std::size_t i = 0; i < name.size();) {
    const char letter = char(std::tolower(static_cast<unsigned char>(name[i])));
    std::size_t run = 1;
    while (i + run < name.size() && std::tolower(static_cast<unsigned char>(name[i + run])) == letter) ++run;
    // Only the year may have more than two letters; "mmm" is refused here before any value is
    // formatted.
    if (letter != 'y' && run > 2) throw EDocNoPatternError("Unsupported date letters \"" + std::string(name.substr(i, run)) + "\" in a document-number pattern.");
    switch (letter) {
      case 'y': {
        const int year = int(ymd.year());
        // One or two letters give the year within its century, padded to two digits even for a
        // single "y"; three or more give the year in full.
        out += run <= 2 ? Padded(year % 100, 2) : std::to_string(year);
        break;
      }
      case 'm':
        // The token holds letters only, so the previous run directly adjoins this one: "hhmm"
        // gives minutes, "yymm" the month. After "nn" or "ss" it is the month again.
        out += previous == 'h' ? Padded(time.minutes().count(), run) : Padded(unsigned(ymd.month()), run);
        break;
      case 'd': out += Padded(unsigned(ymd.day()), run); break;
      case 'h': out += Padded(time.hours().count(), run); break;
      case 'n': out += Padded(time.minutes().count(), run); break;
      case 's': out += Padded(time.seconds().count(), run); break;
      default:
        throw EDocNoPatternError("Unsupported date letter \"" + std::string(1, name[i]) + "\" in a document-number pattern.");
    }
    previous = letter;
    i += run;
  }
  return out;
}

// "%" [-] [width] [. precision] "d" at text[at]; false when the text there is no such field.
bool ReadNumberField(std::string_view text, std::size_t at, std::size_t& end, bool& leftAlign, std::size_t& width,
                     std::size_t& precision) {
  std::size_t i = at + 1;
  leftAlign = i < text.size() && text[i] == '-';
  if (leftAlign) ++i;
  // Both counts start at 0, meaning no padding, and are held to 100 after each digit read, so a
  // long run of digits can neither overflow nor ask for endless padding.
  width = precision = 0;
  while (i < text.size() && IsDigit(text[i])) width = std::min<std::size_t>(width * 10 + (text[i++] - '0'), 100);
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i]))
      precision = std::min<std::size_t>(precision * 10 + (text[i++] - '0'), 100);
  }
  if (i >= text.size() || (text[i] != 'd' && text[i] != 'D')) return false;
  end = i + 1;
  return true;
}

std::string FormatNumber(std::int64_t number, bool leftAlign, std::size_t width, std::size_t precision) {
  const bool negative = number < 0;
  // Magnitude in unsigned arithmetic, so the smallest 64-bit number has one too.
  const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(number) : std::uint64_t(number);
  std::string digits = std::to_string(magnitude);
  // Zeros go in before the sign, so the precision counts digits only. For -7 with precision 3 and
  // width 6 the text becomes "007", then "-007", then two blanks in front, or behind when
  // left-aligned.
  if (digits.size() < precision) digits.insert(0, precision - digits.size(), '0');
  if (negative) digits.insert(0, 1, '-');
  if (digits.size() < width) {
    if (leftAlign) digits.append(width - digits.size(), ' ');
    else digits.insert(0, width - digits.size(), ' ');
  }
  return digits;
}

// "{@" letters "}" at text[at]; the letters' end (the "}") in close.
bool ReadDateToken(std::string_view text, std::size_t at, std::size_t& close) {
  if (text.substr(at, 2) != "{@") return false;
  std::size_t i = at + 2;
  while (i < text.size() && IsLetter(text[i])) ++i;
  // Without a letter or a closing brace this is no date token, and the caller copies the brace as
  // literal text; "{@}" therefore appears unchanged.
  if (i == at + 2 || i >= text.size() || text[i] != '}') return false;
  close = i;
  return true;
}

}  // namespace

std::string FormatDocNo(std::string_view APattern, TDateTime AMoment, std::int64_t ANumber) {
  // An empty pattern must leave before the loop, or the check for a missing number field would
  // reject it.
  if (APattern.empty()) return {};
  std::string out;
  bool hadDate = false, hadNumber = false;
  for (std::size_t i = 0; i < APattern.size();) {
    std::size_t end = 0, width = 0, precision = 0;
    bool leftAlign = false;
    if (APattern[i] == '%') {
      if (!ReadNumberField(APattern, i, end, leftAlign, width, precision))
        throw EDocNoPatternError("The document-number pattern \"" + std::string(APattern) +
                                 "\" has a \"%\" that starts no number field.");
      if (hadNumber)
        throw EDocNoPatternError("The document-number pattern \"" + std::string(APattern) + "\" has more than one number field.");
      hadNumber = true;
      out += FormatNumber(ANumber, leftAlign, width, precision);
      i = end;
    } else if (ReadDateToken(APattern, i, end)) {
      if (hadDate)
        throw EDocNoPatternError("The document-number pattern \"" + std::string(APattern) + "\" has more than one date.");
      hadDate = true;
      // The slice leaves out "{@" and "}". In "T01-{@yymmdd}/%.5d" the token starts at 4 and its
      // brace is at 12, so six letters from position 6 are formatted and reading goes on at 13.
      out += FormatDate(APattern.substr(i + 2, end - i - 2), AMoment);
      i = end + 1;
    } else {
      out += APattern[i++];
    }
  }
  if (!hadNumber)
    throw EDocNoPatternError("The document-number pattern \"" + std::string(APattern) + "\" has no number field.");
  return out;
}

// The characters are refused anywhere in the code, even a lone brace that FormatDocNo would copy,
// because the text that follows the code could complete it into a token.
void CheckDocNoTerminalCode(std::string_view ATerminalCode) {
  if (ATerminalCode.find_first_of("%{}") != std::string_view::npos)
    throw std::runtime_error("The terminal code \"" + std::string(ATerminalCode) +
                             "\" cannot head a document number: it must not hold \"%\", \"{\" or \"}\".");
}
