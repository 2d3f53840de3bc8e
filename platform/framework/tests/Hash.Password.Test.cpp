/*
 * Checks password hashes in both directions: hashes printed by mkpasswd and openssl must verify,
 * and hashes made here must be salted and survive a trip through text. Stored text that is no
 * usable hash must give a plain false, not an exception. The first test runs both command-line
 * tools, so they have to be installed.
 */
#include "Hash.Password.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The hash text an outside tool prints for `command` (its first line).
std::string ToolHash(const std::string& command) {
  std::string out;
  // If the command cannot be started, the result stays empty and the prefix check in the calling
  // test reports it.
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe))
      out += buffer;
    pclose(pipe);
  }
  // Without a line break, find gives npos and substr keeps the whole output.
  return out.substr(0, out.find('\n'));
}

TEST(HashPassword, HashesOfOtherToolsVerify) {
  struct TCase { const char* Name; const char* Command; const char* Prefix; };
  const TCase cases[] = {
      {"yescrypt by mkpasswd", "mkpasswd -m yescrypt 4321", "$y$"},
      {"bcrypt by mkpasswd", "mkpasswd -m bcrypt 4321", "$2b$"},
      {"SHA-512 by openssl", "openssl passwd -6 4321", "$6$"},
      {"SHA-256 by openssl", "openssl passwd -5 4321", "$5$"},
      {"MD5 by openssl", "openssl passwd -1 4321", "$1$"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string hash = ToolHash(c.Command);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins
    // with". The assertion ends the test here, before a missing tool shows up as a puzzling
    // mismatch.
    ASSERT_EQ(hash.rfind(c.Prefix, 0), 0u) << hash;
    EXPECT_TRUE(THash_Password::IsValid(hash, "4321"));
    EXPECT_FALSE(THash_Password::IsValid(hash, "4322"));
    EXPECT_FALSE(THash_Password::IsValid(hash, "4321 "));
    EXPECT_FALSE(THash_Password::IsValid(hash, ""));
  }
}

TEST(HashPassword, NewHashesAreSaltedYescrypt) {
  const THash_Password a = THash_Password::Make("s3cret pin");
  const THash_Password b = THash_Password::Make("s3cret pin");
  EXPECT_EQ(a.ToText().rfind("$y$", 0), 0u);
  // Equal passwords must give different texts, because each hash gets its own salt.
  EXPECT_NE(a.ToText(), b.ToText());
  EXPECT_TRUE(THash_Password::IsValid(a.ToText(), "s3cret pin"));
  EXPECT_TRUE(THash_Password::IsValid(THash_Password::FromText(b.ToText()).ToText(), "s3cret pin"));
  EXPECT_FALSE(THash_Password::IsValid(a.ToText(), "S3cret pin"));
  // The length 3 is needed: built from the bare literal, the string would end at the NUL and hold
  // just "a".
  EXPECT_THROW(THash_Password::Make(std::string("a\0b", 3)), std::invalid_argument);
}

TEST(HashPassword, StoredTextsThatAreNoUsableHashNeverMatch) {
  const std::string good = THash_Password::Make("1234").ToText();
  struct TCase { const char* Name; std::string Hash; std::string Password; };
  // In the last case the password is six characters long; code that read it as a C string would
  // see "1234" and wrongly match the good hash.
  const TCase cases[] = {
      {"empty hash, empty password", "", ""},
      {"empty hash", "", "1234"},
      {"locked account", "!" + good, "1234"},
      {"star", "*", ""},
      {"clear text stored", "1234", "1234"},
      {"garbage", "$y$garbage", "1234"},
      {"truncated hash", good.substr(0, good.size() - 3), "1234"},
      {"NUL in password", good, std::string("1234\0x", 6)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_FALSE(THash_Password::IsValid(c.Hash, c.Password));
  }
}

}  // namespace
