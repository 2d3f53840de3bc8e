/*
 * Connects the terminal tender loop to the Qt screens: it supplies the provider, the wait dialog
 * and event processing, then leaves the tender itself to RunTerminalTender. The owner window is
 * disabled when the dialog is created and restored on the way out.
 */
#include "PaymentService.h"

#include "PaymentProcessingDialog.fm.h"
#include "TerminalTender.h"

#include <UserAccessRight.h>
#include <UserAuthorization.h>

#include <QApplication>
#include <QPointer>
#include <QWidget>


bool TPaymentService::IsTerminalPayment(const TPayment& payment, const TPaymentProviderMakers& providers) {
  // The provider is made only for the test and then dropped, so the answer follows the same rule
  // that ExecuteTerminalPayment uses to create one.
  return CreatePaymentProvider(payment, providers) != nullptr;
}

bool TPaymentService::ExecuteTerminalPayment(QWidget* owner, const TPayment& payment, Currency amount,
                                             TTerminalPaymentResult& result, std::string& error,
                                             const TPaymentProviderMakers& providers) {
  const QPointer<QWidget> ownerForm = owner ? owner->window() : nullptr;
  const bool ownerWasEnabled = ownerForm && ownerForm->isEnabled();

  TTerminalTenderServices services;
  // These lambdas refer to the parameters and locals of this call and must not be kept beyond it.
  services.CreateProvider = [&providers](const TPayment& p) { return CreatePaymentProvider(p, providers); };
  services.CreateDialog = [&]() -> std::unique_ptr<ITerminalPaymentWaitDialog> {
    TPaymentProcessingServices dialogServices;
    dialogServices.AuthorizeManualCompletion = [] { return CheckAccessRight(RightId::ManuallyCompleteTerminalPayments); };
    auto dialog = std::make_unique<TfrmPaymentProcessing>(std::move(dialogServices), ownerForm.data());
    // Disabled only once the dialog exists, so a failed construction leaves the owner untouched.
    if (ownerForm) ownerForm->setEnabled(false);
    return dialog;
  };
  services.ProcessMessages = [] { QApplication::processEvents(QEventLoop::AllEvents); };

  // The owner gets its enabled state back however the tender ends, unless it is gone by then.
  struct TRestoreOwner {
    // A reference to the QPointer, which turns null if the window is destroyed while events are
    // processed.
    const QPointer<QWidget>& Form;
    bool Enabled;
    ~TRestoreOwner() {
      if (Form) Form->setEnabled(Enabled);
    }
  } restore{ownerForm, ownerWasEnabled};
  return RunTerminalTender(services, payment, amount, result, error);
}
