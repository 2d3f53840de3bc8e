/*
 * Signs HTTP requests in the manner of AWS Signature Version 4 and adds the resulting headers. A
 * query is parsed into decoded entries, which are then encoded in two separate ways: QueryText for
 * the address that is sent, and CanonicalQueryString for the text that is signed. Sign builds the
 * canonical request, hashes it into the string to sign and derives a key for the day, region and
 * service. AttachAuthHeaderForVendraAccount calls Sign once and copies its values into the
 * request, so the path, query, body and content type sent must be those passed to it.
 */
#include "AWSSign.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <Digest.h>
#include <HttpClient.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace {

constexpr std::string_view Algorithm = "AWS4-HMAC-SHA256";

bool IsUnreserved(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == ';';
}

// Writes at least two digits and more when the unit needs them: 0xA gives %0A and 0x20AC gives
// %20AC. The loop runs once even for 0, which gives %00.
void AppendHexUnit(std::string& out, unsigned unit) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string hex;
  do {
    hex.insert(hex.begin(), Digits[unit & 15]);
    unit >>= 4;
  } while (unit);
  if (hex.size() < 2) hex.insert(hex.begin(), '0');
  out += '%';
  out += hex;
}

// The next code point of UTF-8 text at `i` (advancing `i`); U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  // The high bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A
  // continuation byte in lead position gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || i + length > text.size()) {
    // Skips one byte only, so a valid character right after the bad byte is still decoded.
    ++i;
    return 0xFFFD;
  }
  // The mask drops the length bits of the lead byte. For E2 82 AC, 0xE2 & 0x0F is 2, and adding
  // six bits from each of the other bytes gives 0x82 and then 0x20AC.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  i += length;
  // Refuses values written in more bytes than they need, such as C0 80 for 0, as well as
  // surrogates and values past the Unicode range. Here the whole sequence has been skipped, not
  // one byte.
  if (c < Least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape without two hex digits after it, such as "%zz" or a final "%4", is kept as it
    // stands. "+" is not turned into a blank, and the output is not decoded again: "%2541" becomes
    // "%41".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Percent-encodes what would change the meaning of a query: separators, the escape character
// itself, "+" (a blank to many servers), blanks, control characters and non-ASCII bytes.
std::string WireEncode(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Works byte by byte, so é is sent as %C3%A9, while URIEncode writes the code point as %E9.
    // The two are not interchangeable.
    if (c <= 0x20 || c >= 0x7F || std::string_view("&#+%=").find(ch) != std::string_view::npos)
      AppendHexUnit(out, c);
    else
      out += ch;
  }
  return out;
}

std::string FormatUtc(TUtcTime when, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(when));
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, format, &parts);
  return text;
}

std::string LowerAsciiText(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), LowerAscii);
  return out;
}

}  // namespace

TQueryEntries TRequestUrl::ParseQuery(std::string_view text) {
  TQueryEntries entries;
  // Without this, empty text would give one entry with an empty name. Inside longer text empty
  // entries are kept: "a&&b" gives three and "a&" gives two.
  if (text.empty()) return entries;
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string_view entry = text.substr(start, end - start);
    // Only the first "=" splits, so "a=b=c" is the name "a" with the value "b=c".
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos)
      entries.emplace_back(PercentDecode(entry), std::string());
    else
      entries.emplace_back(PercentDecode(entry.substr(0, equals)), PercentDecode(entry.substr(equals + 1)));
    if (end == text.size()) break;
    start = end + 1;
  }
  return entries;
}

std::string TRequestUrl::QueryText() const {
  std::string text;
  for (const auto& [name, value] : Query) {
    // Testing for empty text works as a separator check because every entry adds at least "=".
    if (!text.empty()) text += '&';
    text += WireEncode(name) + '=' + WireEncode(value);
  }
  return text;
}

TAWSRequest::TAWSRequest(std::string accessKey, std::string signingSecret, TAWSClient client, TClock clock)
    : FAccessKey(std::move(accessKey)), FSecretKey(std::move(signingSecret)), FClient(std::move(client)),
      FClock(clock ? std::move(clock) : TClock(UtcNow)) {}

// OPENSSL_cleanse is used because the compiler may drop a plain overwrite of memory that is about
// to be freed.
TAWSRequest::~TAWSRequest() { OPENSSL_cleanse(FSecretKey.data(), FSecretKey.size()); }

std::unique_ptr<TAWSRequest> TAWSRequest::CreateAWSRequest(const TAPICredentials& credentials, TClock clock) {
  // The secret used for signing is the hex SHA-256 text of the credential's secret, not the secret
  // itself. The constructor does no hashing, so code that calls it directly must pass the value to
  // sign with.
  return std::make_unique<TAWSRequest>(credentials.AccessKey(), SHA256Hex(credentials.SecretKey()),
                                       TAWSClient{credentials.Host, credentials.Region, credentials.Service},
                                       std::move(clock));
}

// The leading :: picks the free function; without it this method would call itself.
std::string TAWSRequest::BytesToHex(std::string_view bytes) { return ::BytesToHex(bytes); }

std::string TAWSRequest::SHA256Hex(std::string_view bytes) { return ::SHA256Hex(bytes); }

std::string TAWSRequest::HMACSHA256(std::string_view key, std::string_view data) { return ::HMACSHA256(key, data); }

