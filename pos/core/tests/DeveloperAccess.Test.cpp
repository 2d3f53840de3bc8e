#include "DeveloperAccess.h"

#include "MachineSettings.h"
#include "TOTP.h"

#include <gtest/gtest.h>

#include "BackupTestSupport.h"

namespace {

TUtcTime At(std::int64_t unixSeconds) { return TUtcTime(std::chrono::seconds(unixSeconds)); }

using DeveloperAccessTest = TIsolatedTest;

TEST_F(DeveloperAccessTest, CodesOfTheStoredSecretPassWithinNinetySeconds) {
  EXPECT_FALSE(VerifyDeveloperAccessCode("287082", At(59)));  // no secret stored: nothing passes
  WriteMachineSecret(MachineKeys::DeveloperAccessSecret, "12345678901234567890");
  struct TCase { const char* Name; std::string Answer; bool Passes; };
  const TCase cases[] = {
      {"RFC 6238 code at 59 s", "287082", true},
      {"blanks around it", " 287082 ", true},
      {"code of the next step", std::to_string(TOTP(TBase32::FromText("12345678901234567890")).Code(At(89))), true},
      {"another number", "287083", false},
      {"not a number", "abc", false},
      {"number with letters", "287082x", false},
      {"empty", "", false},
      {"beyond 64 bits", "99999999999999999999999", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(VerifyDeveloperAccessCode(c.Answer, At(59)), c.Passes);
  }
}

TEST_F(DeveloperAccessTest, OnlyTheFirst255CharactersOfTheSecretCount) {
  const std::string key(255, 'k');
  WriteMachineSecret(MachineKeys::DeveloperAccessSecret, key + "ignored tail");
  const auto code = TOTP(TBase32::FromText(key)).Code(At(1000));
  EXPECT_TRUE(VerifyDeveloperAccessCode(std::to_string(code), At(1000)));
}

}  // namespace
