#pragma once

#include <DateTime.h>

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading the time of day from public web servers: the Date header of a HEAD answer. Used by the
// program's clock so that document times do not depend on a wrongly set PC clock.
struct TNetworkTimeOptions {
  // Tried in order; the first that answers 200 with a valid Date header wins.
  std::vector<std::string> Endpoints = DefaultEndpoints();
  long ConnectTimeoutMs = 3000;
  long ResponseTimeoutMs = 3000;
  std::string CaFile;                          // trusted certificates in place of the system's store, for tests
  const std::atomic<bool>* Cancel = nullptr;   // stops a probe early (program exit)

  static std::vector<std::string> DefaultEndpoints();
};

// The UTC time an endpoint reports, or nothing when none answered with status 200 and a valid
// Date header (no connection, time-out, TLS failure, other status, missing or malformed date).
std::optional<TUtcTime> GetNetworkTime(const TNetworkTimeOptions& options = {});

// An HTTP date in the RFC 1123 form, "Sun, 06 Nov 1994 08:49:37 GMT"; nothing when malformed.
std::optional<TUtcTime> ParseHttpDate(std::string_view text);
