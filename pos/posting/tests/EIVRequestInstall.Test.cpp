/*
 * Checks that the hooks filled in by InstallEInvoiceRequests reach the shared request service.
 */
#include <EIVRequestInstall.h>
#include <Kassora.Startup.h>
#include <POS.EIVRequestService.h>

#include <gtest/gtest.h>

TEST(EIVRequestInstall, TheMainWindowsHandlerIsTheServicesAndCanBeCleared) {
  TStartupHooks hooks;
  InstallEInvoiceRequests(hooks);
  ASSERT_TRUE(hooks.PendingEInvoiceCount && hooks.SetEInvoiceStatusHandler && hooks.ResendPendingEInvoices);
  int calls = 0;
  hooks.SetEInvoiceStatusHandler([&] { ++calls; });
  TEIVRequestServices services = TEIVRequestService::DefaultServices();
  // Answers as the UI thread, so the handler's count can be checked right after the call.
  services.OnUiThread = [] { return true; };
  TEIVRequestService::SetServices(services);
  TEIVRequestService::Instance().NotifyUnsyncChanged();
  EXPECT_EQ(calls, 1);
  hooks.SetEInvoiceStatusHandler(nullptr);
  TEIVRequestService::Instance().NotifyUnsyncChanged();
  EXPECT_EQ(calls, 1);
  // The services are shared, so the defaults are put back.
  TEIVRequestService::SetServices(TEIVRequestService::DefaultServices());
}
