/*
 * Runs RunMetadataSync against a local HTTPS server and records its effects. Services supplies
 * callbacks that write to the fixture's fields, so a test first sets up the registry, the server's
 * answer and the user's replies, then calls Run, and afterwards reads the imports, errors, pending
 * values and registry. The server is shared by the suite, but its recorded requests are cleared
 * before each test. A derived fixture adds a local package that the sync can offer when the
 * service is unreachable or has older data.
 */
#include <SyncMetadata.h>

#include <AppConfig.h>
#include <AppInfo.h>
#include <BackupArchive.h>
#include <Currency.h>
#include <NetworkTime.h>
#include <PosRegistry.h>
#include <TestHttpsServer.h>
#include <WindowsTestSupport.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace {

// The server's answers carry this uuid while Pair stores OldUuid by default, so the one found in
// the registry tells whether an answer's identity was taken over.
const std::string Uuid = "0a1b2c3d-4e5f-6789-abcd-ef0123456789";
const std::string OldUuid = "11111111-2222-3333-4444-555555555555";
const char* const SyncTimeHeader = "Wed, 01 Jan 2025 01:30:00 GMT";  // stamp 20250101013000

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// With the error code overload a missing folder gives an empty list instead of an exception, so a
// download folder that was never made passes as empty. The order of the names is unspecified.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  return names;
}

class SyncMetadataTest : public TWindowsDbTest {
protected:
  // One server serves all tests of the suite, so it is started and stopped only once.
  static void SetUpTestSuite() { Server = std::make_unique<TTestHttpsServer>(); }
  static void TearDownTestSuite() { Server.reset(); }

  void SetUp() override {
    TWindowsDbTest::SetUp();
    // The server outlives a test, so requests of an earlier one would otherwise be counted here.
    Server->ClearRequests();
    Settings.Endpoint = Server->Url("/metadata");
    Settings.CaFile = Server->CaFile();
    // Short enough that the stalled answer, which pauses for 30 seconds, fails quickly.
    Settings.ReadTimeoutSec = 1;
    // 65536 bytes, a limit small enough for a test to exceed by a single byte.
    Settings.MaxPackageBytes = 64 * 1024;
  }

  // The callbacks capture the fixture and read its fields when they are called, so a test may
  // change Settings, Drives or DialogAnswer until the moment it calls Run.
  TSyncMetadataServices Services() {
    TSyncMetadataServices s;
    s.ImportPackage = [this](const std::string& path) {
      Imported.push_back(path);
      // Noted during the call, because a downloaded package is deleted after the import and a
      // later look could not tell whether it had been there.
      ImportedExisted = fs::exists(path);
    };
    s.ShowSyncError = [this](const std::string& context, const std::string& message) {
      SyncErrors.push_back(context + ": " + message);
    };
    s.SetPendingSyncTime = [this](TDateTime local) { PendingSyncTime = local; };
    s.SetPendingAccessToken = [this](const std::string& token) { PendingToken = token; };
    s.SyncTempFolder = [this] { return SyncTemp.string(); };
    // One string plays each reply of the dialog: a PIN, the path of a zip file, or empty for a
    // cancelled dialog.
    s.AskPinOrZip = [this] {
      ++DialogShown;
      return DialogAnswer;
    };
    s.RemovableDrives = [this] { return Drives; };
    s.Settings = [this] { return Settings; };
    return s;
  }
  bool Run() { return RunMetadataSync(Services()); }

  // A package whose only entry is `entry` (a version file).
  std::string PackageBytes(const std::string& entry = GetAppVersion() + ".txt") {
    const fs::path folder = Temp.Path() / "package";
    fs::create_directories(folder);
    std::ofstream(folder / entry) << "made for this version";
    const fs::path zip = folder / "package.zip";
    // A test can ask for several packages, so the zip of an earlier call is removed first. The
    // folder is separate from DownloadFolder and so never shows up in the checks for leftover
    // files.
    fs::remove(zip);
    WriteBackupArchive((folder / entry).string(), zip.string());
    fs::remove(folder / entry);
    return ReadFile(zip);
  }
  // An empty entry selects the version file of the running version, which the sync accepts.
  // Content-Disposition must stay the first header, because a test below replaces it by index.
  TTestHttpAnswer PackageAnswer(const std::string& syncTime = SyncTimeHeader, const std::string& entry = "") {
    return {.Status = 200,
            .Headers = {{"Content-Disposition", "attachment; filename=\"" + Uuid + ".zip\""},
                        {"x-hash", "secret-hash"},
                        {"x-synctime", syncTime},
                        {"x-token", "token-from-service"}},
            .Body = entry.empty() ? PackageBytes() : PackageBytes(entry)};
  }
  // Stores an identity, so that the sync asks by uuid and hash instead of showing the dialog.
  void Pair(const std::string& uuid = OldUuid, const std::string& hash = "old-hash") { StoreSyncIdentity(uuid, hash); }
  fs::path DownloadFolder() const { return SyncTemp / "Kassora_Downloads"; }

