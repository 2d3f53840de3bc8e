/*
 * Small stateless conversions for terminal messages: bytes to hex, money to whole cents, the clock
 * to a fixed-width stamp, and a port setting to a usable name.
 */
#include "TerminalText.h"

#include <AsciiText.h>
#include <GeneralHelpers.h>

#include <chrono>
#include <ctime>

std::string HexText(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char byte : bytes) {
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    hex += Digits[static_cast<std::uint8_t>(byte) >> 4];
    hex += Digits[static_cast<std::uint8_t>(byte) & 0x0F];
  }
  return hex;
}

std::int64_t AmountInCents(Currency amount) {
  // Four decimals to cents: divide the raw value by 100, halves to even.
  const std::int64_t raw = amount.Raw();
  // Division truncates toward zero, so the remainder keeps the sign of the amount and each sign
  // needs its own test. Raw 12350 gives 123 rest 50 and, 123 being odd, becomes 124; raw 12450
  // stays 124.
  std::int64_t cents = raw / 100;
  const std::int64_t rest = raw % 100;
  if (rest > 50 || (rest == 50 && cents % 2 != 0)) ++cents;
  if (rest < -50 || (rest == -50 && cents % 2 != 0)) --cents;
  return cents;
}

std::string TransactionTimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return FormatText("%04d%02d%02d%02d%02d%02d%03d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis));
}

std::string NormaliseTerminalPort(std::string_view setting) {
  std::string port = TrimText(setting);
  if (port.empty() || port == "0") return {};
  if (port.starts_with("/dev/")) return port;
  // "com3" becomes "COM3", and so does a bare "3" through the last line.
  if (port.size() >= 3 && SameTextAscii(port.substr(0, 3), "COM")) return UpperAsciiText(port);
  return "COM" + port;
}
