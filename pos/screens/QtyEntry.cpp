/*
 * Checks quantities at two moments: key by key while a text is being edited, and as a whole once
 * it is entered. The key check works on the text as it would become and changes nothing itself, so
 * the caller applies the key. Both share one count of decimals; the final conversion is left to
 * Currency.
 */
#include "QtyEntry.h"

#include <algorithm>

namespace {

bool TooManyDecimals(const std::string& AText, int ADecimals) {
  const std::size_t sep = AText.find(QtySeparator);
  return sep != std::string::npos && int(AText.size() - sep - 1) > ADecimals;
}

}  // namespace

std::optional<std::string> TypeQtyKey(const std::string& AText, int ASelStart, int ASelEnd, char AKey, int ADecimals) {
  const bool digit = AKey >= '0' && AKey <= '9';
  if (!digit && AKey != QtySeparator) return std::nullopt;
  if (AKey == QtySeparator && AText.find(QtySeparator) != std::string::npos) return std::nullopt;
  const int size = int(AText.size());
  // The selection may come in either direction or lie outside the text. "12.5" with 1 to 3
  // selected and key '7' gives "1" + "7" + "5", so "175".
  const int start = std::clamp(std::min(ASelStart, ASelEnd), 0, size);
  const int end = std::clamp(std::max(ASelStart, ASelEnd), 0, size);
  std::string text = AText.substr(0, start) + AKey + AText.substr(end);
  // Measured on the result, so with three decimals "1.234" refuses another digit at its end but
  // lets its selected "4" be replaced.
  if (TooManyDecimals(text, ADecimals)) return std::nullopt;
  return text;
}

// A leading minus passes the character scan so that "-5" gets the message about negatives instead
// of the one about digits. AQty is written only on success and keeps its old value with every
// message.
std::string ValidateTypedQty(const std::string& AText, int ADecimals, Currency& AQty) {
  int separators = 0;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (c == QtySeparator) {
      ++separators;
    } else if (c == '-' && i == 0) {
    } else if (c < '0' || c > '9') {
      return "Quantity can contain only digits.";
    }
  }
  if (separators > 1) return "Quantity can contain only one decimal separator.";
  if (TooManyDecimals(AText, ADecimals))
    return "Quantity supports a maximum of " + std::to_string(ADecimals) + " decimal places.";
  Currency qty;
  if (!Currency::TryParse(AText, qty)) return "Invalid quantity.";
  if (qty < Currency()) return "Quantity cannot be negative.";
  AQty = qty;
  return {};
}

std::optional<Currency> ParseQtyBox(const std::string& AText) {
  Currency qty;
  if (!Currency::TryParse(AText, qty)) return std::nullopt;
  return qty;
}
