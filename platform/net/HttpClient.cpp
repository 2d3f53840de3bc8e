#include "HttpClient.h"

#include <AsciiText.h>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Blanks of the protocol only: the locale's isspace may count bytes of UTF-8 text as blanks.
std::string Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<THttpResponse*>(user);
  const std::string_view line(data, size * count);
  // A new status line (after a 100 Continue, say) starts a fresh header block.
  if (line.starts_with("HTTP/")) response->Headers.clear();
  const auto colon = line.find(':');
  if (colon != std::string_view::npos)
    response->Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  static_cast<THttpResponse*>(user)->Body.append(data, size * count);
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(user);
  return cancel && *cancel ? 1 : 0;
}

THttpResponse Perform(const std::string& url, const THttpOptions& options, bool head) {
  GlobalInit();
  THttpResponse response;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) {
    response.Error = "cannot create an HTTP client";
    return response;
  }
  CURL* c = curl.get();
  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_NOBODY, head ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.CaFile.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.ConnectTimeoutMs + options.ResponseTimeoutMs);
  if (!options.UserAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.UserAgent.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &response);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
  if (options.Cancel) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, options.Cancel);
  }
  const CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    response.Error = rc == CURLE_ABORTED_BY_CALLBACK ? "cancelled" : (*error ? error : curl_easy_strerror(rc));
    return response;
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  response.Ok = true;
  return response;
}

}  // namespace

std::string THttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameTextAscii(key, name)) return value;
  return {};
}

bool THttpResponse::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return SameTextAscii(h.first, name); });
}

THttpResponse HttpHead(const std::string& url, const THttpOptions& options) { return Perform(url, options, true); }
THttpResponse HttpGet(const std::string& url, const THttpOptions& options) { return Perform(url, options, false); }
