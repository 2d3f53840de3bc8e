/*
 * Fills the service record with callbacks that open the payment dialog, drive the pole display and
 * show errors, leaving the receipt printer to be looked up when the dialog calls PrintLastReceipt.
 */
#include "PaymentsInstall.h"

#include "PaymentReceivedDialog.fm.h"
#include "VFD.DisplayService.h"

#include <AppSession.h>
#include <PosDialogs.h>
#include <dmCheckout.ReferenceData.h>

#include <exception>

namespace {

void PrintLastReceipt() {
  if (!PaymentServices().PrintSaleReceipt) return;
  // A printing failure becomes a warning here, so it does not escape into the dialog that called
  // this function.
  try {
    PaymentServices().PrintSaleReceipt(TAppSession::LastDocNo);
  } catch (const std::exception& e) {
    PosMessageDlg(e.what(), mtWarning, mbOK);
  }
}

}  // namespace

TPaymentServices ProgramPaymentServices() {
  TPaymentServices s;
  s.ShowPaymentReceived = [](QWidget* owner, const std::string& salesNo, const std::string& currency, Currency total,
                             Currency tender, Currency change) {
    std::string shortcut;
    // The dialog gets an empty shortcut text when the lookup returns false.
    if (!TdmCheckout::GetPrintLastReceipt(shortcut)) shortcut.clear();
    TfrmPaymentReceivedDialog dialog(PrintLastReceipt, shortcut, owner);
    dialog.SetSummary(salesNo, currency, total, tender, change);
    dialog.exec();
  };
  s.PoleShowTotal = [](const std::string& currency, Currency total) {
    TVFDDisplayService::Instance().ShowTotal(currency, total);
  };
  s.PoleShowThankYou = [] { TVFDDisplayService::Instance().ShowThankYou(); };
  s.ShowError = [](const std::string& message) { PosMessageDlg(message, mtError, mbOK); };
  return s;
}
