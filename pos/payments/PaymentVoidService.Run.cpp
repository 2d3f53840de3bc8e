/*
 * Runs the voiding of a paid bill from the e-invoice check to the local update. Provider voids
 * come first and cannot be rolled back, so later failures carry a reconciliation warning, while
 * the local void and the e-invoice completion share one transaction. The busy window is closed
 * before each message box.
 */
#include "PaymentVoidService.Run.h"

#include <AppSession.h>
#include <DbConnection.h>
#include <GeneralHelpers.h>
#include <PosDialogs.h>
#include <dmFirebird.h>
#include <dmShare.h>

#include <exception>
#include <stdexcept>

namespace {

// Closes the busy window once, when the void goes on to ask or ends.
class TBusyWindow {
public:
  TBusyWindow(const TPaymentVoidServices& services) : FServices(services) {
    if (FServices.ShowBusy) FServices.ShowBusy("Loading");
    FShown = true;
  }
  ~TBusyWindow() { Close(); }
  void Close() {
    // The flag makes a second call harmless, so the destructor can follow an explicit Close.
    if (FShown && FServices.CloseBusy) FServices.CloseBusy();
    FShown = false;
  }

private:
  const TPaymentVoidServices& FServices;
  bool FShown = false;
};

TPaymentVoidServices& Installed() {
  static TPaymentVoidServices services;
  return services;
}

std::string VoidError(TBillVoidCaller caller, const std::string& message) {
  if (caller == TBillVoidCaller::TransactionList) return "Error voiding sales: " + message;
  return "Error while updating data: " + message;
}

}  // namespace

const TPaymentVoidServices& PaymentVoidServices() { return Installed(); }

void SetPaymentVoidServices(TPaymentVoidServices services) { Installed() = std::move(services); }

bool RunBillVoid(std::int64_t salesId, const std::string& remark, TBillVoidCaller caller,
                 const TPaymentVoidServices& services) {
  TBusyWindow busy(services);
  TEInvoiceVoidCheck eInvoice;
  // Declared outside the try because its warnings are needed after the provider step, including
  // when the local void fails.
  std::unique_ptr<TPaymentVoidService> voidService;
  try {
    // Without the e-invoice service a sale with a valid e-invoice could be voided: refuse.
    if (!services.CheckEInvoiceVoid) throw std::runtime_error("The e-Invoice service is not available.");
    eInvoice = services.CheckEInvoiceVoid(salesId);
    if (!eInvoice.Allowed) {
      busy.Close();
      PosMessageDlg("This sale has a valid e-Invoice request and cannot be voided.", mtWarning, mbOK);
      return false;
    }
    voidService = services.NewVoidService ? services.NewVoidService() : std::make_unique<TPaymentVoidService>();
    // Must stay ahead of StartTransaction: the handlers refuse to run while the shared connection
    // is inside a transaction.
    voidService->ExecuteVoid(salesId);
  } catch (const std::exception& e) {
    busy.Close();
    PosMessageDlg(VoidError(caller, e.what()), mtError, mbOK);
    return false;
  }
  const std::string question = voidService->ProviderFailureWarning();
  if (!question.empty()) {
    busy.Close();
    // Anything but OK ends here, before the local sale is touched.
    if (PosMessageDlg(question, mtWarning, mbOK | mbAbort) != mrOk) return false;
  }

  TDbConnection& connection = GetConnection();
  try {
    connection.StartTransaction();
    if (services.VoidSaleLocally)
      services.VoidSaleLocally(salesId, TrimText(remark));
    else
      TdmShare::UpdateVoidSales(salesId, TAppSession::UserID, TrimText(remark));
    // Inside the transaction, so a failure here also undoes the local void.
    if (eInvoice.Complete) eInvoice.Complete();
    connection.Commit();
  } catch (const std::exception& e) {
    // StartTransaction itself may have failed, leaving nothing to roll back.
    if (connection.InTransaction()) connection.Rollback();
    busy.Close();
    std::string message = e.what();
    // The rollback covers only the local database, so the user is told when a provider may already
    // have voided the payment.
    const std::string reconcile = voidService->ReconciliationWarning();
    if (!reconcile.empty()) message += "\r\n" + reconcile;
    PosMessageDlg(VoidError(caller, message), mtError, mbOK);
    return false;
  }
  busy.Close();
  // Told only after the commit, when the changed requests can be counted.
  if (services.NotifyEInvoiceChanged) services.NotifyEInvoiceChanged();
  return true;
}
