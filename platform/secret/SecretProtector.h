#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Raised when a protected secret cannot be read back (key file missing or damaged, stored value
// altered) or a new key cannot be made. The message never contains the secret or the stored value.
class ESecretError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Protection of secrets kept at rest (API keys, tokens, signature keys, installation passwords).
//
// A protected value is the text "kse1:" followed by the Base64 of a 12-byte random nonce, the
// AES-256-GCM cipher text and the 16-byte tag; the prefix is authenticated with it. The key is 32
// random bytes in a key file of mode 0600, by default MachineKeyFile() (see SettingsFolders.h),
// made on the first Protect. Losing the key file makes every protected value unreadable: the user
// then enters or syncs those secrets again.
//
// A stored value without the prefix is a secret kept in clear by an older version: Unprotect
// returns it as it is, and the next write protects it.
//
// Secrets pass through here as plain strings; callers must never log or show them.
class TSecretProtector {
public:
  static constexpr std::string_view Prefix = "kse1:";

  TSecretProtector();
  explicit TSecretProtector(std::filesystem::path keyFile);

  // The empty text stays empty (nothing to hide; it means "not set"). Throws ESecretError when the
  // key file cannot be read or made.
  std::string Protect(std::string_view clear) const;
  // Throws ESecretError for a protected value that does not decrypt under the key.
  std::string Unprotect(std::string_view stored) const;

  static bool IsProtected(std::string_view stored) { return stored.starts_with(Prefix); }

  const std::filesystem::path& KeyFile() const { return FKeyFile; }

private:
  std::filesystem::path FKeyFile;
};

// The same with the machine key file.
std::string ProtectSecret(std::string_view clear);
std::string UnprotectSecret(std::string_view stored);
