/*
 * Verifies API requests signed with AWS Signature Version 4. Authorize reads the claimed
 * credential from the header or the query, checks the request time, fetches the user's secret,
 * computes the signature again and compares it with the received one. The canonical helpers must
 * rebuild the text the client hashed byte for byte, since one different byte changes the whole
 * signature. Provider, host and clock share one settings object under a reader-writer lock.
 * TAWSv4SecretKeyProvider::Get fits the provider type and reads keys from the user table.
 */
#include "AWSv4Auth.IW.h"

#include "Common.IW.h"
#include "Content.Error.IW.h"

#include <Framework.Connection.h>
#include <Framework.Hash.Password.h>
#include <Framework.SQL.h>
#include <Framework.Texts.h>
#include <AsciiText.h>
#include <Digest.h>
#include <Hash.Password.h>

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

using Framework::Text;
using Framework::TTextId;

namespace {

constexpr std::string_view Scheme = "AWS4-HMAC-SHA256";
constexpr std::string_view Terminator = "aws4_request";
constexpr auto MaxClockSkew = std::chrono::seconds(300);

// Lock guards the other three fields: setters take it exclusively, readers share it.
struct TSettings {
  std::shared_mutex Lock;
  TIWAWSv4SecretKeyProvider Provider;
  std::string APIHost;
  TIWAWSv4AuthHandler::TClock Clock;
};

TSettings& Settings() {
  // Built on the first call, so a setter works even when called during static initialisation.
  static TSettings settings;
  return settings;
}

std::string LowerText(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::string Trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// Keeps empty parts: "a//b" gives "a", "" and "b", and empty text gives one empty part.
// SplitCredential needs this to notice a missing item.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    // At the last part end is npos and the length is huge; substr cuts it to what is left.
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Fills all the fields or none, which lets HasCredential test User alone. The access key itself
// contains a slash, hence six parts: "AK/ANNE/20240131/eu/api/aws4_request" gives account
// "AK/ANNE" and user "ANNE". A user name with a slash would make seven and be refused.
void SplitCredential(TIWAWS4Authorization& a) {
  const std::vector<std::string> parts = Split(a.Credential, '/');
  if (parts.size() != 6 || std::any_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); }))
    return;
  a.AccountName = parts[0] + "/" + parts[1];
  a.User = parts[1];
  a.RequestDate = parts[2];
  a.Region = parts[3];
  a.ServiceName = parts[4];
  a.Request = parts[5];
}

// Scans instead of using find because the map orders names by letter case. A missing parameter and
// an empty one both give empty text; HasParam tells them apart.
std::string ParamValue(const std::multimap<std::string, std::string>& params, std::string_view name) {
  for (const auto& [key, value] : params)
    if (SameTextAscii(key, name)) return value;
  return {};
}

bool HasParam(const std::multimap<std::string, std::string>& params, std::string_view name) {
  return std::any_of(params.begin(), params.end(), [&](const auto& p) { return SameTextAscii(p.first, name); });
}

// Accepts digits only, no sign or blank. The caller must make sure that at + count lies within the
// text.
int Digits(std::string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') throw std::invalid_argument("Not a valid date and time: " + std::string(text));
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The basic ISO 8601 form every signer sends: 20240131T235959Z.
TUtcTime ParseRequestTime(std::string_view text) {
  // The fixed length and the two letters keep the positions read below within the text.
  if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z')
    throw std::invalid_argument("Not a valid date and time: " + std::string(text));
  using namespace std::chrono;
  const year_month_day day{year(Digits(text, 0, 4)), month(unsigned(Digits(text, 4, 2))), std::chrono::day(unsigned(Digits(text, 6, 2)))};
  const int hh = Digits(text, 9, 2), mm = Digits(text, 11, 2), ss = Digits(text, 13, 2);
  // ok() refuses dates that do not exist, such as 20230229; a leap second written as 60 is refused
  // too.
  if (!day.ok() || hh > 23 || mm > 59 || ss > 59) throw std::invalid_argument("Not a valid date and time: " + std::string(text));
  return TUtcTime(sys_days(day)) + hours(hh) + minutes(mm) + seconds(ss);
}

// The decoded path encoded once, "/" kept.
std::string CanonicalUri(std::string_view path) {
  std::string result;
  // Encoding one byte at a time gives the same result as encoding a whole segment, because
  // SafeEncode looks at single bytes: "/a b" becomes "/a%20b".
  for (const char c : path) result += c == '/' ? std::string("/") : SafeEncode(std::string_view(&c, 1));
  return result;
}

std::string CanonicalQuery(const std::multimap<std::string, std::string>& params) {
  std::vector<std::pair<std::string, std::string>> encoded;
  for (const auto& [name, value] : params)
    if (name != "X-Amz-Signature") encoded.emplace_back(SafeEncode(name), SafeEncode(value));
  // Sorted after encoding because encoding can change the order: "a:" follows "a1", but "a%3A"
  // comes before it. Equal names are ordered by value.
  std::sort(encoded.begin(), encoded.end());
  std::string result;
  for (const auto& [name, value] : encoded) result += (result.empty() ? "" : "&") + name + "=" + value;
  return result;
}

std::string CanonicalHeaders(const TIWAWS4Authorization& a, const TWebRequest& request, const std::string& host) {
  std::vector<std::string> names = Split(a.SignedHeaders, ';');
  std::sort(names.begin(), names.end());
  std::string result;
  for (const std::string& name : names) {
    const std::string lower = LowerText(name);
    // The configured host replaces the received one, since the client signed the public name and a
    // proxy may have rewritten the header.
    result += lower + ":" + (lower == "host" ? host : Trimmed(request.Header(name))) + "\n";
  }
  return result;
}

[[noreturn]] void Refuse(TTextId text) { throw EContentUnauthorized(std::string(Scheme), Text(text)); }

}  // namespace

