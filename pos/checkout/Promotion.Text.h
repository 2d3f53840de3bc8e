#pragma once

#include <AsciiText.h>

#include <string>

// Promotion codes, units and categories compare with SameTextAscii: the case of the letters A to Z
// only, no locale rules, other letters as they stand.

inline std::string UpperAscii(std::string text) { return UpperAsciiText(text); }
