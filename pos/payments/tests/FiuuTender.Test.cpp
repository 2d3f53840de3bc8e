/*
 * Runs a whole card-terminal tender through the real Fiuu provider, with a simulated terminal on
 * the port and a windowless dialog in place of the screen. Each test scripts the terminal's
 * replies, gives that terminal to a tender object and runs it once. The tender loop calls back
 * into the object, which sleeps briefly and presses Cancel when asked to. Tests then read the
 * result and error the run left behind, and the requests the terminal recorded.
 */
#include "FiuuPaymentProvider.h"
#include "PaymentProcessingDialog.Controller.h"
#include "TerminalTender.h"

#include "FakeTerminalProvider.h"
#include "WindowlessWaitDialog.h"
#include "FiuuTerminalSimulator.h"

#include <FakeClock.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;
using TSim = TFiuuTerminalSimulator;
using enum TPOSPaymentGatewayProvider;

// One tender of 25.00 with the real Fiuu provider against the simulated terminal; the cashier
// presses Cancel once the dialog waits for the payment, when `cancel` says so.
struct TFiuuTender {
  TSim& Terminal;
  bool Cancel = false;
  TFakeClock Clock;
  // Built from Clock, so Clock has to stay declared above it: members are initialised in
  // declaration order.
  TPaymentProcessingController Dialog{{[] { return true; }, Clock.TickSource()}};
  TTerminalPaymentResult Result;
  std::string Error;

  bool Run(int pmType) {
    TTerminalTenderServices services;
    services.CreateProvider = [this](const TPayment&) -> TTerminalPaymentProviderPtr {
      return std::make_shared<TFiuuPaymentProvider>(TFiuuTerminalService(
          [port = Terminal.Port()] { return port; }, [] { return 7; },
          {.ControlByteMs = 150, .ReplyMs = 1500, .InquiryReplyMs = 300, .PollMs = 5}));
    };
    services.CreateDialog = [this] { return std::make_unique<TWindowlessWaitDialog>(Dialog); };
    // The sleep keeps the tender loop from spinning. Cancel waits for a recorded request as well
    // as the dialog text, so the sale is already at the terminal and XX becomes its second
    // request; clearing the flag first limits it to one press.
    services.ProcessMessages = [this] {
      std::this_thread::sleep_for(5ms);
      if (Cancel && !Terminal.Requests().empty() && Dialog.Message() == "Waiting for Fiuu payment") {
        Cancel = false;
        Dialog.PressCancel();
      }
    };
    return RunTerminalTender(services, CardMethod(pgpFiuu, pmType), Currency(25), Result, Error);
  }
};

std::string Approval(const TFiuuSimRequest& sale, const TFiuuFields& extra = {}) {
  TFiuuFields fields{{"02", "APPROVED"}, {"66", sale.Field("66")}};
  fields.insert(fields.end(), extra.begin(), extra.end());
  return TSim::Reply("20", "00", fields);
}

TEST(FiuuTender, ApprovedSalesArePaidUnderTheTerminalsNumber) {
  TSim card([](const TFiuuSimRequest& r, int) { return TSim::Ack() + Approval(r, {{"65", "000123"}}); });
  TFiuuTender cardTender{card};
  EXPECT_TRUE(cardTender.Run(1)) << cardTender.Error;
  EXPECT_EQ(cardTender.Result.PaymentDocNo, "000123");

  // An e-wallet reply without a wallet reference: the payment keeps the transaction id.
  TSim wallet([](const TFiuuSimRequest& r, int) { return TSim::Ack() + Approval(r); });
  TFiuuTender walletTender{wallet};
  EXPECT_TRUE(walletTender.Run(2)) << walletTender.Error;
  const std::string sent = wallet.Requests().at(0).Field("66");
  EXPECT_EQ(walletTender.Result.PaymentDocNo, sent);
  EXPECT_EQ(sent.size(), 20u);
}

TEST(FiuuTender, ACancelConfirmedByTheTerminalEndsUnpaidAndAnApprovalBeatingItIsPaid) {
  TSim confirming([](const TFiuuSimRequest& r, int) {
    if (r.Code == "XX") return TSim::Ack() + TSim::Reply("XX", "00", {});
    if (r.Code == "15") return TSim::Ack() + TSim::Reply("15", "NF", {});
    return TSim::Ack();
  });
  TFiuuTender cancelled{confirming, true};
  EXPECT_FALSE(cancelled.Run(1));
  EXPECT_EQ(cancelled.Result.Status, tpsCancelled);
  EXPECT_EQ(confirming.Requests().at(1).Code, "XX");

  TSim racing([sale = TFiuuSimRequest{}](const TFiuuSimRequest& r, int) mutable {
    if (r.Code == "20") {
      sale = r;
      return TSim::Ack();
    }
    // The late approval is sent ahead of the ACK for XX, so the provider meets a finished sale
    // while it still waits for that ACK; the sale went through, so the tender must end as paid.
    if (r.Code == "XX") return Approval(sale, {{"65", "000124"}}) + TSim::Ack();
    return std::string();
  });
  TFiuuTender raced{racing, true};
  EXPECT_TRUE(raced.Run(1)) << raced.Error;
  EXPECT_EQ(raced.Result.Status, tpsCompleted);
  EXPECT_EQ(raced.Result.PaymentDocNo, "000124");
}

}  // namespace