std::string SafeEncode(std::string_view text) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string result;
  // The unsigned type keeps bytes from 0x80 up positive; a negative value would index outside Hex.
  // Byte 0xC3 gives digits 12 and 3, so "%C3".
  for (const unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      result += char(c);
    } else {
      result += '%';
      result += Hex[c >> 4];
      result += Hex[c & 15];
    }
  }
  return result;
}

TIWAWS4Authorization TIWAWS4Authorization::FromHeader(std::string_view header) {
  TIWAWS4Authorization a;
  const auto blank = header.find(' ');
  if (blank == std::string_view::npos) return a;
  std::string items(header.substr(blank + 1));
  // With blanks turned into commas, ", " between items yields an empty item, which the loop skips
  // because it has no "=".
  std::replace(items.begin(), items.end(), ' ', ',');
  for (const std::string& item : Split(items, ',')) {
    const auto equals = item.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view name = std::string_view(item).substr(0, equals);
    const std::string value = item.substr(equals + 1);
    if (SameTextAscii(name, "Credential")) a.Credential = value;
    else if (SameTextAscii(name, "SignedHeaders")) a.SignedHeaders = value;
    else if (SameTextAscii(name, "Signature")) a.Signature = value;
  }
  SplitCredential(a);
  return a;
}

TIWAWS4Authorization TIWAWS4Authorization::FromParams(const std::multimap<std::string, std::string>& params) {
  TIWAWS4Authorization a;
  a.Credential = ParamValue(params, "X-Amz-Credential");
  a.SignedHeaders = ParamValue(params, "X-Amz-SignedHeaders");
  a.Signature = ParamValue(params, "X-Amz-Signature");
  SplitCredential(a);
  return a;
}

// Builds the credential from the split fields, so the expected and the received authorization get
// the same layout. AccountName already holds the user.
std::string TIWAWS4Authorization::ToString() const {
  return std::string(Scheme) + " Credential=" + AccountName + "/" + RequestDate + "/" + Region + "/" + ServiceName +
         "/" + Request + ",SignedHeaders=" + SignedHeaders + ",Signature=" + Signature;
}

void TIWAWSv4AuthHandler::SetAWSv4SecretKeyProvider(TIWAWSv4SecretKeyProvider provider) {
  std::unique_lock lock(Settings().Lock);
  Settings().Provider = std::move(provider);
}

void TIWAWSv4AuthHandler::SetAPIHost(std::string host) {
  std::unique_lock lock(Settings().Lock);
  Settings().APIHost = std::move(host);
}

std::string TIWAWSv4AuthHandler::APIHost() {
  std::shared_lock lock(Settings().Lock);
  return Settings().APIHost;
}

void TIWAWSv4AuthHandler::SetClock(TClock clock) {
  std::unique_lock lock(Settings().Lock);
  Settings().Clock = std::move(clock);
}

TUtcTime TIWAWSv4AuthHandler::Now() {
  std::shared_lock lock(Settings().Lock);
  // The clock runs under the shared lock, so it must not call one of the setters, which would wait
  // for that same lock.
  return Settings().Clock ? Settings().Clock() : UtcNow();
}

