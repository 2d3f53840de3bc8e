#pragma once

#include <string>
#include <string_view>

// A stored password or PIN hash in crypt(3) text form ("$y$...", "$6$...", "$2b$...").
// New hashes are yescrypt with a fresh random salt; checking accepts every format libxcrypt knows,
// so hashes written by other tools (mkpasswd, openssl passwd) keep working.
class THash_Password {
public:
  THash_Password() = default;

  // Wraps a stored hash text as it stands (empty when the account has none).
  static THash_Password FromText(std::string text);
  // A new yescrypt hash of `password`. Throws std::invalid_argument for a password holding a NUL
  // character and std::runtime_error when the system cannot hash.
  static THash_Password Make(std::string_view password);

  const std::string& ToText() const { return FText; }

  // True when `password` matches `hashText`. An empty, malformed or locked ("*", "!") hash never
  // matches. The comparison takes the same time wherever the texts differ.
  static bool IsValid(std::string_view hashText, std::string_view password);

private:
  std::string FText;
};

// Compares two texts without an early exit, so the time taken does not tell where they differ.
// Texts of different lengths are unequal at once: the length is no secret here.
bool ConstantTimeEquals(std::string_view a, std::string_view b);
