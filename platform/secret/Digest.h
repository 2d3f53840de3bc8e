#pragma once

#include <string>
#include <string_view>

// SHA-256 and HMAC-SHA256 over byte strings, for request signatures and key derivation. Results
// are raw bytes unless the name says hex. Each throws std::runtime_error when OpenSSL fails.

// Lower-case hexadecimal, two digits a byte.
std::string BytesToHex(std::string_view bytes);
// The 32-byte SHA-256 digest.
std::string SHA256(std::string_view bytes);
// The SHA-256 digest as 64 lower-case hexadecimal digits.
std::string SHA256Hex(std::string_view bytes);
// The 32-byte HMAC-SHA256 of `data` under `key`; no copy of the key outlives the call.
std::string HMACSHA256(std::string_view key, std::string_view data);
