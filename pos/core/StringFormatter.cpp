#include "StringFormatter.h"

#include <MemDataSet.h>

#include <algorithm>

namespace {

std::string GroupThousands(Currency amount) {
  std::string plain = Abs(amount).ToString(2);
  const size_t point = plain.find('.');
  std::string whole = plain.substr(0, point);
  for (int at = int(whole.size()) - 3; at > 0; at -= 3) whole.insert(size_t(at), ",");
  const bool negative = amount < Currency{} && plain.find_first_not_of("0.") != std::string::npos;
  return (negative ? "-" : "") + whole + plain.substr(point);
}

}  // namespace

std::string FormatCurrencyValue(Currency value, std::string_view symbol) {
  if (symbol.empty()) return GroupThousands(value);
  const bool negative = value < Currency{};
  return (negative ? "-" : "+") + std::string(symbol) + " " + GroupThousands(Abs(value));
}

void FormatFieldCurrency(const std::optional<Currency>& value, std::string& text, std::string_view symbol) {
  if (value) text = FormatCurrencyValue(*value, symbol);
  else text = symbol.empty() ? "0.00" : std::string(symbol) + " 0.00";
}

void FormatFieldCurrency(const TField& field, std::string& text, std::string_view symbol) {
  FormatFieldCurrency(field.IsNull() ? std::nullopt : std::optional<Currency>(field.AsCurrency()), text, symbol);
}

Currency ParseCurrency(std::string_view text) {
  std::string plain(text);
  std::erase(plain, ',');
  return Currency::Parse(plain);
}

Currency ParseCurrencyDef(std::string_view text) {
  std::string plain(text);
  std::erase(plain, ',');
  Currency value;
  return Currency::TryParse(plain, value) ? value : Currency{};
}

std::string BuildDecimalMask(int decimals) {
  return decimals <= 0 ? "0" : "0." + std::string(size_t(decimals), '0');
}
