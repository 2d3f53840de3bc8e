#pragma once

// The e-invoice portal's access token of a terminal: a JSON Web Token whose payload this program
// reads but never verifies (the portal does). Claims read:
//   "sub"  the terminal the token was issued to (text; a token without it is not usable);
//   "env"  "sandbox" or "production" (any other value, or none, is refused);
//   "aud"  the audiences, an array of texts (a single text is refused: normalise it first);
//   "exp"  expiry in seconds since 1970 (optional, kept for display; not judged here).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace MyInvois {

class EMyInvoisTokenError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TMyInvoisToken {
  std::string Subject;
  std::string Environment;
  std::vector<std::string> Audience;
  std::optional<std::int64_t> ExpiresAt;

  bool IsSandbox() const { return Environment == "sandbox"; }

  // Raises EMyInvoisTokenError when the text is no token of this form.
  static TMyInvoisToken FromText(const std::string& token);
};

// Base64URL without padding, as tokens use it.
std::string Base64UrlDecode(const std::string& text);
std::string Base64UrlEncode(const std::string& bytes);

}  // namespace MyInvois
