/*
 * Exercises the ini configuration, the machine-wide values and the secrets against real files. The
 * fixture points two environment variables at a temporary folder, so each test starts with nothing
 * stored and leaves the computer's own settings alone. The administrator password is different: it
 * lives in process memory, so the test that changes it puts it back.
 */
#include "AppConfig.h"
#include "MachineSettings.h"
#include "dmFirebird.h"

#include <IniFile.h>
#include <SecretProtector.h>
#include <SettingsFolders.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Each test gets fresh per-user and shared folders.
class AppConfigTest : public ::testing::Test {
protected:
  // The last argument, 1, overwrites a value inherited from the computer or a previous test.
  void SetUp() override {
    ::setenv("LOCALAPPDATA", (FRoot / "local").c_str(), 1);
    ::setenv("ALLUSERSPROFILE", (FRoot / "shared").c_str(), 1);
  }
  TTempFolder FFolder{"kassora-appconfig"};
  // Declared after FFolder, because members are initialised in order of declaration and this path
  // comes from it.
  fs::path FRoot = FFolder.Path();
};

TEST_F(AppConfigTest, ConfigValuesAreSeenByTheNextReadAndEmptyIsNotMissing) {
  EXPECT_EQ(ReadConfig("Database", "DBPath", "/default.FDB"), "/default.FDB");
  EXPECT_FALSE(ConfigValueExists("Database", "DBPath"));

  WriteConfig("Database", "DBPath", "/data/Kassora-0002.FDB");
  WriteConfig("Database", "DBTable_Timestamp", "");
  // Section and key are found in any letter case, and a stored empty value is returned instead of
  // the caller's default.
  EXPECT_EQ(ReadConfig("DATABASE", "dbpath", "/default.FDB"), "/data/Kassora-0002.FDB");
  EXPECT_EQ(ReadConfig("Database", "DBTable_Timestamp", "x"), "");
  EXPECT_TRUE(ConfigValueExists("database", "DBTable_Timestamp"));
  EXPECT_EQ(GetConfigFilePath(), (FRoot / "local" / "Kassora" / "POS.Config.ini").string());
  EXPECT_EQ(GetGridLayoutIniPath(), (FRoot / "local" / "Kassora" / "grid_layout.ini").string());

  WriteConfig("PosScreenSetting", "POSScreenLayout", "4");
  EraseConfigSection("posscreensetting");
  EXPECT_FALSE(ConfigValueExists("PosScreenSetting", "POSScreenLayout"));
  EXPECT_EQ(ReadConfig("Database", "DBPath", ""), "/data/Kassora-0002.FDB");
}

// Four threads write ten keys each into the same file; an update based on an outdated copy would
// drop another thread's key, which would then read back as "lost".
TEST_F(AppConfigTest, ConcurrentWritersLoseNothing) {
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < 10; ++i) WriteConfig("S" + std::to_string(t), "K" + std::to_string(i), std::to_string(i));
    });
  for (std::thread& w : writers) w.join();
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 10; ++i) EXPECT_EQ(ReadConfig("S" + std::to_string(t), "K" + std::to_string(i), "lost"), std::to_string(i));
}

TEST_F(AppConfigTest, DataFolderIsCreatedAndStoredOnceThenUsedAsStored) {
  const fs::path expected = FRoot / "shared" / "Quorvane" / "Kassora" / "DB";
  EXPECT_EQ(GetDataFolder(), expected.string());
  EXPECT_TRUE(fs::is_directory(expected));
  // The mask drops the set-ID and sticky bits, leaving the plain access bits, which must be 0700.
  EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(ReadMachineValue("Dir.DB"), expected.string());
  EXPECT_EQ(GetDefaultDatabasePath(), (expected / "Kassora-0001.FDB").string());
  EXPECT_EQ(GetBackupFolder(), (expected / "Backup").string());

  WriteMachineValue("Dir.DB", (FRoot / "elsewhere").string());
  EXPECT_EQ(GetDataFolder(), (FRoot / "elsewhere").string());
  EXPECT_FALSE(fs::exists(FRoot / "elsewhere"));  // a stored folder is used as stored, not created

  // A stored value of blanks counts as missing, so the default folder is chosen and written back.
  WriteMachineValue("Dir.DB", "   ");
  EXPECT_EQ(GetDataFolder(), expected.string());
  EXPECT_EQ(ReadMachineValue("Dir.DB"), expected.string());
}

TEST_F(AppConfigTest, MachineSecretsAreStoredProtectedAndHostHasADefault) {
  EXPECT_EQ(ReadMachineSecret(MachineKeys::DatabaseAdminPassword), std::nullopt);
  WriteMachineSecret(MachineKeys::DatabaseAdminPassword, "n0t-masterkey");
  EXPECT_EQ(ReadMachineSecret(MachineKeys::DatabaseAdminPassword), "n0t-masterkey");
  const std::string stored = *ReadMachineValue(MachineKeys::DatabaseAdminPassword);
  EXPECT_TRUE(TSecretProtector::IsProtected(stored));
  // The secret itself contains this word, so finding it would mean that part of the value was
  // stored readable.
  EXPECT_EQ(stored.find("masterkey"), std::string::npos);

  // A value written without protection is handed back unchanged, so a plainly stored secret still
  // works.
  WriteMachineValue(MachineKeys::DeveloperAccessSecret, "typed-in-clear");
  EXPECT_EQ(ReadMachineSecret(MachineKeys::DeveloperAccessSecret), "typed-in-clear");

  const std::string before = DatabaseAdminPassword();
  WriteMachineSecret(MachineKeys::DatabaseAdminPassword, "");
  ApplyInstallationSettings();
  EXPECT_EQ(DatabaseAdminPassword(), before);  // nothing stored: the layer keeps its default
  WriteMachineSecret(MachineKeys::DatabaseAdminPassword, "n0t-masterkey");
  ApplyInstallationSettings();
  EXPECT_EQ(DatabaseAdminPassword(), "n0t-masterkey");
  // The password is a process-wide static; left changed, it would be used by later tests that open
  // a database.
  SetDatabaseAdminPassword(before);

  EXPECT_EQ(GetBackOfficeApiHost(), "");  // no built-in host
  WriteMachineValue(MachineKeys::BackOfficeApiHost, "  ");
  EXPECT_EQ(GetBackOfficeApiHost(), "");
  WriteMachineValue(MachineKeys::BackOfficeApiHost, " api.example.test ");
  EXPECT_EQ(GetBackOfficeApiHost(), "api.example.test");
}

}  // namespace
