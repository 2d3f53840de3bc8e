/*
 * Splits a form body at "&" and then at the first "=", and decodes the parts only afterwards, so
 * an encoded "%26" or "%3D" stays inside its name or value.
 */
#include "WebParams.h"

#include <algorithm>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // "%41" gives 4 * 16 + 1 = 65, the letter A; the index then skips both digits.
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      // A "%" without two hex digits after it is kept: "100%" stays "100%".
      out += c;
    }
  }
  return out;
}

}  // namespace

TIWParams TIWParams::FromFormBody(std::string_view body) {
  TIWParams params;
  std::size_t start = 0;
  while (start < body.size()) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      // A name without "=" gets an empty value; Has tells that apart from a missing name, Value
      // does not.
      if (eq == std::string_view::npos)
        params.Add(FormDecode(pair), {});
      else
        params.Add(FormDecode(pair.substr(0, eq)), FormDecode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return params;
}

bool TIWParams::Has(std::string_view name) const {
  return std::any_of(FPairs.begin(), FPairs.end(), [&](const TPair& p) { return p.first == name; });
}

std::string TIWParams::Value(std::string_view name) const {
  for (const TPair& p : FPairs)
    if (p.first == name) return p.second;
  return {};
}
