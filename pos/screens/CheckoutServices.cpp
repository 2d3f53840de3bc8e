/*
 * Fills the table of callbacks through which the checkout reaches hardware, reports, stored bills
 * and dialogs, so that the checkout windows need not know the real services. Most entries are thin
 * lambdas that fetch their service when called rather than when the table is built. The dialog
 * installers then add their own entries to the same table.
 */
#include "CheckoutServices.h"

#include "CheckoutCustomerDisplay.fm.h"
#include "CheckoutDialogs.h"

#include <Kassora.Startup.h>
#include <MainWindow.Intf.h>
#include <POS.EIVRequestService.h>
#include <PosRegistry.h>
#include <ReportServiceInterface.h>
#include <ScaleCheckoutService.h>
#include <VFD.DisplayService.h>
#include <dmCheckout.HoldBill.h>
#include <dmCheckout.ReferenceData.h>

namespace {

// The checkout's scale: the weighing-scale service of one port, connected while it lives, and lent
// to the quantity dialog while it is open.
class TPortScale : public ICheckoutScale, public ICheckoutScaleService {
public:
  // Connecting in the constructor means that whoever holds the pointer from OpenScale decides how
  // long the scale stays in use.
  explicit TPortScale(const std::string& port) : FService(port) { FService.Connect(); }
  bool IsMatchPort(const std::string& port) const override { return FService.IsMatchPort(port); }
  // The reference points into this object and must not be kept longer than the scale itself.
  TScaleCheckoutService& ScaleService() override { return FService; }

private:
  TScaleCheckoutService FService;
};

}  // namespace

TCheckoutServices ProgramCheckoutServices(IMainWindow* AMainWindow) {
  TCheckoutServices services;
  // The setting is read on each call instead of being stored in the table.
  services.CustomerDisplayEnabled = [] { return CustomerDisplayEnabled(GetRegistryValue("cd.enable")); };
  services.CustomerDisplayVisible = CheckoutCustomerDisplayVisible;
  services.LendCartToCustomerDisplay = LendCartToCustomerDisplay;
  services.ShowCustomerDisplayTotals = ShowCustomerDisplayTotals;
  services.ItemsBySerialNo = TdmCheckout::GetItemList;
  services.BatchList = TdmCheckout::GetBatchList;
  services.DeleteHoldBill = TdmCheckout::DeleteHoldBills;
  services.PoleShowWelcome = [] { TVFDDisplayService::Instance().ShowWelcome(); };
  services.PoleShowItem = [](const std::string& description, const std::string& uom, const std::string& currency,
                             Currency price) { TVFDDisplayService::Instance().ShowItem(description, uom, currency, price); };
  services.PoleShowTotal = [](const std::string& currency, Currency total) {
    TVFDDisplayService::Instance().ShowTotal(currency, total);
  };
  services.PoleShowPayment = [](const std::string& currency, Currency paid, Currency change) {
    TVFDDisplayService::Instance().ShowPayment(currency, paid, change);
  };
  // Each call makes a new scale for the given port and passes its ownership to the caller.
  services.OpenScale = [](const std::string& port) -> std::unique_ptr<ICheckoutScale> {
    return std::make_unique<TPortScale>(port);
  };
  // The report service is set at start-up, after the services are made: look it up per call.
  services.PrintHoldBill = [](const std::string& docNo) { ReportService().PrintHoldBill(docNo); };
  services.PreviewReceipt = [](const std::string& docNo) { ReportService().PrintReceipt(docNo, true, ""); };
  services.KickCashDrawer = [](const std::string& printer) { ReportService().KickCashDrawer(printer); };
  services.GetDefaultPrinter = [] { return ReportService().GetDefaultPrinter(); };
  services.EnsureProcessed = [](const std::string& docNo) { TEIVRequestService::Instance().EnsureProcessed(docNo); };
  // Without a main window this entry is left as it was. The lambda holds a plain pointer, so the
  // main window must outlive the services.
  if (AMainWindow) services.LockCounter = [AMainWindow] { AMainWindow->ShowLockCounter(); };
  InstallCheckoutDialogs(services);
  InstallCheckoutBillDialogs(services, AMainWindow);
  services.Ticks = SteadyTicks;
  services.LocalNow = [] { return LocalNow(); };
  return services;
}
