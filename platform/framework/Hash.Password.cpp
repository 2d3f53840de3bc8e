#include "Hash.Password.h"

#include <crypt.h>
#include <openssl/crypto.h>

#include <memory>
#include <stdexcept>

namespace {

struct TFree {
  void operator()(void* p) const { std::free(p); }
};

bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

bool ConstantTimeEquals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

THash_Password THash_Password::FromText(std::string text) {
  THash_Password hash;
  hash.FText = std::move(text);
  return hash;
}

THash_Password THash_Password::Make(std::string_view password) {
  if (HasNul(password))
    throw std::invalid_argument("A password cannot contain a NUL character.");
  // Zero cost and no entropy given: libxcrypt picks its default cost and reads the salt from the
  // system's random source.
  std::unique_ptr<char, TFree> setting(crypt_gensalt_ra("$y$", 0, nullptr, 0));
  if (!setting)
    throw std::runtime_error("Unable to create a password salt.");
  crypt_data data{};
  const std::string pw(password);
  const char* result = crypt_r(pw.c_str(), setting.get(), &data);
  if (!result || result[0] == '*')
    throw std::runtime_error("Unable to hash the password.");
  THash_Password hash;
  hash.FText = result;
  OPENSSL_cleanse(&data, sizeof data);
  return hash;
}

bool THash_Password::IsValid(std::string_view hashText, std::string_view password) {
  // crypt() treats a stored "*..." or "!..." as a setting it cannot use and answers with a
  // failure token, but an empty setting would be read as old DES: refuse both up front.
  if (hashText.empty() || hashText[0] == '*' || hashText[0] == '!' || HasNul(hashText) || HasNul(password))
    return false;
  crypt_data data{};
  const std::string pw(password), stored(hashText);
  const char* result = crypt_r(pw.c_str(), stored.c_str(), &data);
  const bool ok = result && result[0] != '*' && ConstantTimeEquals(result, stored);
  OPENSSL_cleanse(&data, sizeof data);
  return ok;
}
