/*
 * Reads typed numbers and scale labels with integer arithmetic only, so no binary fraction can
 * change a price or a weight. Texts become a whole number plus a count of decimals, and
 * ShiftRounded moves that to the four decimals of Currency's raw value. Text that does not fit the
 * format gives an empty result, while a label value too large for Currency throws when it is asked
 * for.
 */
#include "SearchText.h"

#include <AsciiText.h>
#include <GeneralHelpers.h>

#include <algorithm>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::int64_t Pow10(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// numerator / 10^shift, rounded halves away from zero; shift may be negative (a multiplication).
// None when the result leaves the 64-bit range.
std::optional<std::int64_t> ShiftRounded(__int128 numerator, int shift) {
  __int128 result;
  if (shift <= 0) {
    result = numerator;
    for (int i = 0; i < -shift; ++i) result *= 10;
  } else {
    // 10^39 no longer fits into 128 bits. The numbers passed in here have at most 30 digits, so
    // dividing them by that much rounds to zero anyway.
    if (shift > 38) return std::int64_t(0);
    __int128 divisor = 1;
    for (int i = 0; i < shift; ++i) divisor *= 10;
    const bool negative = numerator < 0;
    const __int128 magnitude = negative ? -numerator : numerator;
    result = magnitude / divisor;
    // Works on the magnitude so that halves move away from zero on both sides: 25 shifted by 1
    // gives 3, and -25 gives -3.
    if ((magnitude % divisor) * 2 >= divisor) ++result;
    if (negative) result = -result;
  }
  if (result > std::numeric_limits<std::int64_t>::max() || result < std::numeric_limits<std::int64_t>::min())
    return std::nullopt;
  return std::int64_t(result);
}

}  // namespace

std::optional<Currency> ParseSearchNumber(std::string_view AText) {
  std::size_t i = 0;
  bool negative = false;
  if (i < AText.size() && (AText[i] == '+' || AText[i] == '-')) negative = AText[i++] == '-';
  __int128 digits = 0;
  int decimals = 0;
  int count = 0;
  bool point = false;
  for (; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == '.' && !point) {
      point = true;
    } else if (IsDigit(c)) {
      // The limit counts leading zeros too. Thirty digits, even multiplied by 10^4 below, stay
      // well inside 128 bits.
      if (count >= 30) return std::nullopt;
      digits = digits * 10 + (c - '0');
      ++count;
      if (point) ++decimals;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0) return std::nullopt;
  // "2.5" is 25 with one decimal, so shift -3 gives raw 25000. "0.00005" is 5 with five decimals,
  // so shift 1 rounds 0.5 up to raw 1.
  const std::optional<std::int64_t> raw = ShiftRounded(negative ? -digits : digits, decimals - 4);
  if (!raw) return std::nullopt;
  return Currency::FromRaw(*raw);
}

Currency RoundHalfAway(Currency AValue, int ADecimals) {
  const int shift = 4 - std::clamp(ADecimals, 0, 4);
  const std::int64_t unit = Pow10(shift);
  // 1.2345 to two decimals: raw 12345 shifted by 2 is 123, times 100 is 12300. The result can be
  // dereferenced unchecked because a shift of 0 to 4 never enlarges the value.
  return Currency::FromRaw(*ShiftRounded(AValue.Raw(), shift) * unit);
}

bool IsValidEAN13(std::string_view AText) {
  if (AText.size() != 13) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 13; ++i) {
    if (!IsDigit(AText[i])) return false;
    if (i < 12) sum += (AText[i] - '0') * (i % 2 == 0 ? 1 : 3);
  }
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten. For 4006381333931 the
  // sum is 89, so the check digit is 1.
  return AText[12] - '0' == (10 - sum % 10) % 10;
}

Currency TWeightLabel::ScaleValue(int ADecimals) const {
  const int decimals = std::clamp(ADecimals, 0, 4);
  // Rounds once, to the wanted decimals; the second shift only multiplies. 12345 with three scale
  // decimals, asked for two, becomes 1235 and then raw 123500, which is 12.35.
  const std::optional<std::int64_t> rounded = ShiftRounded(ScaleNumber, ScaleDecimal - decimals);
  if (!rounded) throw ECurrencyOverflow("Weight label value out of range");
  const std::optional<std::int64_t> raw = ShiftRounded(__int128(*rounded), decimals - 4);
  if (!raw) throw ECurrencyOverflow("Weight label value out of range");
  return Currency::FromRaw(*raw);
}

std::optional<TWeightLabel> ParseWeightBarcode(std::string_view AText, const TWeightSettings& ASettings) {
  const std::string text = UpperAsciiText(TrimText(AText));
  if (!ASettings.Enable || !text.starts_with(ASettings.Prefix)) return std::nullopt;
  if (ASettings.CheckDigit && !IsValidEAN13(text)) return std::nullopt;
  // A start below 1 counts as 1, an end past the text is cut by substr, and a reversed or outlying
  // range gives an empty part.
  const auto part = [&text](int first, int last) {
    const std::size_t from = std::size_t(std::max(first, 1) - 1);
    if (from >= text.size() || last < first) return std::string();
    return text.substr(from, std::size_t(last - std::max(first, 1) + 1));
  };
  const std::string scale = part(ASettings.ScaleStart, ASettings.ScaleEnd);
  // Eighteen digits always fit into 64 bits, so the loop below cannot overflow.
  if (scale.empty() || scale.size() > 18) return std::nullopt;
  std::int64_t number = 0;
  for (char c : scale) {
    if (!IsDigit(c)) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  TWeightLabel label;
  // The item range is read separately from the prefix, which is put in front of it to form the
  // barcode.
  label.ItemBarcode = ASettings.Prefix + part(ASettings.ItemStart, ASettings.ItemEnd);
  label.ScaleNumber = number;
  label.ScaleDecimal = std::clamp(ASettings.ScaleDecimal, 0, 30);
  return label;
}
