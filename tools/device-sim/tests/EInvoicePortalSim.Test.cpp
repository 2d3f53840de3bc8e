// device-sim's e-invoice portal answers the program's own portal client as the void and the resend
// expect: a request made is pending until deleted, and only the paired terminal's token is heard.

#include <EInvoicePortalSim.h>
#include <MetadataServiceSim.h>
#include <POS.EIVRequest.API.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

TEST(EInvoicePortalSim, KeepsARequestsPdfAnswersItPendingUntilDeletedAndHearsOnlyTheTerminalsToken) {
  TTempFolder folder("device-sim-portal");
  const std::string token = SandboxAccessToken("T01");
  TEInvoicePortalSim portal(token, (folder.Path() / "received").string());
  TEIVPortalSettings settings;
  settings.SandboxApiRoot = portal.Url("/sandbox");
  settings.CaFile = portal.CaFile();
  TEIVRequestPOSAPI client(settings, [&] { return token; });
  ASSERT_EQ(client.ConfigureEnv(), esSandbox);

  const std::string pdf = "%PDF-1.4 receipt";
  EXPECT_EQ(client.NewRequest("7d0c2f1e-1b2a-4c3d-9e8f-001122334455", {1, 2, 21, 22}, pdf, "<Invoice/>").Obj().RequestId,
            "7d0c2f1e-1b2a-4c3d-9e8f-001122334455");
  std::ifstream kept(folder.Path() / "received/7d0c2f1e-1b2a-4c3d-9e8f-001122334455.pdf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), pdf);
  EXPECT_EQ(client.GetRequest("7d0c2f1e-1b2a-4c3d-9e8f-001122334455").Obj().Status, "Pending");
  // A second request under the same id is a conflict, which the program answers with a new id.
  EXPECT_THROW(
      try { client.NewRequest("7d0c2f1e-1b2a-4c3d-9e8f-001122334455", {}, pdf, "<Invoice/>"); } catch (const EEIVRequestPOSAPI& e) {
        EXPECT_EQ(e.StatusCode, 409);
        throw;
      },
      EEIVRequestPOSAPI);

  client.DeleteRequest("7d0c2f1e-1b2a-4c3d-9e8f-001122334455");
  EXPECT_THROW(client.GetRequest("7d0c2f1e-1b2a-4c3d-9e8f-001122334455"), EEIVRequestPOSAPI);
  // An id that would leave the folder, and another terminal's token, are refused.
  EXPECT_THROW(client.NewRequest("../escape", {}, pdf, "<Invoice/>"), EEIVRequestPOSAPI);
  EXPECT_FALSE(std::filesystem::exists(folder.Path() / "escape.pdf"));
  TEIVRequestPOSAPI stranger(settings, [] { return SandboxAccessToken("T99"); });
  stranger.ConfigureEnv();
  try {
    stranger.NewRequest("0b5e", {}, pdf, "<Invoice/>");
    ADD_FAILURE() << "another terminal's token was heard";
  } catch (const EEIVRequestPOSAPI& e) {
    EXPECT_EQ(e.StatusCode, 401);
  }

  const std::vector<std::string> events = portal.TakeNewEvents();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_TRUE(events[0].starts_with("sandbox request 7d0c2f1e-1b2a-4c3d-9e8f-001122334455 with a receipt PDF of 16 bytes"));
  EXPECT_TRUE(events[1].starts_with("refused POST /sandbox/request/invoice: 409"));
  EXPECT_EQ(events[2], "sandbox request 7d0c2f1e-1b2a-4c3d-9e8f-001122334455 deleted");
  EXPECT_TRUE(events[3].starts_with("refused GET /sandbox/request/invoice/7d0c2f1e-1b2a-4c3d-9e8f-001122334455: 404"));
  EXPECT_TRUE(events[4].starts_with("refused POST /sandbox/request/invoice: 400"));
  EXPECT_TRUE(events[5].starts_with("refused POST /sandbox/request/invoice: 401"));
  EXPECT_TRUE(portal.TakeNewEvents().empty());
}

}  // namespace