  static inline std::unique_ptr<TTestHttpsServer> Server;
  TSyncMetadataSettings Settings;
  // Temp belongs to a base class, which is constructed first, so this initializer can use it.
  fs::path SyncTemp = Temp.Path() / "sync";
  std::vector<std::string> Drives;
  std::string DialogAnswer;
  int DialogShown = 0;

  std::vector<std::string> Imported;
  bool ImportedExisted = false;
  std::vector<std::string> SyncErrors;
  TDateTime PendingSyncTime = MakeDateTime(2000, 1, 1);  // a previous run's, to see it cleared
  // Stays unset when the callback was not called, which an empty string could not show.
  std::optional<std::string> PendingToken;
};

TEST(SyncStamp, ReadsTheFirstFourteenDigits) {
  struct TCase {
    const char* Name;
    const char* Text;
    const char* Want;  // ToIsoText, or the error
  };
  // The stamp is cut into a year of four digits and five parts of two. In 2025x101013000 the parts
  // are 2025, x1, 01, 01, 30 and 00, so the error names the month. Thirteen digits are too few,
  // text after the fourteenth is ignored, and February 30 and hour 24 fail as dates.
  const TCase cases[] = {
      {"stamp", "20250101013000", "2025-01-01 01:30:00.000"},
      {"longer text", "20241231235959extra", "2024-12-31 23:59:59.000"},
      {"too short", "2025010101300", "Invalid time format"},
      {"not digits", "2025x101013000", "'x1' is not a valid integer value"},
      {"impossible date", "20250230013000", "Invalid argument to date encode"},
      {"impossible hour", "20250101243000", "Invalid argument to date encode"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Both branches compare with Want, so a text that should fail but parses is caught too: its
    // time does not equal the error text.
    try {
      EXPECT_EQ(ToIsoText(ParseSyncStamp(c.Text)), c.Want);
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.Want);
    }
  }
}

TEST_F(SyncMetadataTest, PairingByPinStoresTheIdentityAndHandsThePackageOver) {
  // These characters would break a query if sent as they are: & ends a parameter and + can be read
  // as a space. They must arrive as %26, %2B and %20.
  DialogAnswer = "a&b+ c";
  Server->Answer("GET", "/metadata", PackageAnswer());

  EXPECT_TRUE(Run());

  const std::vector<TTestHttpRequest> requests = Server->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Path, "/metadata?pin=a%26b%2B%20c&version=" + PercentEncode(GetAppVersion()));
  EXPECT_EQ(requests[0].Header("User-Agent"), "Kassora-Updater/1.0");
  ASSERT_EQ(Imported.size(), 1u);
  EXPECT_EQ(fs::path(Imported[0]), DownloadFolder() / (Uuid + ".zip"));
  EXPECT_TRUE(ImportedExisted);
  EXPECT_FALSE(fs::exists(Imported[0])) << "the downloaded package is deleted once imported";
  // The pending time is local while the header is in GMT. The expected value is converted in the
  // same way, so the check holds in whatever time zone the test runs.
  EXPECT_EQ(ToIsoText(PendingSyncTime), ToIsoText(UtcToLocal(*ParseHttpDate(SyncTimeHeader))));
  EXPECT_EQ(PendingToken, "token-from-service");
  EXPECT_EQ(GetRegistryValue("POSGUID"), Uuid);
  EXPECT_EQ(GetRegistrySecretValue("POSHASH"), "secret-hash");
  EXPECT_EQ(GetRegistryValue("POSHASH").find("secret-hash"), std::string::npos) << "the hash is kept protected";
  EXPECT_TRUE(SyncErrors.empty());
  EXPECT_TRUE(FilesIn(DownloadFolder()).empty());
}

