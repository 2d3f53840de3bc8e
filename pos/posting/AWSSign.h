#pragma once

#include <DateTime.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TAPICredentials;
struct THttpRequest;

// Request signing for the back-office API: AWS Signature Version 4 ("AWS4-HMAC-SHA256") in the
// back office's own dialect. The back office recomputes the signature from what it receives, so
// the canonical forms here are fixed byte for byte, including where they depart from the published
// standard: URIEncode keeps ";" and encodes by UTF-16 code unit (U+00E9 is %E9, not %C3%A9), the
// query is sorted without regard to letter case, and the path is never normalised ("//a/./b"
// stays).
//
// Nothing here logs; the secret, the derived signing secret and the chain's keys never leave the
// signer.

struct TAWSClient {
  std::string Host;
  std::string Region;
  std::string Service;
};

// Query entries of one address, names and values decoded, in the order given.
using TQueryEntries = std::vector<std::pair<std::string, std::string>>;

// The address of one back-office call: the path as it is sent (never re-encoded) and the decoded
// query entries, which are signed from their decoded form and percent-encoded on the wire only
// where a character would change the address.
struct TRequestUrl {
  std::string Path;
  TQueryEntries Query{};

  // Splits a query text at every "&" and each entry at its first "=" (an entry without one has an
  // empty value), then decodes %XX sequences. The empty text gives no entries.
  static TQueryEntries ParseQuery(std::string_view text);
  // The query as sent: "name=value" joined by "&", with "&", "#", "+", "%", "=", blanks, control
  // characters and bytes above 0x7F percent-encoded; "*" and "/" stay. Empty without entries.
  std::string QueryText() const;
};

// What one signing produced, for the request headers and for checks.
struct TAWSSignature {
  std::string RequestDate;     // 20240506T131500Z
  std::string Scope;           // 20240506/<region>/<service>/aws4_request
  std::string PayloadHash;
  std::string SignedHeaders;   // host;x-amz-date (content-type only with a body and a type)
  std::string CanonicalRequest;
  std::string StringToSign;
  std::string Signature;
  std::string Authorization;
};

// Signs one call; make one per call (CreateAWSRequest) and drop it afterwards. Holds no state
// between calls and is never shared between threads.
class TAWSRequest {
public:
  using TClock = std::function<TUtcTime()>;

  // Stores the keys and target unchanged; `signingSecret` is used as the secret of the key chain
  // as it stands. `clock` gives the request time (the PC clock when empty).
  TAWSRequest(std::string accessKey, std::string signingSecret, TAWSClient client, TClock clock = {});
  ~TAWSRequest();
  TAWSRequest(const TAWSRequest&) = delete;
  TAWSRequest& operator=(const TAWSRequest&) = delete;

  // A signer for the session's credentials: the access key unchanged, the signing secret the
  // lower-case hexadecimal SHA-256 of the secret key's UTF-8 bytes (the raw secret is never a
  // signature key), and host, region and service of the credentials.
  static std::unique_ptr<TAWSRequest> CreateAWSRequest(const TAPICredentials& credentials, TClock clock = {});

  // Signs `method` ("GET", "POST", ...) on `url` with `body` at the clock's current time and sets
  // Host, X-Amz-Date, x-amz-content-sha256 (only with a body), Content-Type (only with a body and a
  // non-empty `contentType`, which is then signed) and Authorization on `request`.
  void AttachAuthHeaderForVendraAccount(std::string_view method, THttpRequest& request, const TRequestUrl& url,
                                        std::string_view body, std::string_view contentType) const;

  // The signature of one request at `when`, without touching any request.
  TAWSSignature Sign(std::string_view method, const TRequestUrl& url, std::string_view body,
                     std::string_view contentType, TUtcTime when) const;

  static std::string BytesToHex(std::string_view bytes);
  static std::string SHA256Hex(std::string_view bytes);
  static std::string HMACSHA256(std::string_view key, std::string_view data);
  // Copies A-Z a-z 0-9 - . _ ~ ; (and "/" unless `encodeSlash`); every other UTF-16 code unit of
  // the UTF-8 text becomes "%" and at least two upper-case hexadecimal digits (%2A, %E9, %4E2D).
  // A byte that is not valid UTF-8 counts as U+FFFD.
  static std::string URIEncode(std::string_view text, bool encodeSlash);
  // Each entry encoded as URIEncode(name)=URIEncode(value) with the slash encoded, sorted without
  // regard to letter case, joined by "&".
  static std::string CanonicalQueryString(const TQueryEntries& entries);

private:
  std::string FAccessKey;
  std::string FSecretKey;
  TAWSClient FClient;
  TClock FClock;
};
