#include "HttpClient.h"

#include "HttpClient.OutputFile.h"
#include "HttpClient.TestHook.h"

#include <AsciiText.h>

#include <curl/curl.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace {

// How often a running request with a cancel flag wakes to read it.
constexpr long CancelPollMs = 20;
constexpr long MaxRedirects = 5;

std::function<void()>& CancelPollHook() {
  static std::function<void()> hook;
  return hook;
}

bool IsCancelled(const std::atomic<bool>* cancel) {
  if (!cancel) return false;
  if (const auto& hook = CancelPollHook()) hook();
  return *cancel;
}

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

// A line break or NUL in a header would end it early and let the rest pass as headers of its own.
bool IsSafeHeaderText(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == text.npos; }

bool IsValidHeader(const std::string& name, const std::string& value) {
  return !name.empty() && name.find_first_of(": \t") == name.npos && IsSafeHeaderText(name) && IsSafeHeaderText(value);
}

struct TSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using TSlist = std::unique_ptr<curl_slist, TSlistFree>;

bool Append(TSlist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (!grown) return false;
  list.release();
  list.reset(grown);
  return true;
}

// One request while it runs: where the answer goes and why it stopped early.
struct TTransfer {
  const THttpRequest& Request;
  THttpResponse& Response;
  CURL* Curl;
  std::optional<THttpOutputFile> File{};
  std::size_t Received = 0;
  bool TooLarge = false;
  std::string FileError{};

  bool StreamsToFile() const {
    long status = 0;
    curl_easy_getinfo(Curl, CURLINFO_RESPONSE_CODE, &status);
    return File && status >= 200 && status < 300;
  }
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<TTransfer*>(user);
  const std::string_view line(data, size * count);
  // A new status line (after a 100 Continue or a followed redirect) starts a fresh answer.
  if (line.starts_with("HTTP/")) {
    transfer.Response.Headers.clear();
    transfer.Response.Body.clear();
    transfer.Received = 0;
    // "HTTP/1.1 503 Service Unavailable": the reason phrase follows the version and the code.
    const auto version = line.find(' ');
    const auto code = version == std::string_view::npos ? version : line.find(' ', version + 1);
    transfer.Response.StatusText = code == std::string_view::npos ? std::string() : Trim(line.substr(code + 1));
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos)
    transfer.Response.Headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<TTransfer*>(user);
  const size_t n = size * count;
  if (n > transfer.Request.Options.MaxResponseBytes - transfer.Received) {
    transfer.TooLarge = true;
    return 0;
  }
  transfer.Received += n;
  if (!transfer.StreamsToFile()) {
    transfer.Response.Body.append(data, n);
    return n;
  }
  if (!transfer.File->IsOpen()) transfer.FileError = transfer.File->Open();
  if (transfer.FileError.empty()) transfer.FileError = transfer.File->Write(data, n);
  return transfer.FileError.empty() ? n : 0;
}

void SetMethod(CURL* c, const THttpRequest& request) {
  const auto sendBody = [&] {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.Body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.Body.data());
  };
  switch (request.Method) {
    case EHttpMethod::Get:
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
      break;
    case EHttpMethod::Head:
      curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
      break;
    case EHttpMethod::Post:
      sendBody();
      break;
    case EHttpMethod::Put:
      sendBody();
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "PUT");
      break;
    case EHttpMethod::Delete:
      if (!request.Body.empty()) sendBody();
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
}

// The request's own headers in curl's form; nothing when one of them is malformed.
std::optional<TSlist> BuildHeaders(const THttpRequest& request) {
  TSlist list;
  bool ok = Append(list, "Expect:");  // no wait for "100 Continue" before a large body
  bool hasType = false;
  for (const auto& [name, value] : request.Headers) {
    if (!IsValidHeader(name, value)) return std::nullopt;
    hasType = hasType || SameTextAscii(name, "Content-Type");
    // "Name:" would tell curl to leave the header out; "Name;" sends it empty.
    ok = ok && Append(list, value.empty() ? name + ";" : name + ": " + value);
  }
  if (!request.Host.empty()) {
    if (!IsValidHeader("Host", request.Host)) return std::nullopt;
    ok = ok && Append(list, "Host: " + request.Host);
  }
  if (!hasType) ok = ok && Append(list, "Content-Type:");  // curl would add a form type to a body
  if (!ok) return std::nullopt;
  return list;
}

