// The program's own synchronisation pairs with device-sim's metadata service by PIN and imports
// the sample shop into the empty database device-sim made.

#include "DeviceSimProcess.h"

#include <AppConfig.h>
#include <DBTable.h>
#include <ImportDatabase.h>
#include <MyInvois.Token.h>
#include <PosDialogs.h>
#include <PosRegistry.h>
#include <SyncMetadata.h>
#include <SyncMetadataInstall.h>
#include <TestApp.h>
#include <TestSupport.h>
#include <dmFirebird.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Runs the program's synchronisation three times against one device-sim process: with a wrong PIN,
// with the right one, and once already paired. The program shares the tool's settings folders and
// database, and hooks collect the messages and import statuses that are compared after each run.
// The runs build on each other, since the third needs the registry values stored by the second.
TEST(MetadataPairing, AWrongPinIsRefusedTheRightOneImportsTheSampleShopAndAPairedTerminalIsUpToDate) {
  TestApp();
  TTempFolder root("device-sim-pairing");
  TDeviceSimProcess tool(root.Path(), {"--first-com", "71", "--pin", "4321"});
  // Waiting comes first because the settings and the database used below are made by the tool
  // while it starts.
  const std::string output = tool.WaitUntilReady();
  EXPECT_NE(output.find("Pairing PIN: 4321\n"), std::string::npos) << output;

  // The program's folders are the tool's, so it reads the settings the tool wrote.
  TScopedEnvironment shared("ALLUSERSPROFILE", (root.Path() / "shared").string());
  TScopedEnvironment user("LOCALAPPDATA", (root.Path() / "user").string());
  std::filesystem::create_directories(root.Path() / "program-tmp");
  // Temporary files are the exception to the shared folders: the tool keeps its own in tmp.
  TScopedEnvironment tmp("TMPDIR", (root.Path() / "program-tmp").string());

  std::vector<std::string> messages;
  // Answers each message with OK at once, so no dialog waits for a user.
  SetPosMessageHook([&](const TPosMessage& m) {
    messages.push_back(m.Text);
    return int(mrOk);
  });
  std::vector<std::string> statuses;
  SetImportStatusHook([&](const std::string& details) { statuses.push_back(details); });
  // One PIN per expected question: the first run takes 0000 and the second 4321. With the queue
  // empty the answer is an empty string.
  std::deque<std::string> pins{"0000", "4321"};
  TSyncMetadataServices sync = ProgramSyncMetadataServices();
  sync.AskPinOrZip = [&] {
    const std::string pin = pins.empty() ? std::string() : pins.front();
    if (!pins.empty()) pins.pop_front();
    return pin;
  };
  sync.RemovableDrives = [] { return std::vector<std::string>{}; };
  sync.ShowBusy = [](const std::string&) {};
  sync.CloseBusy = [] {};
  ConnectDatabase(GetDefaultDatabasePath(), ctEmbedded);

  // False is also the result when the terminal is up to date, so the message text has to tell the
  // two apart.
  EXPECT_FALSE(RunMetadataSync(sync));
  EXPECT_EQ(messages, std::vector<std::string>{"Error in Download:\r\nFile not found on server.\r\nThe PIN may be "
                                               "invalid or expired. Please retry with a new PIN."});
  EXPECT_EQ(GetRegistryValue("POSGUID"), "");

  messages.clear();
  EXPECT_TRUE(RunMetadataSync(sync));
  EXPECT_EQ(messages, std::vector<std::string>{});
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_NE(statuses[0].find("Errors          : 0\r\n"), std::string::npos) << statuses[0];
  // The imported table's suffix 20260101000000 is the same moment as the syncTime checked below,
  // midnight on 1 January 2026.
  EXPECT_EQ(TDBTable::ST_ITEM, "ST_ITEM_20260101000000");
  EXPECT_EQ(GetRegistryValue("POSGUID"), "5a3c1e2f-7b4d-4c8e-9f10-2d6b8a4e0c11");
  EXPECT_EQ(GetRegistrySecretValue("POSHASH"), "device-sim-hash");
  // The token the service handed over is one the e-invoice client can use.
  const MyInvois::TMyInvoisToken token = MyInvois::TMyInvoisToken::FromText(GetRegistryData("accessToken"));
  EXPECT_TRUE(token.IsSandbox());
  EXPECT_EQ(token.Subject, "DEVICE-SIM");
  EXPECT_EQ(GetRegistryValue("syncTime"), "Thu, 01 Jan 2026 00:00:00 GMT");

  // Paired now: asked by uuid and hash, without a PIN.
  messages.clear();
  EXPECT_FALSE(RunMetadataSync(sync));
  EXPECT_EQ(messages, std::vector<std::string>{std::string(UpToDateText)});
  EXPECT_TRUE(pins.empty());

  DisconnectDatabase();
  // Both hooks hold references to this test's local vectors, so they are cleared before those go
  // out of scope.
  SetImportStatusHook({});
  SetPosMessageHook({});
  EXPECT_EQ(tool.Interrupt(), 0);
}

}  // namespace
