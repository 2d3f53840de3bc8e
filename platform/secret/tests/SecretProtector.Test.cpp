/*
 * Checks secret storage against real key files in a temporary folder: round trips, clear values,
 * damaged input, lost keys and simultaneous first use. Each test takes a path of its own where no
 * key exists yet, so the protector has to make the file itself. The last test uses the default
 * machine key location instead.
 */
#include "SecretProtector.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path KeyPath(const char* name) {
  // Static, so the calls share one folder that lasts until the program ends; the name keeps the
  // tests apart.
  static const TTempFolder folder("kassora-secret");
  const fs::path dir = folder.Path() / name;
  fs::remove_all(dir);
  return dir / "Machine.key";
}

TEST(SecretProtector, RoundTripUnderANewPrivateKeyFile) {
  const TSecretProtector protector(KeyPath("roundtrip"));
  const std::string secret = "s3cr3t-API-key/with \xE2\x82\xAC and\nbreak";
  const std::string stored = protector.Protect(secret);

  EXPECT_TRUE(stored.starts_with("kse1:"));
  EXPECT_EQ(stored.find("s3cr3t"), std::string::npos);
  EXPECT_EQ(stored.find('\n'), std::string::npos);  // fits an INI value or a VARCHAR column
  EXPECT_NE(protector.Protect(secret), stored);      // a fresh nonce every time
  EXPECT_EQ(protector.Unprotect(stored), secret);
  EXPECT_EQ(protector.Protect(""), "");

  struct stat st {};
  ASSERT_EQ(::stat(protector.KeyFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST(SecretProtector, LegacyClearValueIsReadAsItIs) {
  const TSecretProtector protector(KeyPath("legacy"));
  EXPECT_EQ(protector.Unprotect("plain-old-token"), "plain-old-token");
  EXPECT_EQ(protector.Unprotect(""), "");
  EXPECT_FALSE(fs::exists(protector.KeyFile()));  // reading clear values makes no key
}

TEST(SecretProtector, AlteredValueOtherKeyOrLostKeyFailWithoutShowingTheSecret) {
  const TSecretProtector protector(KeyPath("tamper"));
  const std::string stored = protector.Protect("top-secret");
  std::string flipped = stored;
  // Index 10 lies behind the five-character prefix, inside the encoded nonce. Swapping in another
  // Base64 letter keeps the text decodable, so it is the tag check that must refuse it.
  flipped[10] = flipped[10] == 'A' ? 'B' : 'A';

  const TSecretProtector other(KeyPath("other"));
  other.Protect("x");  // makes the other key

  struct TCase { const char* Name; const TSecretProtector* With; std::string Stored; };
  // The cases fail at different stages: 12 characters leave 7 after the prefix, not a multiple of
  // 4, and "@" is no Base64 character, so both stop at decoding. The altered value and the other
  // key get as far as decryption.
  const TCase cases[] = {
      {"altered", &protector, flipped},
      {"cut short", &protector, stored.substr(0, 12)},
      {"not base64", &protector, "kse1:@@@@"},
      {"other key", &other, stored},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.With->Unprotect(c.Stored);
      ADD_FAILURE() << "no error";
    } catch (const ESecretError& e) {
      EXPECT_EQ(std::string(e.what()).find("top-secret"), std::string::npos);
      EXPECT_EQ(std::string(e.what()).find(c.Stored), std::string::npos);
    }
  }

  fs::remove(protector.KeyFile());
  EXPECT_THROW(protector.Unprotect(stored), ESecretError);
  // Five bytes in place of 32: Protect must throw and not replace the damaged file with a new key.
  std::ofstream(protector.KeyFile()) << "short";
  EXPECT_THROW(protector.Protect("x"), ESecretError);
}

TEST(SecretProtector, ConcurrentFirstUseAgreesOnOneKey) {
  const fs::path key = KeyPath("race");
  // Sized beforehand, so each thread writes its own element and no lock is needed.
  std::vector<std::string> stored(8);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < stored.size(); ++i)
    threads.emplace_back([&, i] { stored[i] = TSecretProtector(key).Protect("v" + std::to_string(i)); });
  for (std::thread& t : threads) t.join();
  // Had a thread encrypted with a key that lost the race, its value would not decrypt under the
  // one in the file.
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(TSecretProtector(key).Unprotect(stored[i]), "v" + std::to_string(i));
}

TEST(SecretProtector, DefaultKeyLivesInTheMachineFolder) {
  const std::string stored = ProtectSecret("machine");
  EXPECT_EQ(UnprotectSecret(stored), "machine");
  EXPECT_EQ(TSecretProtector().KeyFile().filename(), "Machine.key");
  EXPECT_TRUE(fs::exists(TSecretProtector().KeyFile()));
}

}  // namespace
