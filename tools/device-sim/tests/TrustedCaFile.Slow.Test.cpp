// The service clients trust the installation's TrustedCaFile, the CA bundle device-sim writes.

#include <ApiClient.h>
#include <FakeBackOffice.h>
#include <GKashService.h>
#include <GKashSimulator.h>
#include <MachineSettings.h>
#include <POS.EIVRequest.API.h>
#include <TestHttpsServer.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Calls three service clients against local HTTPS simulators, first with no CA bundle configured
// and then with one holding the certificates of all three. Success is judged by whether the
// simulator's request count grew, not by what the client returned. A failed TLS handshake leaves
// the count unchanged, because no HTTP request gets through.
TEST(TrustedCaFile, EachServiceClientReachesItsSimulatorOnlyThroughTheBundle) {
  TIsolatedFolders folders("kassora-trusted-ca");
  TGKashSimulator gkash("T1", "M1", "gkash-key");
  TFakeBackOffice backOffice("acct.example.test/bind01", "back-office-secret");
  TTestHttpsServer portal;
  portal.Answer("POST", "/sandbox/request/invoice", {.Status = 200, .Body = R"({"requestId":"r1"})"});
  const std::string bundle = folders.Temp().File("bundle.pem");
  // PEM files can be joined end to end, so one bundle serves all three. The temporary stream
  // closes at the end of this statement, which puts the whole file on disk before a client reads
  // it.
  std::ofstream(bundle) << FileText(gkash.CaFile()) << FileText(backOffice.CaFile()) << FileText(portal.CaFile());

  struct TCase {
    const char* Client;
    std::function<void()> Call;                 // made with the settings as they are now
    std::function<std::size_t()> RequestsSeen;  // by its simulator so far
  };
  const TCase cases[] = {
      {"GKash",
       [&] {
         TGKashService service({[&](std::string_view key) { return key == GKashBaseUrlKey ? gkash.Url("") : ""; },
                                [](std::string_view) { return std::string(); }});
         TGKashTerminalResponse response;
         std::string error;
         service.GKashRemoteCancel("T1", "gkash-key", response, error);
       },
       [&] { return gkash.Requests().size(); }},
      {"back office",
       [&] {
         TApiClientOptions options;
         options.Credentials.Host = backOffice.Host();
         options.Credentials.SetKeys("acct.example.test/bind01", "back-office-secret");
         options.TimeoutMs = 10000;
         try {
           // The answer does not matter here, only that the request arrived, so an API error is
           // swallowed.
           TApiClient(options).CallAPI("/salesinvoice", "GET", {"docno=X"}, "");
         } catch (const EApiError&) {
         }
       },
       [&] { return backOffice.Requests().size(); }},
      {"e-invoice portal",
       [&] {
         // The settings are read inside the call, so each round picks up the TrustedCaFile value
         // written just before it.
         TEIVPortalSettings settings = TEIVPortalSettings::FromMachineSettings();
         settings.SandboxApiRoot = portal.Url("/sandbox");
         TEIVRequestPOSAPI client(settings, [] { return std::string("h.eyJzdWIiOiJUMSIsImVudiI6InNhbmRib3gifQ.s"); });
         client.ConfigureEnv();
         try {
           client.NewRequest({0, 0, 10, 10}, "%PDF", "{}");
         } catch (const std::exception&) {
         }
       },
       [&] { return portal.Requests().size(); }},
  };

  for (const bool trusted : {false, true}) {
    WriteMachineValue(MachineKeys::TrustedCaFile, trusted ? bundle : "");
    for (const TCase& c : cases) {
      // The counts run on across both rounds, so each call is compared with the count just before
      // it: 0 to 0 without the bundle, 0 to 1 or more with it.
      const std::size_t before = c.RequestsSeen();
      c.Call();
      EXPECT_EQ(c.RequestsSeen() > before, trusted) << c.Client << (trusted ? " with" : " without") << " the bundle";
    }
  }
}

}  // namespace
