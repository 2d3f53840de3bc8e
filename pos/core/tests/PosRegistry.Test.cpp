#include "PosRegistry.h"

#include "SessionTestSupport.h"

#include <DbError.h>
#include <SecretProtector.h>

#include <sstream>
#include <thread>

namespace {

class PosRegistryTest : public TSessionDatabase {
protected:
  std::int64_t RowVer(const std::string& key) {
    TDbQuery q(GetConnection());
    q.SetSQL("SELECT ROWVER FROM POS_REGISTRY WHERE RNAME = :K");
    q.ParamByName("K").SetString(key);
    q.Open();
    return q.FieldByName("ROWVER").AsInt64();
  }
};

TEST_F(PosRegistryTest, UpsertsRaiseRowVersionAndReplaceTheOtherColumn) {
  EXPECT_EQ(GetRegistryValue("cd.rotateSec"), "");
  UpsertRegistryValue("cd.rotateSec", "5", rtInteger);
  EXPECT_EQ(RowVer("cd.rotateSec"), 1);
  UpsertRegistryValue("cd.rotateSec", "7", rtInteger);
  EXPECT_EQ(RowVer("cd.rotateSec"), 2);
  EXPECT_EQ(GetRegistryValue("cd.rotateSec"), "7");

  std::istringstream logo(std::string("\x89PNG\0\x01", 6));
  logo.seekg(0, std::ios::end);  // a stream left at its end is still written whole
  UpsertRegistryBlob("cd.logo", &logo);
  EXPECT_EQ(GetRegistryBytes("cd.logo"), std::string("\x89PNG\0\x01", 6));
  EXPECT_EQ(GetRegistryValue("cd.logo"), "");
  UpsertRegistryValue("cd.logo", "", rtBinary);  // empties the binary value
  EXPECT_EQ(GetRegistryBytes("cd.logo"), "");
  EXPECT_EQ(RowVer("cd.logo"), 2);

  EXPECT_THROW(
      try { UpsertRegistryBlob("cd.logo", static_cast<std::istream*>(nullptr)); } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Stream cannot be nil");
        throw;
      },
      std::invalid_argument);
  EXPECT_EQ(RowVer("cd.logo"), 2);

  // Keys are bound, never spliced into the statement.
  UpsertRegistryValue("x' OR '1'='1", "odd", rtText);
  EXPECT_EQ(GetRegistryValue("x' OR '1'='1"), "odd");
  EXPECT_EQ(GetRegistryValue("cd.rotateSec"), "7");
}

TEST_F(PosRegistryTest, PlainUpdateChangesOnlyTheValueOfAnExistingRow) {
  UpsertRegistryValue("cd.enable", "0", rtBoolean);
  UpsertRegistryValue("cd.enable", "0", rtBoolean);
  ASSERT_EQ(RowVer("cd.enable"), 2);
  EXPECT_TRUE(UpdateRegistryValue("cd.enable", "1"));
  EXPECT_EQ(GetRegistryValue("cd.enable"), "1");
  EXPECT_EQ(RowVer("cd.enable"), 2);
  TDbQuery q(GetConnection());
  q.SetSQL("SELECT RTYPE FROM POS_REGISTRY WHERE RNAME = 'cd.enable'");
  q.Open();
  EXPECT_EQ(q.FieldByName("RTYPE").AsInt64(), rtBoolean);

  EXPECT_FALSE(UpdateRegistryValue("no.such.key", "1"));
  EXPECT_EQ(GetRegistryValue("no.such.key"), "");
  TDbQuery count(GetConnection());
  count.SetSQL("SELECT COUNT(*) FROM POS_REGISTRY WHERE RNAME = 'no.such.key'");
  count.Open();
  EXPECT_EQ(count.Fields(0).AsInt64(), 0);
}

TEST_F(PosRegistryTest, FlagsReadTrueTOrOneInAnyCase) {
  struct TCase { const char* Stored; bool Want; };
  const TCase cases[] = {{"TRUE", true}, {"true", true}, {"True", true}, {" t ", true}, {"1", true},
                         {"Yes", false}, {"0", false},   {"", false},     {"False", false}, {"11", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    UpsertRegistryValue("usb.enable", c.Stored, rtBoolean);
    EXPECT_EQ(GetRegistryFlag("usb.enable"), c.Want);
  }
  EXPECT_FALSE(GetRegistryFlag("no.such.key"));
}

TEST_F(PosRegistryTest, SecretsAreStoredProtectedAndReadBackClear) {
  UpsertRegistrySecret("accessToken", "eyJhbGciOi.token");
  const std::string stored = GetRegistryBytes("accessToken");
  EXPECT_NE(stored, "eyJhbGciOi.token");
  EXPECT_EQ(stored.find("eyJhbGciOi"), std::string::npos);
  EXPECT_EQ(GetRegistryData("accessToken"), "eyJhbGciOi.token");

  UpsertRegistryBlob("accessToken", std::string_view("legacy-clear-token"));
  EXPECT_EQ(GetRegistryData("accessToken"), "legacy-clear-token");
  EXPECT_EQ(GetRegistryData("missing"), "");

  const std::string signatureKey(140, 'k');
  UpsertRegistrySecretValue("gkash.signatureKey", signatureKey);
  EXPECT_TRUE(GetRegistryValue("gkash.signatureKey").starts_with("kse1:"));
  EXPECT_LE(GetRegistryValue("gkash.signatureKey").size(), 255u);
  EXPECT_EQ(GetRegistrySecretValue("gkash.signatureKey"), signatureKey);
  UpsertRegistryValue("gkash.signatureKey", "typed-in-clear", rtText);
  EXPECT_EQ(GetRegistrySecretValue("gkash.signatureKey"), "typed-in-clear");
}

TEST_F(PosRegistryTest, WorkerThreadsReadAndWriteThroughTheirOwnAttachment) {
  UpsertRegistryValue("fiuu.port", "/dev/ttyS0", rtText);
  std::string seen;
  std::string error;
  std::thread worker([&] {
    try {
      seen = GetRegistryValue("fiuu.port");
      UpsertRegistryValue("adaptis.ip", "127.0.0.1", rtText);
    } catch (const std::exception& e) {
      error = e.what();
    }
  });
  worker.join();
  EXPECT_EQ(error, "");
  EXPECT_EQ(seen, "/dev/ttyS0");
  EXPECT_EQ(GetRegistryValue("adaptis.ip"), "127.0.0.1");
}

}  // namespace
