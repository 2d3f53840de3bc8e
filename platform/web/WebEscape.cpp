/*
 * Rewrites text for script literals, HTML and URLs, in one pass over its bytes. The two HTML
 * functions share EscapeHtml and differ only in whether quotes are replaced. Escape a text once,
 * where it is written out: a second pass would escape the ampersands, backslashes or percent signs
 * of the first.
 */
#include "WebEscape.h"

#include <cstdio>

namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
  // Backslash, "u", four digits and the final zero take 7 bytes; the largest code passed here is
  // 0x2029, so four digits suffice.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04X", code);
  out += buffer;
}

std::string EscapeHtml(std::string_view text, bool quotes) {
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (quotes) out += "&quot;"; else out += c;
        break;
      case '\'':
        if (quotes) out += "&#39;"; else out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string ScriptString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up are negative and would wrongly pass the c < 0x20
    // test below.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // U+2028 and U+2029 end a line in older script engines: E2 80 A8 / E2 80 A9.
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      AppendUnicodeEscape(out, static_cast<unsigned char>(text[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
      // Skips two of the three bytes; the loop's own ++i steps over the third.
      i += 2;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '<': case '>': case '&': case '\'': AppendUnicodeEscape(out, c); break;
      default:
        if (c < 0x20 || c == 0x7F) AppendUnicodeEscape(out, c);
        else out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

std::string HtmlText(std::string_view text) { return EscapeHtml(text, false); }

std::string HtmlAttribute(std::string_view text) { return EscapeHtml(text, true); }

std::string UrlComponent(std::string_view text) {
  static const char Hex[] = "0123456789ABCDEF";
  std::string out;
  // The worst case: each byte becomes "%" and two digits.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else {
      out += '%';
      // High half first: byte 0xE9 gives 14 and 9, so "%E9".
      out += Hex[c >> 4];
      out += Hex[c & 0x0F];
    }
  }
  return out;
}
