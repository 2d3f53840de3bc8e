/*
 * Turns the discount text of a promotion rule into an amount or a percentage. The text is trimmed,
 * a closing percent sign is cut off and remembered, and the rest is read as a number, first with a
 * point and then in the decimal form of the process locale.
 */
#include "Promotion.DiscountValue.h"

#include <clocale>
#include <string_view>

namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// A number in "." form, else in the decimal form of the process locale (when that differs).
bool TryReadNumber(std::string_view text, Currency& value) {
  if (Currency::TryParse(text, value)) return true;
  const std::lconv* conv = std::localeconv();
  const std::string_view point = conv && conv->decimal_point ? conv->decimal_point : ".";
  if (point == "." || point.empty() || text.find('.') != std::string_view::npos) return false;
  const std::size_t at = text.find(point);
  if (at == std::string_view::npos) return false;
  // With a decimal comma, "12,5" becomes "12.5" for the second try.
  const std::string dotted = std::string(text.substr(0, at)) + "." + std::string(text.substr(at + point.size()));
  return Currency::TryParse(dotted, value);
}

}  // namespace

void ParsePromotionDiscount(const std::string& text, const std::string& ruleCode, Currency& amount,
                            Currency& percent) {
  amount = Currency();
  percent = Currency();
  std::string_view value = Trim(text);
  if (value.empty()) return;

  const auto invalid = [&] {
    return EConvertError("Invalid DISCVALUE \"" + text + "\" for promotion " + ruleCode + ".");
  };
  bool isPercent = false;
  const std::size_t sign = value.find('%');
  if (sign != std::string_view::npos) {
    // The sign may only close the text, so "%5" and "5%%" are refused: in both, the first sign is
    // not the last character.
    if (sign != value.size() - 1) throw invalid();
    isPercent = true;
    value = Trim(value.substr(0, sign));
  }
  Currency number;
  if (!TryReadNumber(value, number)) throw invalid();
  if (number < Currency()) {
    throw EConvertError("Negative DISCVALUE \"" + text + "\" for promotion " + ruleCode + ".");
  }
  (isPercent ? percent : amount) = number;
}
