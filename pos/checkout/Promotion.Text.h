#pragma once

#include <string>

// Promotion codes compare without regard to the case of the letters A to Z only: no locale rules,
// other letters as they stand.
bool SameTextAscii(const std::string& a, const std::string& b);
std::string UpperAscii(std::string text);