std::string TIWAWSv4AuthHandler::Authorize(const TWebRequest& request) {
  // Copies are taken so that the lock is released before the provider runs: it may query a
  // database, and Get calls Now, which takes the lock itself.
  TIWAWSv4SecretKeyProvider provider;
  std::string host;
  {
    std::shared_lock lock(Settings().Lock);
    provider = Settings().Provider;
    host = Settings().APIHost;
  }

  TIWAWS4Authorization received;
  std::string requestTime;
  const std::string header = request.Header("Authorization");
  // The header form wins. A header of another scheme falls through to the query parameters, and
  // the time is read from the same place as the credential.
  if (header.starts_with(Scheme)) {
    received = TIWAWS4Authorization::FromHeader(header);
    requestTime = request.Header("x-amz-date");
  } else if (HasParam(request.Params, "x-amz-credential")) {
    received = TIWAWS4Authorization::FromParams(request.Params);
    requestTime = ParamValue(request.Params, "x-amz-date");
  }
  if (!received.HasCredential()) Refuse(TTextId::InvalidAuthorizationHeader);

  // The cast drops fractions toward zero, so a difference of 300.9 s would count as 300 and pass,
  // in either direction.
  const auto skew = std::chrono::duration_cast<std::chrono::seconds>(ParseRequestTime(requestTime) - Now());
  if (skew > MaxClockSkew || skew < -MaxClockSkew) throw EContent(401, Text(TTextId::ReqeustHasExpired));

  // Never a pass without a key to check against: an unconfigured host answers with a server error.
  if (!provider) throw EContent(500, "No secret-key provider is registered for signed requests.");
  // Fetched after the time check, so an expired request costs no key lookup.
  std::string secret = provider(received.User);

  // The header block ends in a line feed, so the one added after it makes the blank line the
  // format requires before the list of signed names.
  const std::string canonicalRequest = THttpMethodHelper::ToString(request.Method) + "\n" + CanonicalUri(request.Path) +
                                       "\n" + CanonicalQuery(request.Params) + "\n" +
                                       CanonicalHeaders(received, request, host) + "\n" + received.SignedHeaders +
                                       "\n" + SHA256Hex(request.Body);
  const std::string scope = received.RequestDate + "/" + received.Region + "/" + received.ServiceName + "/" +
                            std::string(Terminator);
  const std::string stringToSign =
      std::string(Scheme) + "\n" + requestTime + "\n" + scope + "\n" + SHA256Hex(canonicalRequest);

  // Each HMAC result, as raw bytes, is the key for the next step: date, region, service,
  // terminator. The key therefore fits one scope only.
  std::string key = HMACSHA256("AWS4" + secret, received.RequestDate);
  for (const std::string& part : {received.Region, received.ServiceName, std::string(Terminator)})
    key = HMACSHA256(key, part);
  // Starts as a copy, so only the terminator and the signature can differ; a credential ending in
  // another terminator fails the comparison as well.
  TIWAWS4Authorization expected = received;
  expected.Request = Terminator;
  expected.Signature = BytesToHex(HMACSHA256(key, stringToSign));
  std::fill(secret.begin(), secret.end(), '\0');
  std::fill(key.begin(), key.end(), '\0');

  if (!ConstantTimeEquals(expected.ToString(), received.ToString())) Refuse(TTextId::InvalidSignature);
  return received.User;
}

std::string TAWSv4SecretKeyProvider::Get(const std::string& aUser) {
  using namespace Framework;
  const auto connection = TDBConnectionFactoryCatalog::New(CurrentURI());
  connection->Open();
  TSQLSelectClause select;
  select.AddColumn("Passwd");
  select.AddFrom(std::make_shared<TSQLTableClause>("SY_USER"));
  select.SetWhere(std::make_shared<TSQLComparisonPredicate>(Upper("Code"), TSQLComparison::Equal,
                                                            Value(TValueString(UpperAsciiText(aUser)))));
  const auto query = connection->OpenQuery(select);
  // An unknown user and one without a key get the same answer, so the caller cannot tell which it
  // was.
  if (query->Eof()) throw EContent(401, Text(TTextId::WebAuthnUnauthorized));
  const auto record = Framework::THash_Password::FromStored(query->Fields(0).AsString());
  if (record.GetAccessSecretKey().empty()) throw EContent(401, Text(TTextId::WebAuthnUnauthorized));
  // A default time means no expiry. Using the handler's clock lets a replaced clock govern expiry
  // too, and a key is still valid at the exact moment it expires.
  if (record.GetExpiryDate() > TUtcTime{} && record.GetExpiryDate() < TIWAWSv4AuthHandler::Now())
    throw EContent(401, Text(TTextId::APISecretKeyExpired));
  return record.GetAccessSecretKey();
}
