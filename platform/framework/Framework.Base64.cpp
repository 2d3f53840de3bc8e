/*
 * Converts bytes to Base64 text and back, in the standard alphabet and in the URL form. The URL
 * functions do no bit work of their own: they swap the two differing characters, handle the
 * padding and leave the rest to the standard pair. Malformed text throws std::invalid_argument.
 */
#include "Framework.Base64.h"

#include <stdexcept>

namespace Framework {
namespace {
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}
}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    unsigned block = 0;
    for (std::size_t k = 0; k < 3; ++k)
      block = (block << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes fills n + 1 characters and padding takes the rest: the single byte "M"
    // gives "TQ==".
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? Alphabet[(block >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

std::string Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) throw std::invalid_argument("Not Base64 text");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    unsigned block = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int value = ValueOf(c);
      // Padding counts only as the third or fourth character of the last group. Once one is seen,
      // anything but another is refused, so "TQ=A" throws.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        ++padding;
        value = 0;
      } else if (value < 0 || padding > 0) {
        throw std::invalid_argument("Not Base64 text");
      }
      block = (block << 6) | unsigned(value);
    }
    // Each padding character stands for one byte less: "TQ==" has two, so only the top byte of the
    // block is kept.
    for (int k = 0; k < 3 - padding; ++k) out += char((block >> (16 - 8 * k)) & 0xFF);
  }
  return out;
}

std::string Base64UrlEncode(std::string_view bytes) {
  std::string text = Base64Encode(bytes);
  while (!text.empty() && text.back() == '=') text.pop_back();
  for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
  return text;
}

std::string Base64UrlDecode(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) {
    // Must come before the swap, after which these characters could not be told from translated
    // ones.
    if (c == '+' || c == '/') throw std::invalid_argument("Not Base64url text");
    c = c == '-' ? '+' : c == '_' ? '/' : c;
  }
  // One character left over carries six bits, too few for a byte, so no padding could complete it.
  if (standard.size() % 4 == 1) throw std::invalid_argument("Not Base64url text");
  // Adds padding only where the text has none: "TQ" gets two signs, a length divisible by four
  // gets zero. Text with its own padding is left for Base64Decode to judge.
  if (standard.find('=') == std::string::npos) standard.append((4 - standard.size() % 4) % 4, '=');
  return Base64Decode(standard);
}

}  // namespace Framework
