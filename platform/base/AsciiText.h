#pragma once

#include <algorithm>
#include <string>
#include <string_view>

// Letter case of ASCII letters only, whatever the C library's locale. Qt sets the user's locale at
// start-up, and there toupper and tolower may map ASCII letters to other ones (in Turkish 'i'
// upper-cases to a dotted capital I). Names, keys and identifiers of the program are ASCII.

constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

inline std::string UpperAsciiText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), UpperAscii);
  return out;
}

// True when the texts are equal ignoring the letter case of ASCII letters.
inline bool SameTextAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}
