#pragma once

#include <Currency.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Text helpers the card-terminal protocols share: hex traces, amounts in cents, transaction stamps
// and the port setting.

// printf-style formatting into a string; for the short protocol messages (at most 255 characters).
template <typename... TArgs>
std::string FormatText(const char* format, TArgs... args) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

// The bytes as upper-case hex, two digits a byte.
std::string HexText(std::string_view bytes);
// The amount in whole cents, halves to even. No range check: each terminal has its own limits.
std::int64_t AmountInCents(Currency amount);
// Local time now as "yyyymmddhhnnsszzz" (17 digits), the front of the terminals' transaction ids.
std::string TransactionTimeStamp();
// The port of a setting: trimmed; "" or "0" none; "COMn" upper-cased; a /dev path as it stands;
// anything else gets "COM" in front.
std::string NormaliseTerminalPort(std::string_view setting);
