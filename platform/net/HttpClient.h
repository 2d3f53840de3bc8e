#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's HTTP client, on libcurl. TLS 1.2 or later, the peer's certificate and host name
// always verified (against the system's store, or CaFile when given); redirects are followed only
// when asked. Members default with {} so designated initializers may leave them out.

using THttpHeaders = std::vector<std::pair<std::string, std::string>>;

enum class EHttpMethod { Get, Head, Post, Put, Delete };

struct THttpOptions {
  long ConnectTimeoutMs = 3000;
  // The whole request, connection included; 0 for no limit (then set a low-speed limit).
  long TotalTimeoutMs = 6000;
  // When > 0, a transfer slower than LowSpeedLimit bytes per second for LowSpeedTimeSec seconds
  // is given up.
  long LowSpeedLimit = 0;
  long LowSpeedTimeSec = 30;
  // The most answer body bytes taken; a larger body fails with "answer larger than N bytes" and
  // nothing of it is kept.
  std::size_t MaxResponseBytes = 16 * 1024 * 1024;
  // At most 5 redirects, and from an https address only to https ones.
  bool FollowRedirects = false;
  std::string UserAgent{};
  // Trusted certificates (PEM) used in place of the system's store; empty for the system's store.
  std::string CaFile{};
  // When set, read at least every 25 ms while a request runs; once true the request stops and
  // fails with "cancelled".
  const std::atomic<bool>* Cancel = nullptr;
};

struct THttpRequest {
  EHttpMethod Method = EHttpMethod::Get;
  std::string Url{};
  // Sent as given, after curl's own. Names and values must not hold line breaks.
  THttpHeaders Headers{};
  // When set, sent as the Host header in place of the address's host; TLS still checks the
  // address's host name.
  std::string Host{};
  // Sent for POST and PUT (also when empty), and for DELETE when not empty. No Content-Type is
  // sent unless Headers give one.
  std::string Body{};
  // When set, a 2xx answer's body goes to this file instead of Body: written to a temporary file
  // beside it and renamed over it once complete, so on any failure the file is untouched and no
  // partial file is left. The body of any other status stays in Body.
  std::filesystem::path OutputFile{};
  THttpOptions Options{};
};

struct THttpResponse {
  // False when no whole answer arrived (no connection, time-out, TLS failure, answer too large,
  // cancelled); Error says why. True for any status, 404 and 500 included.
  bool Ok = false;
  long Status = 0;
  // The reason phrase of the status line ("Service Unavailable"); empty when the server sent none
  // (always so over HTTP/2).
  std::string StatusText;
  std::string Error;
  THttpHeaders Headers;  // of the last answer, as received, names as sent
  std::string Body;

  // Ok with a 2xx status.
  bool Succeeded() const { return Ok && Status >= 200 && Status < 300; }
  // The first header of that name (any letter case), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

// Performs one request; never throws for network failures (see THttpResponse::Ok).
THttpResponse HttpRequest(const THttpRequest& request);

THttpResponse HttpHead(const std::string& url, const THttpOptions& options);
THttpResponse HttpGet(const std::string& url, const THttpOptions& options);
