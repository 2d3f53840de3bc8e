#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>

// Slows down guessing of PINs: after a few wrong PINs for one staff ID, each further attempt for
// that ID waits first, twice as long as the one before, up to a cap. A successful check, or a
// quiet spell without failures, forgets the ID's failures. The clock and the wait are injected so
// that tests never sleep. Used on the UI thread only.
class TLoginThrottle {
public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  using TSleeper = std::function<void(std::chrono::milliseconds)>;

  static constexpr int FreeFailures = 3;
  static constexpr std::chrono::milliseconds FirstDelay{1000};
  static constexpr std::chrono::milliseconds MaxDelay{8000};
  static constexpr std::chrono::minutes ForgetAfter{15};

  TLoginThrottle(TClock clock, TSleeper sleeper);

  // The process-wide throttle of sign-in and supervisor authorisation (steady clock, real sleep).
  static TLoginThrottle& Instance();

  // How long an attempt for `staffId` must wait now.
  std::chrono::milliseconds DelayFor(const std::string& staffId);
  // Waits DelayFor(staffId).
  void WaitBeforeAttempt(const std::string& staffId);
  void RecordFailure(const std::string& staffId);
  void RecordSuccess(const std::string& staffId);

private:
  struct TFailures {
    int Count = 0;
    std::chrono::steady_clock::time_point Last;
  };
  void ForgetStale();

  TClock FClock;
  TSleeper FSleeper;
  std::unordered_map<std::string, TFailures> FFailures;
};
