#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure of a web request that carries the HTTP status of its reply; the message is what the
// JSON error body says.
class EContent : public std::runtime_error {
public:
  EContent(std::uint16_t aHttpStatus, const std::string& aMsg) : std::runtime_error(aMsg), FHttpStatus(aHttpStatus) {}
  std::uint16_t HttpStatus() const { return FHttpStatus; }

private:
  std::uint16_t FHttpStatus;
};

// A 401 reply; WWWAuthenticate is the challenge its WWW-Authenticate header carries.
class EContentUnauthorized : public EContent {
public:
  EContentUnauthorized(const std::string& aWWWAuthenticate, const std::string& aMsg)
      : EContent(401, aMsg), FWWWAuthenticate(aWWWAuthenticate) {}
  const std::string& WWWAuthenticate() const { return FWWWAuthenticate; }

private:
  std::string FWWWAuthenticate;
};

// The JSON error body of a failed request: {"error":{"message":"..."}} without white space.
class TJsonResponseError {
public:
  explicit TJsonResponseError(const std::string& message);
  const std::string& ToString() const { return FValue; }
  operator const std::string&() const { return FValue; }

private:
  std::string FValue;
};
