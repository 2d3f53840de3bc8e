#pragma once

#include "DateTime.h"

#include <cstdint>
#include <string>
#include <string_view>

// The key of a one-time-code generator: the secret's bytes as they stand. Authenticator apps take
// a key as Base32 text, which Encode gives.
class TBase32 {
public:
  TBase32() = default;
  static TBase32 FromText(std::string_view secret);

  const std::string& Bytes() const { return FBytes; }
  bool IsEmpty() const { return FBytes.empty(); }
  // RFC 4648 Base32, upper case, without padding (the form authenticator apps expect).
  std::string Encode() const;

private:
  std::string FBytes;
};

enum class TOtpHash { Sha1, Sha256, Sha512 };

// Time-based one-time codes (RFC 6238 over the HOTP of RFC 4226): a code of `Digits` decimal
// digits for each `StepSeconds` since the Unix epoch.
class TOTP {
public:
  explicit TOTP(TBase32 key, int digits = 6, int stepSeconds = 30, TOtpHash hash = TOtpHash::Sha1);

  // The code for the time step holding `moment`. Throws std::runtime_error for an empty key.
  std::uint32_t Code(TUtcTime moment) const;
  // True when `code` is the code of the step holding `moment` or of one of the `stepsAround`
  // steps before or after it. An empty key and negative or oversized codes never verify; the
  // candidates are all computed and compared without an early exit.
  bool Verify(std::int64_t code, TUtcTime moment, int stepsAround) const;
  // The 90-second window: the step before, the current one and the one after (30-second steps).
  bool Verify90s(std::int64_t code, TUtcTime moment) const { return Verify(code, moment, 1); }

private:
  std::int64_t StepOf(TUtcTime moment) const;
  std::uint32_t CodeAtStep(std::int64_t step) const;

  TBase32 FKey;
  int FDigits;
  int FStepSeconds;
  TOtpHash FHash;
};
