/*
 * Fills three startup hooks with functions that reach the request service only when called. The
 * resend hook receives progress before completion, whereas the service takes completion first, so
 * the two are swapped.
 */
#include "EIVRequestInstall.h"

#include "POS.EIVRequestService.h"

#include <Kassora.Startup.h>

void InstallEInvoiceRequests(TStartupHooks& hooks) {
  hooks.PendingEInvoiceCount = [] { return TEIVRequestService::Instance().GetUnsyncedCount(); };
  hooks.SetEInvoiceStatusHandler = [](std::function<void()> handler) {
    TEIVRequestService::OnUnsyncChanged = std::move(handler);
  };
  hooks.ResendPendingEInvoices = [](std::function<void(int, int, const std::string&)> progress,
                                    std::function<void(bool)> complete) {
    TEIVRequestService::Instance().ResendPendingEIVRequests(std::move(complete), std::move(progress));
  };
}
