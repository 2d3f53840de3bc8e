#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

// A small HTTPS client on libcurl. TLS peers are always verified (against the system's store, or
// CaFile when given); redirects are not followed.
struct THttpOptions {
  long ConnectTimeoutMs = 3000;
  // Time allowed for the answer once connected.
  long ResponseTimeoutMs = 3000;
  std::string UserAgent;
  // Trusted certificates (PEM) used in place of the system's store; empty for the system's store.
  std::string CaFile;
  // When set and true, a running request stops at the next progress check (about every second or
  // sooner) and fails with "cancelled".
  const std::atomic<bool>* Cancel = nullptr;
};

struct THttpResponse {
  // False when no answer arrived (no connection, time-out, TLS failure, cancelled); Error says why.
  bool Ok = false;
  long Status = 0;
  std::string Error;
  std::vector<std::pair<std::string, std::string>> Headers;  // as received, names as sent
  std::string Body;

  // The first header of that name (any letter case), or "".
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

THttpResponse HttpHead(const std::string& url, const THttpOptions& options);
THttpResponse HttpGet(const std::string& url, const THttpOptions& options);
