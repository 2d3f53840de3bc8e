#pragma once

#include <DateTime.h>
#include <WebContent.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>

// The authorization of an API request signed with AWS Signature Version 4 ("AWS4-HMAC-SHA256"),
// from the Authorization header or from the X-Amz-* query parameters.
struct TIWAWS4Authorization {
  std::string Credential;     // access key/user/date/region/service/terminator
  std::string SignedHeaders;  // as received, ";" between names
  std::string Signature;      // hex
  std::string AccountName;    // access key "/" user
  std::string RequestDate;
  std::string Region;
  std::string ServiceName;
  std::string Request;        // the scope terminator, "aws4_request" from a correct client
  std::string User;

  // The text after the first blank as name=value items, separated by commas or blanks; names
  // without regard to letter case.
  static TIWAWS4Authorization FromHeader(std::string_view header);
  // X-Amz-Credential, X-Amz-SignedHeaders and X-Amz-Signature, names without regard to case.
  static TIWAWS4Authorization FromParams(const std::multimap<std::string, std::string>& params);
  // True when the credential has exactly six non-empty parts; the fields after it are then set.
  bool HasCredential() const { return !User.empty(); }
  // "AWS4-HMAC-SHA256 Credential=...,SignedHeaders=...,Signature=..." without blanks after commas.
  std::string ToString() const;
};

// Gives the secret key of an API user, or throws (EContent 401 when the user has none).
using TIWAWSv4SecretKeyProvider = std::function<std::string(const std::string& user)>;

// Checks the signature of API requests. The provider, the API host name and the clock are set at
// start-up (tests replace them) and read by every request thread.
class TIWAWSv4AuthHandler {
public:
  using TClock = std::function<TUtcTime()>;

  static void SetAWSv4SecretKeyProvider(TIWAWSv4SecretKeyProvider provider);
  // The host name (with ":port" when not the default) that clients sign as Host, whatever Host
  // header reaches us: a proxy in front may change it.
  static void SetAPIHost(std::string host);
  static std::string APIHost();
  // The current UTC time; empty goes back to the system clock.
  static void SetClock(TClock clock);
  static TUtcTime Now();

  // The signing user's name. Throws EContentUnauthorized (WWW-Authenticate "AWS4-HMAC-SHA256")
  // for a missing or malformed authorization or a wrong signature, EContent 401 for a request
  // time more than 300 s from now, EContent 500 when no key provider is set, std::invalid_argument
  // for a request time that is not "yyyymmddThhnnssZ", and whatever the provider throws.
  //
  // The payload hash is taken over the body as received, in both forms, so a body cannot be
  // changed under a valid signature; the signature is compared in constant time.
  static std::string Authorize(const TWebRequest& request);
};

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ with upper-case hex digits.
std::string SafeEncode(std::string_view text);

// The key provider over the back office's SY_USER table of the company the hook CurrentURI names.
class TAWSv4SecretKeyProvider {
public:
  // The user's access secret key (the user's code compared in upper case). Throws EContent 401
  // WebAuthnUnauthorized for an unknown user or one without a key, APISecretKeyExpired when the
  // key's expiry has passed.
  static std::string Get(const std::string& aUser);
};
