/*
 * Checks the time-based codes against the published test values, then the accepted time window,
 * the empty key, and the Base32 form of keys. Every time is passed in as Unix seconds, so no
 * result depends on the clock of the machine.
 */
#include "TOTP.h"

#include <gtest/gtest.h>

namespace {

TUtcTime At(std::int64_t unixSeconds) { return TUtcTime(std::chrono::seconds(unixSeconds)); }

TEST(TOTP, MatchesTheRfc6238TestVectors) {
  // FromText takes the characters as raw key bytes, not as Base32. The three keys are 20, 32 and
  // 64 bytes long, the output sizes of the three hashes.
  const TBase32 sha1 = TBase32::FromText("12345678901234567890");
  const TBase32 sha256 = TBase32::FromText("12345678901234567890123456789012");
  const TBase32 sha512 = TBase32::FromText("1234567890123456789012345678901234567890123456789012345678901234");
  struct TCase { std::int64_t Time; std::uint32_t Sha1, Sha256, Sha512; };
  // Codes are compared as numbers, so leading zeros vanish: 7081804 stands for the eight digits
  // 07081804.
  const TCase cases[] = {
      {59, 94287082, 46119246, 90693936},
      {1111111109, 7081804, 68084774, 25091201},
      {1111111111, 14050471, 67062674, 99943326},
      {1234567890, 89005924, 91819424, 93441116},
      {2000000000, 69279037, 90698825, 38618901},
      {20000000000, 65353130, 77737706, 47863826},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Time);
    EXPECT_EQ(TOTP(sha1, 8, 30, TOtpHash::Sha1).Code(At(c.Time)), c.Sha1);
    EXPECT_EQ(TOTP(sha256, 8, 30, TOtpHash::Sha256).Code(At(c.Time)), c.Sha256);
    EXPECT_EQ(TOTP(sha512, 8, 30, TOtpHash::Sha512).Code(At(c.Time)), c.Sha512);
    EXPECT_TRUE(TOTP(sha1, 8, 30, TOtpHash::Sha1).Verify(c.Sha1, At(c.Time), 0));
  }
  // Six digits are the last six of the eight.
  EXPECT_EQ(TOTP(sha1).Code(At(59)), 287082u);
}

TEST(TOTP, NinetySecondWindowTakesTheStepBeforeAndAfter) {
  const TOTP otp(TBase32::FromText("12345678901234567890"));
  const TUtcTime now = At(1234567890);  // the first second of a step
  struct TCase { const char* Name; std::int64_t CodeTime; bool Accepted; };
  // 1234567890 / 30 is exactly 41152263, so this step lasts until +29. Going back 30 seconds lands
  // in step 41152262, which is accepted, while 31 lands in 41152261, one too far.
  const TCase cases[] = {
      {"current step", 1234567890 + 29, true},
      {"step before", 1234567890 - 30, true},
      {"step after", 1234567890 + 30, true},
      {"two steps before", 1234567890 - 31, false},
      {"two steps after", 1234567890 + 60, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(otp.Verify90s(otp.Code(At(c.CodeTime)), now), c.Accepted);
  }
  EXPECT_FALSE(otp.Verify90s(-1, now));
  // The low 32 bits of this number are all zero; narrowing it before the comparison would turn it
  // into code 0.
  EXPECT_FALSE(otp.Verify90s(std::int64_t(1) << 40, now));
}

TEST(TOTP, EmptyKeyNeverVerifies) {
  // The braces matter: with round brackets this line would declare a function instead of an
  // object.
  const TOTP otp{TBase32()};
  EXPECT_FALSE(otp.Verify90s(0, At(0)));
  EXPECT_THROW(otp.Code(At(0)), std::runtime_error);
}

TEST(TBase32, EncodesAsRfc4648WithoutPadding) {
  struct TCase { const char* In; const char* Want; };
  // "f" is 01100110, split into 01100 and 110 filled up to 11000; that is 12 and 24, hence "MY".
  // The "=" signs that would normally follow are left out.
  const TCase cases[] = {{"", ""}, {"f", "MY"}, {"fo", "MZXQ"}, {"foo", "MZXW6"}, {"foob", "MZXW6YQ"},
                         {"fooba", "MZXW6YTB"}, {"foobar", "MZXW6YTBOI"},
                         {"12345678901234567890", "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In);
    EXPECT_EQ(TBase32::FromText(c.In).Encode(), c.Want);
  }
}

}  // namespace
