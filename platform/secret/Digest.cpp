/*
 * Wraps OpenSSL's one-shot SHA-256 and HMAC calls, returning raw bytes that a separate step can
 * write as hex.
 */
#include "Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <stdexcept>

std::string BytesToHex(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, so that bytes above 127 do not give a negative index: 0xa0 yields indices 10 and 0,
  // "a0".
  for (const unsigned char c : bytes) {
    hex += Digits[c >> 4];
    hex += Digits[c & 15];
  }
  return hex;
}

std::string SHA256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string SHA256Hex(std::string_view bytes) { return BytesToHex(SHA256(bytes)); }

std::string HMACSHA256(std::string_view key, std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
            data.size(), digest, &length))
    throw std::runtime_error("HMAC-SHA256 failed");
  std::string result(reinterpret_cast<const char*>(digest), length);
  // Wipes the stack copy once the result holds the bytes; a plain memset here could be optimised
  // away.
  OPENSSL_cleanse(digest, sizeof digest);
  return result;
}
