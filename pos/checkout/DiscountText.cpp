/*
 * Turns a discount text into parts and works them off one after another against an amount of
 * money. Checking and calculating go through the same splitting, trimming and percent stripping,
 * so both see the same parts; a text that passes the check can still overflow when applied. Money
 * is handled as raw scaled integers, widened to 128 bits for products and narrowed only after a
 * range check.
 */
#include "DiscountText.h"

#include <GeneralHelpers.h>

#include <limits>

namespace {

using Int128 = __int128;

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// n / d rounded to the nearest whole number, halves to even. d > 0.
Int128 DivideHalfEven(Int128 n, Int128 d) {
  Int128 q = n / d;
  Int128 r = n % d;
  if (r < 0) r = -r;
  // On an exact half only an odd quotient moves: 5/2 stays at 2, while 7/2 goes from 3 to 4. The
  // direction comes from n, not q, because q may have been cut to 0: -3/4 has q = 0 and must
  // become -1.
  if (2 * r > d || (2 * r == d && q % 2 != 0)) q += n < 0 ? -1 : 1;
  return q;
}

// Reads a quoted part starting at the opening quote; leaves `pos` after the closing quote.
std::string ReadQuoted(std::string_view text, std::size_t& pos) {
  std::string part;
  ++pos;
  while (pos < text.size()) {
    if (text[pos] == '"') {
      if (pos + 1 < text.size() && text[pos + 1] == '"') {
        part += '"';
        pos += 2;
        continue;
      }
      ++pos;
      break;
    }
    part += text[pos++];
  }
  return part;
}

}  // namespace

std::vector<std::string> SplitDiscountText(std::string_view raw) {
  std::string text = TrimText(raw);
  for (char& c : text)
    if (c == '+') c = '&';
  text = TrimText(text);

  std::vector<std::string> parts;
  std::size_t pos = 0;
  const std::size_t n = text.size();
  while (pos < n) {
    if (text[pos] == '"') {
      parts.push_back(ReadQuoted(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < n && !IsBlank(text[pos]) && text[pos] != '&') ++pos;
      parts.emplace_back(text.substr(start, pos - start));
    }
    while (pos < n && IsBlank(text[pos])) ++pos;
    // At most one "&" is consumed per round, so in "5&&2" the next round starts on the second "&"
    // and yields the empty part between them. Blanks around a "&" belong to that one separator: "5
    // & 2%" has two parts, not three.
    if (pos < n && text[pos] == '&') {
      // A "&" that ends the text still separates: an empty part follows it.
      if (pos + 1 == n) parts.emplace_back();
      ++pos;
      while (pos < n && IsBlank(text[pos])) ++pos;
    }
  }
  return parts;
}

bool StripPercentSign(std::string& part) {
  if (part.empty() || part.back() != '%') return false;
  part.pop_back();
  part = TrimText(part);
  return true;
}

bool IsValidDiscountText(std::string_view text) {
  if (TrimText(text).empty()) return true;
  for (const std::string& raw : SplitDiscountText(text)) {
    std::string part = TrimText(raw);
    StripPercentSign(part);
    Currency ignored;
    if (!Currency::TryParse(part, ignored)) return false;
  }
  return true;
}

Currency PercentOf(Currency value, Currency factor) {
  const Int128 product = DivideHalfEven(Int128(value.Raw()) * factor.Raw(), Currency::Scale);
  const Int128 result = DivideHalfEven(product, 100);
  if (result > std::numeric_limits<std::int64_t>::max() || result < std::numeric_limits<std::int64_t>::min())
    throw ECurrencyOverflow("Currency value out of range");
  return Currency::FromRaw(std::int64_t(result));
}

// The order of the parts matters, since each percentage works on what the earlier parts left: 100
// with "10%+5" goes to 90 and then 85, but with "5+10%" to 95 and then 85.5.
Currency ApplyDiscountText(Currency value, std::string_view text) {
  for (const std::string& raw : SplitDiscountText(text)) {
    std::string part = TrimText(raw);
    if (StripPercentSign(part)) {
      const Currency n = Currency::Parse(part);
      // 100 − n in raw units cannot overflow 128 bits; PercentOf checks the result.
      const Int128 remaining = Int128(Currency(100).Raw()) - n.Raw();
      if (remaining > std::numeric_limits<std::int64_t>::max() || remaining < std::numeric_limits<std::int64_t>::min())
        throw ECurrencyOverflow("Currency value out of range");
      value = PercentOf(value, Currency::FromRaw(std::int64_t(remaining)));
    } else {
      value -= Currency::Parse(part);
    }
  }
  return value;
}