TEST_F(SyncMetadataTest, APairedTerminalAsksByItsIdentityAndKeepsItsStoredToken) {
  // The & in the hash checks that the hash is escaped like the PIN.
  Pair(OldUuid, "h&sh");
  UpsertRegistrySecret("accessToken", "stored-token");
  Server->Answer("GET", "/metadata", PackageAnswer());

  EXPECT_TRUE(Run());

  // A stored identity makes the PIN question unnecessary.
  EXPECT_EQ(DialogShown, 0);
  ASSERT_EQ(Server->Requests().size(), 1u);
  EXPECT_EQ(Server->Requests()[0].Path,
            "/metadata?uuid=" + OldUuid + "&hash=h%26sh&version=" + PercentEncode(GetAppVersion()));
  EXPECT_FALSE(PendingToken) << "a stored token is never replaced";
  EXPECT_EQ(GetRegistryValue("POSGUID"), Uuid) << "the answer's uuid replaces the stored one";
  EXPECT_EQ(GetRegistrySecretValue("POSHASH"), "secret-hash");
}

// Each case starts paired and with a stored sync time. Whatever the answer, nothing is imported,
// no file stays behind and the old uuid is kept; the cases differ in what the user is told.
TEST_F(SyncMetadataTest, AnswersThatBringNoPackage) {
  struct TCase {
    const char* Name;
    TTestHttpAnswer Answer;
    std::vector<std::string> Errors;
    std::vector<std::string> Boxes;
  };
  TTestHttpAnswer noUuid = PackageAnswer();
  // Replaces Content-Disposition with a file name that holds no uuid. Its sync time is not newer
  // either, yet the error is about the uuid, so the name is checked before the time.
  noUuid.Headers[0].second = "attachment; filename=\"package.zip\"";
  TTestHttpAnswer stalled = PackageAnswer();
  // The body stops before its first byte and for longer than the read timeout of one second.
  stalled.StallAfterBytes = 0;
  stalled.StallSeconds = 30;
  // A 204 tells the user in a message box and a 202 says nothing, while the others report an
  // error. The size case sends 65537 bytes against a limit of 65536.
  const TCase cases[] = {
      {"204", {.Status = 204}, {}, {"Database is already up-to-date."}},
      {"202", {.Status = 202, .Body = "{}"}, {}, {}},
      {"500", {.Status = 500, .Body = R"({"message":"maintenance"})"}, {"Download: Server error 500: maintenance"}, {}},
      {"503 without JSON", {.Status = 503, .Body = "<html>"}, {"Download: Server error 503: "}, {}},
      {"no uuid", noUuid, {"Download: UUID Not found."}, {}},
      {"same sync time", PackageAnswer(), {"Download: Database is more recent than the server."}, {}},
      {"too large", {.Status = 200, .FillBytes = 64 * 1024 + 1}, {"Download: answer larger than 65536 bytes"}, {}},
      {"stalled body", stalled, {"Download: Operation too slow."}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Pair();
    // The same time as in PackageAnswer, so the package is not newer than the database; equal
    // times are enough to turn it down.
    UpsertRegistryValue("syncTime", SyncTimeHeader, rtText);
    SyncErrors.clear();
    Messages.clear();
    Server->Answer("GET", "/metadata", c.Answer);

    EXPECT_FALSE(Run());

    EXPECT_TRUE(Imported.empty());
    ASSERT_EQ(SyncErrors.size(), c.Errors.size());
    // Only the start of each error is compared, since the text may go on with further details.
    for (std::size_t i = 0; i < c.Errors.size(); ++i)
      EXPECT_EQ(SyncErrors[i].substr(0, c.Errors[i].size()), c.Errors[i]);
    EXPECT_EQ(Texts(), c.Boxes);
    EXPECT_TRUE(FilesIn(DownloadFolder()).empty()) << "no file is left behind";
    EXPECT_EQ(GetRegistryValue("POSGUID"), OldUuid);
  }
}

// A 404 drops the stored identity and the access token, whereas the failures in the test above
// leave the uuid in place.
TEST_F(SyncMetadataTest, NotFoundUnpairsTheTerminal) {
  Pair();
  UpsertRegistrySecret("accessToken", "stored-token");
  Server->Answer("GET", "/metadata", {.Status = 404, .Body = R"({"message":"gone"})"});

  EXPECT_FALSE(Run());

  EXPECT_EQ(SyncErrors, std::vector<std::string>{"Download: File not found on server.\r\nThe PIN may be invalid or "
                                                 "expired. Please retry with a new PIN."});
  for (const char* key : {"POSGUID", "POSHASH"}) EXPECT_EQ(GetRegistryValue(key), "") << key;
  EXPECT_FALSE(FindRegistryData("accessToken"));
}

TEST_F(SyncMetadataTest, UnverifiedOrUnreachableServicesFail) {
  // Each certificate needs a server of its own, because the shared server's certificate is
  // accepted.
  for (const ETestCertificate certificate : {ETestCertificate::Untrusted, ETestCertificate::WrongHost}) {
    SCOPED_TRACE(int(certificate));
    TTestHttpsServer server(certificate);
    // The answer would bring a usable package, so the failure can only come from the certificate.
    server.Answer("GET", "/metadata", PackageAnswer(SyncTimeHeader));
    Settings.Endpoint = server.Url("/metadata");
    Settings.CaFile = server.CaFile();
    Pair();
    SyncErrors.clear();

    EXPECT_FALSE(Run());

    EXPECT_TRUE(Imported.empty());
    ASSERT_EQ(SyncErrors.size(), 1u);
    EXPECT_EQ(SyncErrors[0].rfind("Download: ", 0), 0u) << SyncErrors[0];
    EXPECT_EQ(server.Requests().size(), 0u) << "nothing is sent before the peer is verified";
  }
  struct TCase {
    const char* Name;
    const char* Endpoint;
    const char* Error;
  };
  // Nothing answers on port 1, so the first case fails while connecting. The other two are turned
  // down for the address itself, before a connection is tried.
  const TCase cases[] = {
      {"nothing listens", "https://127.0.0.1:1/metadata", "Download: Failed to connect to 127.0.0.1 port 1"},
      {"not set", "", "Download: The address of the metadata service is not set"},
      {"plain http", "http://127.0.0.1:1/metadata", "Download: The address of the metadata service must start with https://."},
  };
  // The terminal is still paired from the loop above, so no dialog comes first.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Settings.Endpoint = c.Endpoint;
    SyncErrors.clear();

    EXPECT_FALSE(Run());

    ASSERT_EQ(SyncErrors.size(), 1u);
    EXPECT_EQ(SyncErrors[0].substr(0, std::strlen(c.Error)), c.Error);
  }
}

