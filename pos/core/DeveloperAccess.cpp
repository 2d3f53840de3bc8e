/*
 * Turns the typed answer into a number and checks it against the secret stored on this machine;
 * bad input and a missing secret both simply give false.
 */
#include "DeveloperAccess.h"

#include "GeneralHelpers.h"
#include "MachineSettings.h"
#include "TOTP.h"

#include <charconv>
#include <cstdint>

bool VerifyDeveloperAccessCode(const std::string& answer, TUtcTime now) {
  const std::string text = TrimText(answer);
  std::int64_t code = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), code);
  // Parsing must consume the whole text: "123 456" stops at the space and fails. Leading zeros are
  // harmless, as "012345" is compared as 12345.
  if (text.empty() || error != std::errc() || end != text.data() + text.size())
    return false;
  const std::optional<std::string> secret = ReadMachineSecret(MachineKeys::DeveloperAccessSecret);
  if (!secret || secret->empty())
    return false;
  // The key is at most 255 characters; a longer stored text contributes its first 255.
  return TOTP(TBase32::FromText(secret->substr(0, 255))).Verify90s(code, now);
}
