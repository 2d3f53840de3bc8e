/*
 * Connects the separate parts of the program at startup by handing them the functions they need
 * from one another. Much of this is passed as lambdas, whose bodies run when they are called and
 * not during installation. Counter sessions, posting, voiding and payments all reach e-invoices
 * through the same TEIVRequestService instance.
 */
#include "ProgramInstall.h"

#include <AppSession.h>
#include <BackOffice.h>
#include <CheckoutDataSource.Db.h>
#include <CheckoutScreensInstall.h>
#include <CheckoutState.h>
#include <CounterObserver.h>
#include <CounterSessions.h>
#include <EIVRequestInstall.h>
#include <Kassora.Startup.h>
#include <LoadingDialog.fm.h>
#include <POS.EIVRequestService.h>
#include <PaymentVoidService.Run.h>
#include <PaymentsInstall.h>
#include <ReportServiceInterface.h>
#include <ReportsInstall.h>
#include <ShellWindows.h>
#include <SyncMetadataInstall.h>
#include <VendraPosting.fm.h>
#include <dmShare.h>

#include <cstdint>
#include <memory>
#include <string>

void InstallProgram(TStartupHooks& hooks) {
  TCheckoutState::SetDataSource(std::make_shared<TDbCheckoutDataSource>());
  hooks.ReleaseCheckoutState = [] { TCheckoutState::ReleaseInstance(); };
  hooks.RefreshCheckoutState = [] { TCheckoutState::Instance().RefreshAllData(); };
  // The user is read at the moment of the call, so the check follows a later login.
  hooks.UserStillExists = [] { return TdmShare::CheckUserIsExist(TAppSession::UserID, TAppSession::UserCode); };
  InstallShellWindows(hooks);
  InstallReports(hooks);
  InstallEInvoiceRequests(hooks);
  InstallBackOffice(hooks);
  // Counter sessions: each automatic posting after a close first resends the pending e-invoice requests.
  InstallCounterSessions(hooks, [] { TEIVRequestService::Instance().ResendPendingEIVRequests(); });
  // The posting window: each run first resends the pending e-invoice requests on the UI thread.
  InstallPosting({.ResendPendingEInvoices = [] { TEIVRequestService::Instance().ResendPendingEIVRequests(); }});
  // The checkout layouts with the real payment screens; CASH IN/OUT opens the counter's cash management.
  InstallCheckoutScreens([](IMainWindow& main) {
    // Built anew on each call for the main window passed in: the program's services are taken
    // first, then CashInOut alone is replaced.
    TCheckoutServices services = ProgramCheckoutScreenServices(&main);
    services.CashInOut = [](std::int64_t counterId) { ShowCashInOut(counterId); };
    return services;
  });
  SetPaymentVoidServices({
      .CheckEInvoiceVoid =
          [](std::int64_t salesId) {
            // The check fills this context and Complete needs it after this function has returned,
            // so the shared pointer captured by Complete keeps it alive until then.
            auto context = std::make_shared<TEIVVoidContext>();
            TEInvoiceVoidCheck check;
            check.Allowed = TEIVRequestService::Instance().CheckVoidSales(salesId, *context);
            check.Complete = [context] { TEIVRequestService::Instance().CompleteVoidSales(*context); };
            return check;
          },
      .NotifyEInvoiceChanged = [] { TEIVRequestService::Instance().NotifyUnsyncChanged(); },
      .ShowBusy = [](const std::string& text) { ShowLoading(nullptr, "HOURGLASS", text); },
      .CloseBusy = [] { FreeLoading(); },
  });
  {
    // Both functions have to be set before the move, since SetPaymentServices receives the whole
    // set at once; the other services stay as ProgramPaymentServices returned them.
    TPaymentServices payments = ProgramPaymentServices();
    payments.EnsureEInvoiceProcessed = [](const std::string& docNo) { TEIVRequestService::Instance().EnsureProcessed(docNo); };
    payments.PrintSaleReceipt = [](const std::string& docNo) { ReportService().PrintSaleReceipt(docNo); };
    SetPaymentServices(std::move(payments));
  }
  InstallMetadataSync(hooks, ProgramSyncMetadataServices());
}
