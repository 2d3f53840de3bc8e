/*
 * Packs a password hash, an access key and an expiry into one protected text and unpacks it again.
 * FromStored unprotects the record and takes it apart with NextLine; ToStored joins the lines and
 * protects the result. Neither the hash nor the key may contain a line feed, since that would
 * shift the lines after it.
 */
#include "Framework.Hash.Password.h"

#include <SecretProtector.h>

#include <charconv>

namespace Framework {
namespace {

// Without a line feed the whole text is the line and `rest` becomes empty, so a record of a hash
// alone yields an empty key and expiry.
std::string_view NextLine(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

}  // namespace

THash_Password::THash_Password(std::string passwordHash, std::string accessSecretKey, TUtcTime expiryDate)
    : FPasswordHash(std::move(passwordHash)), FAccessSecretKey(std::move(accessSecretKey)), FExpiryDate(expiryDate) {}

THash_Password THash_Password::FromStored(std::string_view stored) {
  const std::string record = UnprotectSecret(stored);
  std::string_view rest = record;
  THash_Password result;
  result.FPasswordHash = NextLine(rest);
  result.FAccessSecretKey = NextLine(rest);
  const std::string_view expiry = NextLine(rest);
  long long seconds = 0;
  if (std::from_chars(expiry.data(), expiry.data() + expiry.size(), seconds).ec == std::errc{} && seconds > 0)
    result.FExpiryDate = TUtcTime(std::chrono::seconds(seconds));
  return result;
}

std::string THash_Password::ToStored() const {
  // With neither key nor expiry the hash is stored alone, without line feeds.
  if (FAccessSecretKey.empty() && FExpiryDate == TUtcTime{}) return ProtectSecret(FPasswordHash);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(FExpiryDate.time_since_epoch()).count();
  return ProtectSecret(FPasswordHash + '\n' + FAccessSecretKey + '\n' + std::to_string(seconds));
}

}  // namespace Framework
