/*
 * Derives short decimal codes from a secret and a moment, and checks codes typed by a user. Code
 * and Verify both turn the moment into a step number with StepOf and pass it to CodeAtStep, which
 * runs the HMAC and cuts it down to digits. No method changes the key or the settings, so calls
 * need no particular order.
 */
#include "TOTP.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <stdexcept>

TBase32 TBase32::FromText(std::string_view secret) {
  TBase32 key;
  key.FBytes.assign(secret);
  return key;
}

std::string TBase32::Encode() const {
  static constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
  std::string out;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char byte : FBytes) {
    // Only the low `bits` bits are still unread. The letter "f" (0x66) gives 01100 = M and leaves
    // 110, which is padded to 11000 = Y.
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      out += Alphabet[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  if (bits > 0)
    out += Alphabet[(buffer << (5 - bits)) & 31];
  return out;
}

TOTP::TOTP(TBase32 key, int digits, int stepSeconds, TOtpHash hash)
    : FKey(std::move(key)), FDigits(digits), FStepSeconds(stepSeconds), FHash(hash) {
  if (digits < 6 || digits > 9 || stepSeconds <= 0)
    throw std::invalid_argument("A one-time code has 6 to 9 digits and a positive time step.");
}

std::uint32_t TOTP::CodeAtStep(std::int64_t step) const {
  if (FKey.IsEmpty())
    throw std::runtime_error("The one-time-code key is empty.");
  std::array<unsigned char, 8> counter{};
  // The counter is big-endian, so it is filled from the last byte back.
  for (int i = 7; i >= 0; --i, step >>= 8)
    counter[i] = static_cast<unsigned char>(step & 0xFF);
  const EVP_MD* md = FHash == TOtpHash::Sha1 ? EVP_sha1() : FHash == TOtpHash::Sha256 ? EVP_sha256() : EVP_sha512();
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int macLength = 0;
  if (!HMAC(md, FKey.Bytes().data(), static_cast<int>(FKey.Bytes().size()), counter.data(), counter.size(), mac,
            &macLength))
    throw std::runtime_error("Unable to compute the one-time code.");
  // Dynamic truncation (RFC 4226, 5.3).
  const unsigned offset = mac[macLength - 1] & 0x0F;
  const std::uint32_t binary = (std::uint32_t(mac[offset] & 0x7F) << 24) | (std::uint32_t(mac[offset + 1]) << 16) |
                               (std::uint32_t(mac[offset + 2]) << 8) | std::uint32_t(mac[offset + 3]);
  // Nine digits is the limit because 10^9 still fits in 32 bits. Leading zeros are lost: 000042
  // comes back as 42.
  std::uint32_t modulus = 1;
  for (int i = 0; i < FDigits; ++i)
    modulus *= 10;
  return binary % modulus;
}

std::int64_t TOTP::StepOf(TUtcTime moment) const {
  const std::int64_t seconds = std::chrono::floor<std::chrono::seconds>(moment).time_since_epoch().count();
  // Rounds down before 1970 too: with 30-second steps, second -1 is step -1, where plain division
  // would give 0.
  return seconds >= 0 ? seconds / FStepSeconds : (seconds - FStepSeconds + 1) / FStepSeconds;
}

std::uint32_t TOTP::Code(TUtcTime moment) const { return CodeAtStep(StepOf(moment)); }

bool TOTP::Verify(std::int64_t code, TUtcTime moment, int stepsAround) const {
  if (FKey.IsEmpty() || code < 0 || code > 999999999)
    return false;
  const std::int64_t current = StepOf(moment);
  unsigned found = 0;
  for (std::int64_t step = current - stepsAround; step <= current + stepsAround; ++step)
    found |= static_cast<unsigned>(CodeAtStep(step) == static_cast<std::uint32_t>(code));
  return found != 0;
}