// Runs the transfer, waking at least every CancelPollMs to read the cancel flag when there is one,
// so a request that receives nothing at all still stops at once. Returns curl's result, or
// CURLE_ABORTED_BY_CALLBACK when cancelled.
CURLcode Run(CURL* easy, const std::atomic<bool>* cancel) {
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
  if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_OK;
  for (;;) {
    if (IsCancelled(cancel)) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
      result = CURLE_OUT_OF_MEMORY;
      break;
    }
    if (running == 0) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
        if (message->msg == CURLMSG_DONE) result = message->data.result;
      break;
    }
    curl_multi_poll(multi.get(), nullptr, 0, cancel ? CancelPollMs : 1000, nullptr);
  }
  curl_multi_remove_handle(multi.get(), easy);
  return result;
}

THttpResponse Failed(std::string error) {
  THttpResponse response;
  response.Error = std::move(error);
  return response;
}

}  // namespace

void SetHttpCancelPollHook(std::function<void()> hook) { CancelPollHook() = std::move(hook); }

std::string THttpResponse::Header(std::string_view name) const {
  for (const auto& [key, value] : Headers)
    if (SameTextAscii(key, name)) return value;
  return {};
}

bool THttpResponse::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return SameTextAscii(h.first, name); });
}

THttpResponse HttpRequest(const THttpRequest& request) {
  GlobalInit();
  const THttpOptions& options = request.Options;
  std::optional<TSlist> headers = BuildHeaders(request);
  if (!headers) return Failed("invalid request header");
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Failed("cannot create an HTTP client");
  CURL* c = curl.get();
  THttpResponse response;
  TTransfer transfer{request, response, c};
  if (!request.OutputFile.empty()) transfer.File.emplace(request.OutputFile);

  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(c, CURLOPT_URL, request.Url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  SetMethod(c, request);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers->get());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https,http");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.FollowRedirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, MaxRedirects);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, SameTextAscii(std::string_view(request.Url).substr(0, 6), "https:") ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options.CaFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, options.CaFile.c_str());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, options.ConnectTimeoutMs);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, options.TotalTimeoutMs);
  if (options.LowSpeedLimit > 0) {
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.LowSpeedLimit);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, options.LowSpeedTimeSec);
  }
  // A HEAD answer's length is that of a body not sent, so only other answers are refused early.
  if (request.Method != EHttpMethod::Head)
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.MaxResponseBytes));
  if (!options.UserAgent.empty()) curl_easy_setopt(c, CURLOPT_USERAGENT, options.UserAgent.c_str());
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);

  const CURLcode rc = Run(c, options.Cancel);
  if (rc == CURLE_ABORTED_BY_CALLBACK) return Failed("cancelled");
  if (transfer.TooLarge || rc == CURLE_FILESIZE_EXCEEDED)
    return Failed("answer larger than " + std::to_string(options.MaxResponseBytes) + " bytes");
  if (!transfer.FileError.empty()) return Failed(transfer.FileError);
  if (rc != CURLE_OK) return Failed(*error ? error : curl_easy_strerror(rc));
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.Status);
  if (transfer.StreamsToFile()) {
    std::string written = transfer.File->IsOpen() ? std::string() : transfer.File->Open();
    if (written.empty()) written = transfer.File->Commit();
    if (!written.empty()) return Failed(written);
  }
  response.Ok = true;
  return response;
}

THttpResponse HttpHead(const std::string& url, const THttpOptions& options) {
  return HttpRequest({.Method = EHttpMethod::Head, .Url = url, .Options = options});
}

THttpResponse HttpGet(const std::string& url, const THttpOptions& options) {
  return HttpRequest({.Method = EHttpMethod::Get, .Url = url, .Options = options});
}