TEST_F(SyncMetadataTest, APackageForAnotherVersionIsRefusedAndDeleted) {
  struct TCase {
    const char* Name;
    const char* Entry;
    const char* Required;
  };
  // The first name splits at its dots into 9, 8, 7, 6 and TXT. It is recognized as a version file
  // despite the upper case ending, and its version is quoted in the error. The second is no
  // version file, so the error carries a fixed text instead.
  const TCase cases[] = {
      {"five-piece name", "9.8.7.6.TXT", "9.8.7.6"},
      {"no version file", "readme.txt", "Must same as Vendra Accounting"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A refused package still leaves its identity stored. Without this reset the second case would
    // ask by uuid instead of by PIN, and the uuid check at its end would prove nothing.
    ResetSyncIdentity();
    SyncErrors.clear();
    DialogAnswer = "1234";
    Server->Answer("GET", "/metadata", PackageAnswer(SyncTimeHeader, c.Entry));

    EXPECT_FALSE(Run());

    EXPECT_TRUE(Imported.empty());
    EXPECT_EQ(SyncErrors, std::vector<std::string>{"Download: Software version mismatch or file missing.\r\nRequired "
                                                   "Status: " + std::string(c.Required) + "\r\nYour current version: " +
                                                   GetAppVersion() + "\r\nPlease upgrade Kassora."});
    EXPECT_TRUE(FilesIn(DownloadFolder()).empty());
    EXPECT_EQ(GetRegistryValue("POSGUID"), Uuid) << "the identity of the answer stays";
    EXPECT_EQ(GetRegistrySecretValue("POSHASH"), "secret-hash");
  }
}

TEST_F(SyncMetadataTest, TheUsbCopyIsNamedInUtc) {
  // Eight hours ahead of UTC, so the two times can be told apart: the copy is named 013000 while
  // the pending time is 09:30.
  TScopedTimeZone zone("Asia/Kuala_Lumpur");
  const fs::path usb = Temp.Path() / "media" / "BACKUP";
  fs::create_directories(usb);
  // The configured path ends in a slash and the entry in Drives does not; they must still match.
  WriteConfig("Hardware", "USBPath", usb.string() + "/");
  WriteConfig("Hardware", "USBName", "BACKUP");
  UpsertRegistryValue("usb.enable", "1", rtBoolean);
  // The drive has to be listed, otherwise the sync stops to ask, as the next test shows.
  Drives = {usb.string()};
  Pair();
  Server->Answer("GET", "/metadata", PackageAnswer());

  EXPECT_TRUE(Run());

  EXPECT_EQ(FilesIn(usb / "POS_Metadata"), std::vector<std::string>{Uuid + "_20250101013000.zip"});
  EXPECT_EQ(ToIsoText(PendingSyncTime), "2025-01-01 09:30:00.000");
}

TEST_F(SyncMetadataTest, AMissingUsbDriveAsksFirstAndCancelStops) {
  WriteConfig("Hardware", "USBPath", "/media/kassora/GONE");
  WriteConfig("Hardware", "USBName", "GONE");
  UpsertRegistryValue("usb.enable", "1", rtBoolean);
  Pair();
  // Drives stays empty, so the configured drive counts as missing. The reply comes before any
  // request, which is why cancelling leaves the server without one.
  Answer = mrCancel;

  EXPECT_FALSE(Run());

  EXPECT_EQ(Texts(), std::vector<std::string>{"USB Drive GONE (/media/kassora/GONE) is not found.\r\nNew data may not "
                                              "sync to USB drive\r\nDo you want to proceed?"});
  EXPECT_TRUE(Server->Requests().empty());
  EXPECT_TRUE(SyncErrors.empty());
}

// The local sync folder's newest package, named uuid "_" UTC stamp, in a folder whose name holds "_".
class SyncMetadataLocalTest : public SyncMetadataTest {
protected:
  // The package is written with the running version's file, so it passes the version check. With
  // nothing listening at the endpoint, a test that wants the service has to set the address again.
  void SetUp() override {
    SyncMetadataTest::SetUp();
    fs::create_directories(LocalFolder);
    std::ofstream(LocalPackage, std::ios::binary) << PackageBytes();
    UpsertRegistryValue("sync.localPath", LocalFolder.string(), rtText);
    Settings.Endpoint = "https://127.0.0.1:1/metadata";  // nothing listens there
    Pair();
  }
  // A stamp searched for from the first underscore of the full path would start inside a folder
  // name. LocalPackage uses this field and must stay declared after it.
  const fs::path LocalFolder = Temp.Path() / "Kassora_Downloads" / "my_sync_folder";
  const fs::path LocalPackage = LocalFolder / (Uuid + "_20250101013000.zip");
};

// No sync time is stored, so the local package counts as newer than the database. Its stamp of
// 01:30 UTC becomes 09:30 local time.
TEST_F(SyncMetadataLocalTest, AnUnreachableServiceOffersTheNewerLocalPackage) {
  TScopedTimeZone zone("Asia/Kuala_Lumpur");
  Answer = mrYes;

  EXPECT_TRUE(Run());

  EXPECT_EQ(Texts(), std::vector<std::string>{"Unable to connect to server. Do you want to sync locally?"});
  EXPECT_EQ(Imported, std::vector<std::string>{LocalPackage.string()});
  EXPECT_EQ(ToIsoText(PendingSyncTime), "2025-01-01 09:30:00.000") << "the stamp is UTC";
  EXPECT_TRUE(fs::exists(LocalPackage)) << "a local package is never deleted";
}

// Declining is reported as an error, unlike a cancelled PIN dialog, which ends silently.
TEST_F(SyncMetadataLocalTest, DecliningTheLocalPackageStopsTheImport) {
  Answer = mrNo;

  EXPECT_FALSE(Run());

  EXPECT_EQ(SyncErrors, std::vector<std::string>{"Import: Import stopped by user."});
  EXPECT_TRUE(Imported.empty());
}

// The database stands at 31 December, the service offers 30 December and the local package is from
// 1 January. The service's package would be a step back, so the newer local one is offered.
TEST_F(SyncMetadataLocalTest, AnOlderServicePackageOffersTheLocalOne) {
  UpsertRegistryValue("syncTime", "Tue, 31 Dec 2024 00:00:00 GMT", rtText);
  Settings.Endpoint = Server->Url("/metadata");
  Server->Answer("GET", "/metadata", PackageAnswer("Mon, 30 Dec 2024 00:00:00 GMT"));
  Answer = mrYes;

  EXPECT_TRUE(Run());

  EXPECT_EQ(Texts(), std::vector<std::string>{"Server version is older than your current database. Sync with local "
                                              "backup instead?"});
  EXPECT_EQ(Imported, std::vector<std::string>{LocalPackage.string()});
}

// The stored time and the local stamp are both 01:30:00 UTC, and equal does not count as newer.
// The failed connection is then not reported as an error; the user only reads that the database is
// up to date.
TEST_F(SyncMetadataLocalTest, ALocalPackageNotNewerThanTheDatabaseIsNotOffered) {
  UpsertRegistryValue("syncTime", SyncTimeHeader, rtText);

  EXPECT_FALSE(Run());

  EXPECT_EQ(Texts(), std::vector<std::string>{"Database is already up-to-date."});
  EXPECT_TRUE(SyncErrors.empty());
}

// A missing address is an error when there is nothing else to import, but here the local package
// is taken and no server is needed.
TEST_F(SyncMetadataLocalTest, WithoutAnEndpointOnlyTheLocalPackageCanDeliver) {
  Settings.Endpoint.clear();
  Answer = mrYes;

  EXPECT_TRUE(Run());

  EXPECT_EQ(Imported, std::vector<std::string>{LocalPackage.string()});
}

TEST_F(SyncMetadataTest, AChosenPackageIsImportedAndKept) {
  TScopedTimeZone zone("Asia/Kuala_Lumpur");
  // The folder name holds an underscore, so the case without a stamp also shows that nothing from
  // the path is taken for one.
  const fs::path folder = Temp.Path() / "Kassora_Downloads";
  fs::create_directories(folder);
  struct TCase {
    const char* Name;
    std::string File;
    std::string WantPending;  // "" for cleared
    std::string Error;
  };
  // A stamp in the name sets the pending time, converted from 01:30 UTC to 09:30 local time.
  // Without one the pending time is cleared, and a name without a uuid clears it too before the
  // import is refused.
  const TCase cases[] = {
      {"uuid only", Uuid + ".zip", "", ""},
      {"with a UTC stamp", Uuid + "_20250101013000.zip", "2025-01-01 09:30:00.000", ""},
      {"no uuid", "package_20250101013000.zip", "", "Import: Filename does not contain UUID"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetSyncIdentity();
    Imported.clear();
    SyncErrors.clear();
    // Set to another time for each case, so that clearing it can be seen.
    PendingSyncTime = MakeDateTime(2000, 1, 1);
    const fs::path file = folder / c.File;
    std::ofstream(file, std::ios::binary) << PackageBytes();
    DialogAnswer = file.string();

    EXPECT_EQ(Run(), c.Error.empty());

    EXPECT_TRUE(fs::exists(file)) << "a chosen package is never deleted";
    // A default time stands for cleared and is turned into an empty string to match the table.
    EXPECT_EQ(PendingSyncTime == TDateTime{} ? std::string() : ToIsoText(PendingSyncTime), c.WantPending);
    if (c.Error.empty()) {
      EXPECT_EQ(Imported, std::vector<std::string>{file.string()});
      EXPECT_EQ(GetRegistryValue("POSGUID"), Uuid);
      // A file name brings a uuid but no hash, so the stored hash is empty.
      EXPECT_EQ(GetRegistryValue("POSHASH"), "");
    } else {
      EXPECT_EQ(SyncErrors, std::vector<std::string>{c.Error});
      EXPECT_TRUE(Imported.empty());
    }
  }
  EXPECT_TRUE(Server->Requests().empty());
}

// The uuid alone is enough to count as paired: the second run asks the service with an empty hash,
// and the dialog count stays at one from the first run.
TEST_F(SyncMetadataTest, AfterAnOfflinePackageTheServiceIsAskedByItsUuidWithoutAHash) {
  const fs::path file = Temp.Path() / (Uuid + ".zip");
  std::ofstream(file, std::ios::binary) << PackageBytes();
  DialogAnswer = file.string();
  ASSERT_TRUE(Run());
  Server->Answer("GET", "/metadata", {.Status = 204});

  EXPECT_FALSE(Run());

  EXPECT_EQ(DialogShown, 1);
  ASSERT_EQ(Server->Requests().size(), 1u);
  EXPECT_EQ(Server->Requests()[0].Path, "/metadata?uuid=" + Uuid + "&hash=&version=" + PercentEncode(GetAppVersion()));
}

// No identity is stored and DialogAnswer is empty, so the sync has to ask and gets nothing to work
// with.
TEST_F(SyncMetadataTest, ACancelledDialogDoesNothing) {
  EXPECT_FALSE(Run());
  EXPECT_EQ(DialogShown, 1);
  EXPECT_TRUE(Texts().empty());
  EXPECT_TRUE(SyncErrors.empty());
  EXPECT_TRUE(Server->Requests().empty());
}

}  // namespace
