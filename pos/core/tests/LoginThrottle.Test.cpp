#include "LoginThrottle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

struct TFakeTime {
  std::chrono::steady_clock::time_point Now{};
  std::vector<std::chrono::milliseconds> Waits;
  TLoginThrottle Make() {
    return TLoginThrottle([this] { return Now; }, [this](std::chrono::milliseconds d) { Waits.push_back(d); Now += d; });
  }
};

TEST(LoginThrottle, DelayGrowsAfterRepeatedFailuresUpToTheCap) {
  TFakeTime time;
  TLoginThrottle throttle = time.Make();
  const std::chrono::milliseconds want[] = {0ms, 0ms, 0ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 8000ms};
  for (std::size_t failures = 0; failures < std::size(want); ++failures) {
    SCOPED_TRACE(failures);
    EXPECT_EQ(throttle.DelayFor("S01"), want[failures]);
    throttle.WaitBeforeAttempt("S01");
    throttle.RecordFailure("S01");
  }
  EXPECT_EQ(time.Waits, (std::vector<std::chrono::milliseconds>{1000ms, 2000ms, 4000ms, 8000ms, 8000ms, 8000ms}));
  // Another staff ID is not slowed down by these failures.
  EXPECT_EQ(throttle.DelayFor("S02"), 0ms);
}

TEST(LoginThrottle, SuccessOrAQuietSpellForgetsTheFailures) {
  TFakeTime time;
  TLoginThrottle throttle = time.Make();
  for (int i = 0; i < 5; ++i)
    throttle.RecordFailure("S01");
  EXPECT_GT(throttle.DelayFor("S01"), 0ms);
  throttle.RecordSuccess("S01");
  EXPECT_EQ(throttle.DelayFor("S01"), 0ms);

  for (int i = 0; i < 5; ++i)
    throttle.RecordFailure("S01");
  time.Now += TLoginThrottle::ForgetAfter - 1s;
  EXPECT_GT(throttle.DelayFor("S01"), 0ms);
  time.Now += 1s;
  EXPECT_EQ(throttle.DelayFor("S01"), 0ms);
}

}  // namespace
