/*
 * Tests the wait dialog as a real Qt window, and the payment service that opens it. The view tests
 * click the form's buttons and check that labels, captions and the timer follow the controller.
 * The service test runs a whole tender with a fake provider that waits for a cancel, while a timer
 * in the same event loop acts as the cashier. It checks that the owner window is blocked for that
 * time and gets its earlier state back.
 */
#include "PaymentProcessingDialog.fm.h"
#include "PaymentService.h"

#include "FakeTerminalProvider.h"

#include <FakeClock.h>
#include <Screenshot.h>
#include <TestApp.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using enum TPOSPaymentGatewayProvider;

struct TView {
  // Qt needs its application object before a widget is created, so App must stay above Form.
  QApplication& App = TestApp();
  TFakeClock Clock;
  TfrmPaymentProcessing Form{{[] { return true; }, Clock.TickSource()}};
};

TfrmPaymentProcessing* OpenWaitDialog() {
  // Only top-level widgets are searched, which finds the dialog because it has no parent. The
  // result is null while no wait dialog is visible.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* dialog = dynamic_cast<TfrmPaymentProcessing*>(w); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

}  // namespace

TEST(PaymentProcessingView, ButtonsFollowTheControllerAndOutsideTextStaysPlain) {
  TView v;
  v.Form.SetConfirmationMode("Fiuu");
  v.Form.show();
  EXPECT_EQ(v.Form.lblMessage->text(), "Waiting for Fiuu payment");
  EXPECT_TRUE(v.Form.btnQueryStatus->isEnabled());
  EXPECT_FALSE(v.Form.btnProceed->isEnabled());

  QTest::mouseClick(v.Form.btnQueryStatus, Qt::LeftButton);
  EXPECT_EQ(v.Form.btnQueryStatus->text(), "Get Status (3)");
  EXPECT_TRUE(v.Form.queryCooldownTimer->isActive());
  // Error texts come from outside and may contain markup. The label has to show the tags as they
  // are instead of turning the text bold.
  v.Form.CompleteStatusQuery(false, "<b>Device Not Found</b>", true);
  EXPECT_EQ(v.Form.lblMessage->textFormat(), Qt::PlainText);
  EXPECT_EQ(v.Form.lblMessage->text(), "<b>Device Not Found</b>");
  v.Form.CompleteStatusQuery(false, "Device Not Found", true);
  EXPECT_EQ(v.Form.imgMain->property("picture").toString(), "DISCONNECT");
  EXPECT_FALSE(v.Form.pnlIndicator->isVisible());

  QTest::mouseClick(v.Form.btnCancel, Qt::LeftButton);
  EXPECT_EQ(v.Form.btnCancel->text(), "Cancelling...");
  EXPECT_FALSE(v.Form.btnCancel->isEnabled() || v.Form.btnQueryStatus->isEnabled() || v.Form.btnProceed->isEnabled());
  // Cancelling also stops the countdown that the click on Get Status started, so no later tick can
  // touch the caption.
  EXPECT_FALSE(v.Form.queryCooldownTimer->isActive());
}

TEST(PaymentProcessingView, Screenshots) {
  TView waiting;
  waiting.Form.SetConfirmationMode("Adaptis");
  // There is no fixed expectation here; the pictures are made to be looked at.
  Shoot(waiting.Form, "PaymentProcessing-waiting");
  TView manual;
  manual.Form.SetConfirmationMode("Fiuu");
  manual.Form.EnableManualResolution("Fiuu", "Device Not Found");
  Shoot(manual.Form, "PaymentProcessing-manual-resolution");
}

TEST(PaymentService, ATenderDisablesItsOwnerButNotTheWaitDialogAndRestoresTheOwner) {
  TestApp();
  const auto provider = std::make_shared<TFakeTerminalProvider>("Fiuu", pgpFiuu);
  // The fake payment lasts until the dialog's Cancel sets the event. The limit on the wait keeps
  // the test from hanging should that click not arrive.
  provider->OnStart = [](const TEventPtr& cancel, const TEventPtr&) {
    cancel->WaitFor(10000);
    return ResultWith(tpsCancelled);
  };
  const TPaymentProviderMakers providers{{pgpFiuu, [provider] { return provider; }}};
  // An owner that was disabled beforehand must stay so afterwards, so the service has to restore
  // the old state and not simply enable the window.
  for (const bool ownerEnabled : {true, false}) {
    SCOPED_TRACE(ownerEnabled);
    QWidget owner;
    owner.setEnabled(ownerEnabled);
    owner.show();
    bool ownerDisabledMeanwhile = false;
    bool dialogUsable = false;
    QTimer cashier;
    // ExecuteTerminalPayment does not return until the tender is over, so the click has to come
    // from a timer that fires while the service processes events.
    cashier.setInterval(20);
    QObject::connect(&cashier, &QTimer::timeout, [&] {
      TfrmPaymentProcessing* dialog = OpenWaitDialog();
      // Does nothing until the dialog is up and Cancel can be pressed. After the click Cancel is
      // disabled, so later timeouts stop here and keep the values noted below.
      if (!dialog || !dialog->btnCancel->isEnabled()) return;
      ownerDisabledMeanwhile = !owner.isEnabled();
      // Disabling a widget in Qt disables its children as well. As a child of the owner, the
      // dialog would be blocked along with it and could not be cancelled.
      dialogUsable = dialog->isEnabled() && dialog->parentWidget() == nullptr;
      QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    cashier.start();
    TTerminalPaymentResult result;
    std::string error;
    EXPECT_FALSE(TPaymentService::ExecuteTerminalPayment(&owner, CardMethod(pgpFiuu), Currency(10), result,
                                                         error, providers));
    cashier.stop();
    EXPECT_EQ(result.Status, tpsCancelled);
    EXPECT_TRUE(ownerDisabledMeanwhile);
    EXPECT_TRUE(dialogUsable);
    EXPECT_EQ(owner.isEnabled(), ownerEnabled);
    // The dialog must be gone when the service returns, which also keeps the next round from
    // finding an old one.
    EXPECT_EQ(OpenWaitDialog(), nullptr);
  }
  // Having a maker for the provider is not enough: the same gateway counts as a terminal payment
  // with 2 as the second argument, but not with 0.
  EXPECT_FALSE(TPaymentService::IsTerminalPayment(CardMethod(pgpFiuu, 0), providers));
  EXPECT_TRUE(TPaymentService::IsTerminalPayment(CardMethod(pgpFiuu, 2), providers));
}
