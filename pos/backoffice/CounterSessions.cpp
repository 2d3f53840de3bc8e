/*
 * Connects the counter workflow to its dialogs through callbacks. InstallCounterSessions fills two
 * startup hooks, builds one TCounterObserverServices and hands it over, then registers the factory
 * of the counter management screen. No window opens during installation; the lambdas create their
 * dialogs when they are called. Some of them read CounterObserverServices() or ModuleFactory at
 * that later moment, so what they find depends on what is registered by then.
 */
#include "CounterSessions.h"

#include "CashMgmt.fm.h"
#include "CloseCounter.fm.h"
#include "CloseCtrSuccess.fm.h"
#include "CounterMgmt.fm.h"
#include "CounterObserver.h"
#include "OpenCtr.fm.h"
#include "OpenCtrSuccess.fm.h"

#include <AppSession.h>
#include <Kassora.Startup.h>
#include <LoadingDialog.fm.h>
#include <MainForm.h>
#include <MainWindow.Intf.h>
#include <ModuleRegistry.h>
#include <TopSideBar.fm.h>
#include <dmCheckout.HoldBill.h>

#include <QApplication>
#include <QInputDialog>

#include <memory>

namespace {

// The posting module's window, shown on its own over the program and freed when it closes.
int ShowPostingWindow() {
  const TModuleFactory factory = ModuleFactory(TModuleForm::mfPosting);
  auto* main = dynamic_cast<TfrmTopSideBar*>(ApplicationMainForm());
  // Without a registered posting module or the expected main form there is nothing to show, and
  // the caller gets the same result as a cancelled window.
  if (!factory || !main) return mrCancel;
  // The window is made without an owner, which leaves this pointer as the one that frees it after
  // ShowModal returns.
  std::unique_ptr<TBaseForm> window(factory(nullptr, main->MainWindow()));
  return window ? window->ShowModal() : mrCancel;
}

}  // namespace

void InstallCounterSessions(TStartupHooks& hooks, std::function<void()> resendPendingEInvoices) {
  hooks.OpenCounter = [](Currency& amount, bool& print) {
    return TfrmOpenCtr::Execute(QApplication::activeWindow(), amount, print);
  };
  hooks.ShowCounterOpened = [](Currency amount, bool print) {
    TfrmOpenCtrSuccess dialog(QApplication::activeWindow());
    dialog.Execute(TAppSession::UserName, amount, TAppSession::Current, TAppSession::CounterID, print);
  };

  TCounterObserverServices services;
  services.CashMgmtDialog = [](QWidget* owner, std::int64_t counterID, TCashMgmtChoice& choice) {
    return TfrmCashMgmt::Execute(owner, counterID, choice);
  };
  services.CashSuccessDialog = [](const std::string& cashType, bool shouldPrint, bool shouldOpenDrawer) {
    return TfrmCashSuccess::Execute(cashType, shouldPrint, shouldOpenDrawer);
  };
  services.CloseCounterDialog = [](QWidget* owner, std::int64_t counterID, TCloseCounterChoice& choice) {
    TCloseCounterServices close;
    // Asked each time the dialog opens, not at installation, so an email service registered later
    // still counts.
    close.EmailAvailable = bool(CounterObserverServices().SendEmailWithAttachment);
    close.InputQuery = [owner](const std::string& caption, const std::string& prompt, std::string& value) {
      bool ok = false;
      const QString text = QInputDialog::getText(owner, QString::fromStdString(caption), QString::fromStdString(prompt),
                                                 QLineEdit::Normal, QString::fromStdString(value), &ok);
      // The caller's value changes on OK alone, with surrounding blanks removed; on cancel it
      // keeps what was passed in.
      if (ok) value = text.trimmed().toStdString();
      return ok;
    };
    return TfrmCloseCounter::Execute(owner, counterID, std::move(close), choice);
  };
  services.CounterClosedDialog = [resendPendingEInvoices](QWidget* owner, const TCounterClosedInfo& info) {
    TAutoPostServices posting;
    // The lambda keeps its own copy of the callback and copies it again here, because moving it
    // out would leave nothing for the next counter that closes.
    posting.ResendPendingEInvoices = resendPendingEInvoices;
    TfrmCloseCtrSuccess dialog(owner, CounterObserverServices(), std::move(posting));
    if (!info.CounterNo.empty()) dialog.SetCounter(info.CounterID, info.CounterNo);
    return dialog.Execute(info.OperatorName, Currency(), info.CloseAt, info.CounterID, info.ShouldPrint);
  };
  services.ShowBusy = [](QWidget* owner, const std::string& image, const std::string& message) {
    ShowLoading(owner, image, message);
  };
  services.CloseBusy = [] { FreeLoading(); };
  services.HoldBillCount = [] { return TdmCheckout::GetHoldBillCount(); };
  services.DeleteHoldBills = [] { TdmCheckout::DeleteHoldBills(-1); };
  services.MachineClock = [] { return LocalNow(); };
  services.PostAccounting = [] { return ShowPostingWindow(); };
  SetCounterObserverServices(std::move(services));

  RegisterModuleForm(TModuleForm::mfCounterManagement, [](QWidget* owner, IMainWindow& main) -> TBaseForm* {
    TCtrMgmtServices screen;
    // The transaction list is looked for when the screen is made, after every subsystem registered.
    if (ModuleFactory(TModuleForm::mfTransaction))
      screen.ShowTransaction = [&main](const std::string& counterNo, TDateTime start, TDateTime end) {
        // main is captured by reference and must therefore outlive the screen that holds this
        // callback.
        main.ShowTransaction(counterNo, {}, start, end);
      };
    // Fixed when the screen is made: a report service registered afterwards does not reach a
    // screen already created.
    const bool reports = bool(CounterObserverServices().PrintBatchReport);
    return new TfrmCtrMgmt(owner, std::make_unique<TCounterObserver>(owner), std::move(screen), reports);
  });
}
