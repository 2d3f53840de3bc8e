#pragma once

#include <DateTime.h>

#include <string>
#include <string_view>

namespace Framework {

// The password record a back-office user keeps in SY_USER.Passwd: the log-on password hash
// (crypt(3) text), and for API users the access secret key and its expiry. Stored as lines
// "hash LF key LF expiry" (expiry in Unix seconds, 0 or absent: never), the whole record a
// protected secret of the platform's secret store; a value an older version kept in clear is
// still read. The key is never logged or shown.
class THash_Password {
public:
  THash_Password() = default;
  THash_Password(std::string passwordHash, std::string accessSecretKey, TUtcTime expiryDate = {});

  // Reads a stored Passwd value (empty: an empty record). Throws ESecretError when a protected
  // value does not decrypt under the machine key.
  static THash_Password FromStored(std::string_view stored);
  // The record protected for storing.
  std::string ToStored() const;

  const std::string& GetPasswordHash() const { return FPasswordHash; }
  // Empty when the user has no API access.
  const std::string& GetAccessSecretKey() const { return FAccessSecretKey; }
  // The epoch (zero) when the key never expires.
  TUtcTime GetExpiryDate() const { return FExpiryDate; }

private:
  std::string FPasswordHash;
  std::string FAccessSecretKey;
  TUtcTime FExpiryDate{};
};

}  // namespace Framework