std::string TAWSRequest::URIEncode(std::string_view text, bool encodeSlash) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePoint(text, i);
    if (IsUnreserved(c) || (c == '/' && !encodeSlash)) {
      out += char(c);
    } else if (c > 0xFFFF) {  // two UTF-16 code units
      // U+1F600 less 0x10000 is 0xF600. Its upper bits, 0x3D, give D83D and its lower ten bits,
      // 0x200, give DE00, so the output is %D83D%DE00.
      AppendHexUnit(out, unsigned(0xD800 + ((c - 0x10000) >> 10)));
      AppendHexUnit(out, unsigned(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      AppendHexUnit(out, unsigned(c));
    }
  }
  return out;
}

std::string TAWSRequest::CanonicalQueryString(const TQueryEntries& entries) {
  std::vector<std::string> encoded;
  for (const auto& [name, value] : entries) encoded.push_back(URIEncode(name, true) + '=' + URIEncode(value, true));
  // Entries equal but for letter case keep a fixed order: by their exact text.
  std::sort(encoded.begin(), encoded.end(), [](const std::string& a, const std::string& b) {
    // Letter case counts only between entries that are otherwise equal: "b=1", "a=1", "B=1" sort
    // as "a=1", "B=1", "b=1".
    const std::string la = LowerAsciiText(a), lb = LowerAsciiText(b);
    return la != lb ? la < lb : a < b;
  });
  std::string query;
  for (const std::string& entry : encoded) query += (query.empty() ? "" : "&") + entry;
  return query;
}

TAWSSignature TAWSRequest::Sign(std::string_view method, const TRequestUrl& url, std::string_view body,
                                std::string_view contentType, TUtcTime when) const {
  TAWSSignature s;
  // The date stamp below comes from the same instant, so the day in the scope cannot differ from
  // the day in the request date.
  s.RequestDate = FormatUtc(when, "%Y%m%dT%H%M%SZ");
  const std::string dateStamp = FormatUtc(when, "%Y%m%d");
  s.Scope = dateStamp + '/' + FClient.Region + '/' + FClient.Service + "/aws4_request";
  s.PayloadHash = SHA256Hex(body);

  // AttachAuthHeaderForVendraAccount repeats this condition when it adds Content-Type. Change both
  // together, or a header is signed but not sent.
  const bool signsType = !body.empty() && !contentType.empty();
  std::vector<std::pair<std::string, std::string>> headers = {{"host", FClient.Host}, {"x-amz-date", s.RequestDate}};
  if (signsType) headers.emplace_back("content-type", std::string(contentType));
  // Sorting by name puts content-type, when present, before host and x-amz-date, and the loop
  // below writes the signed names in the same order as the lines.
  std::sort(headers.begin(), headers.end());
  std::string canonicalHeaders;
  for (const auto& [name, value] : headers) {
    canonicalHeaders += name + ':' + value + '\n';
    s.SignedHeaders += (s.SignedHeaders.empty() ? "" : ";") + name;
  }

  std::string canonicalUri = URIEncode(url.Path, false);
  if (canonicalUri.empty()) canonicalUri = "/";
  // The header block already ends in a line break, so the one added after it makes the blank line
  // the format requires.
  s.CanonicalRequest = std::string(method) + '\n' + canonicalUri + '\n' + CanonicalQueryString(url.Query) + '\n' +
                       canonicalHeaders + '\n' + s.SignedHeaders + '\n' + s.PayloadHash;
  s.StringToSign = std::string(Algorithm) + '\n' + s.RequestDate + '\n' + s.Scope + '\n' + SHA256Hex(s.CanonicalRequest);

  // The key is a chain: the secret with its prefix signs the date, and each result is the key for
  // the next part, so the order of the parts matters. Each intermediate key is wiped once the next
  // exists.
  std::string secret = "AWS4" + FSecretKey;
  std::string key = HMACSHA256(secret, dateStamp);
  OPENSSL_cleanse(secret.data(), secret.size());
  for (const std::string& part : {FClient.Region, FClient.Service, std::string("aws4_request")}) {
    std::string next = HMACSHA256(key, part);
    OPENSSL_cleanse(key.data(), key.size());
    key = std::move(next);
  }
  s.Signature = BytesToHex(HMACSHA256(key, s.StringToSign));
  OPENSSL_cleanse(key.data(), key.size());
  s.Authorization = std::string(Algorithm) + " Credential=" + FAccessKey + '/' + s.Scope +
                    ",SignedHeaders=" + s.SignedHeaders + ",Signature=" + s.Signature;
  return s;
}

void TAWSRequest::AttachAuthHeaderForVendraAccount(std::string_view method, THttpRequest& request,
                                                   const TRequestUrl& url, std::string_view body,
                                                   std::string_view contentType) const {
  // The clock is read once, and the date header is taken from the signature's own result, so the
  // two agree.
  const TAWSSignature s = Sign(method, url, body, contentType, FClock());
  // The signature covers this host name, so the request has to carry the same one.
  request.Host = FClient.Host;
  request.Headers.emplace_back("X-Amz-Date", s.RequestDate);
  if (!body.empty() && !contentType.empty()) request.Headers.emplace_back("Content-Type", std::string(contentType));
  // This header is not in the signed list, but its value is the last line of the canonical
  // request, so the signature still depends on the body.
  if (!body.empty()) request.Headers.emplace_back("x-amz-content-sha256", s.PayloadHash);
  request.Headers.emplace_back("Authorization", s.Authorization);
}
