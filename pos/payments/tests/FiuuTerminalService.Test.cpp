/*
 * Checks the serial conversation with a Fiuu terminal against a simulator that runs a script for
 * each request it receives. The usual path is a request frame, an ACK from the terminal, a reply
 * frame and an ACK back; tests bend one step at a time with NAKs, silence, stray bytes, wrong ids
 * or a cancellation. They judge the service by its return value, the result and error text, and
 * the requests and control bytes the simulator recorded. Services are built with short waits, and
 * the delayed events must fire inside them.
 */
#include "FiuuTerminalService.h"

#include "FiuuTerminalSimulator.h"

#include <DeveloperLog.h>
#include <SerialPort.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace std::string_literals;
using TSim = TFiuuTerminalSimulator;

// Twenty characters, the exact length the service demands of a transaction ID, and ending in 007
// like the ids it makes itself for terminal key 7.
const std::string Id = "20261217094500123007";

// Short waits, so that three silent attempts take well under a second.
TFiuuWaits FastWaits() { return {.ControlByteMs = 150, .ReplyMs = 400, .InquiryReplyMs = 300, .PollMs = 5}; }

TFiuuTerminalService ServiceOn(const std::string& port) {
  return TFiuuTerminalService([port] { return port; }, [] { return 7; }, FastWaits());
}

// The terminal's answer to a request: ACK and an approval echoing the request's "66".
std::string Approve(const TFiuuSimRequest& request, const TFiuuFields& extra = {}) {
  TFiuuFields fields{{"02", "APPROVED"}, {"66", request.Field("66")}};
  fields.insert(fields.end(), extra.begin(), extra.end());
  // The code is taken from the request, so the same helper answers a sale (20), an inquiry (15) or
  // a void (40).
  return TSim::Ack() + TSim::Reply(request.Code, "00", fields);
}

void SetLater(const TEventPtr& event, int ms) {
  // The event pointer is captured by copy because the detached thread runs on after this call,
  // when the reference parameter is no longer valid.
  std::thread([event, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    event->Set();
  }).detach();
}

TEST(FiuuTerminal, EachSaleKindSendsItsFieldsAndIsApproved) {
  struct TCase {
    const char* Name;
    bool (TFiuuTerminalService::*Sale)(Currency, const std::string&, const TEventPtr&, const TEventPtr&,
                                       TFiuuTerminalResult&, std::string&) const;
    TFiuuFields Want;
  };
  const TCase cases[] = {
      {"card", &TFiuuTerminalService::FiuuCardSale, {{"66", Id}, {"40", "000000001250"}, {"M1", "01"}}},
      {"e-wallet",
       &TFiuuTerminalService::FiuuEWalletScanSale,
       {{"00", fiuu::TwentyZeros}, {"66", Id}, {"40", "000000001250"}, {"M1", "02"}}},
      {"QR", &TFiuuTerminalService::FiuuQRSale, {{"66", Id}, {"40", "000000001250"}, {"W1", "99"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSim sim([](const TFiuuSimRequest& r, int) { return Approve(r, {{"65", "000123"}, {"N9", "QR-1"}}); });
    TDeveloperLogCapture log;
    TFiuuTerminalResult result;
    std::string error;
    // 12 plus 5000 raw units is 12.50, since a raw unit is a ten-thousandth; it goes out as 1250
    // cents padded to twelve digits. The blanks around Id must be gone from field 66.
    const bool ok = (ServiceOn(sim.Port()).*c.Sale)(Currency(12) + Currency::FromRaw(5000), " " + Id + " ",
                                                    nullptr, nullptr, result, error);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(result.InvoiceNumber, "000123");
    EXPECT_EQ(result.QRId, "QR-1");
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Valid);
    EXPECT_EQ(requests[0].Code, "20");
    EXPECT_EQ(requests[0].Fields, c.Want);
    EXPECT_EQ(sim.Controls(1), TSim::Ack());  // the reply was acknowledged
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l == "[Payment] Fiuu response 00 APPROVED"; }));
  }
}

TEST(FiuuTerminal, ASaleWithoutIdGetsANewOneEndingInTheTerminalKey) {
  TSim sim([](const TFiuuSimRequest& r, int) { return Approve(r); });
  TFiuuTerminalResult result;
  std::string error;
  ASSERT_TRUE(ServiceOn(sim.Port()).FiuuQRSale(Currency(1), "", nullptr, nullptr, result, error)) << error;
  const std::string sent = sim.Requests().at(0).Field("66");
  EXPECT_EQ(sent.size(), 20u);
  // Terminal key 7 is padded to three digits and takes the last three of the twenty characters,
  // positions 17 to 19.
  EXPECT_EQ(sent.substr(17), "007");
  EXPECT_EQ(result.TransactionId, sent);
}

TEST(FiuuTerminal, DeclinesNaksSilenceAndBadBytesEndWithTheirTexts) {
  struct TCase {
    const char* Name;
    TSim::TScript Script;
    std::string Want;
    // How often the request must reach the terminal. A NAK, silence or a wrong byte in place of
    // the ACK leads to three attempts; once the ACK is in, the request is not sent again, whether
    // the reply declines, mismatches or never comes.
    std::size_t Requests;
  };
  const TCase cases[] = {
      {"declined with text",
       [](const TFiuuSimRequest& r, int) { return TSim::Ack() + TSim::Reply("20", "51", {{"02", "DECLINED "}}); },
       "DECLINED", 1},
      {"declined without text",
       [](const TFiuuSimRequest& r, int) { return TSim::Ack() + TSim::Reply("20", "51", {}); },
       "Card terminal card sale request failed.", 1},
      {"NAK three times", [](const TFiuuSimRequest&, int) { return TSim::Nak(); },
       "Terminal returned NACK for request.", 3},
      {"silent three times", [](const TFiuuSimRequest&, int) { return ""s; },
       "Timed out waiting for 1 bytes, received 0.", 3},
      {"ACK then no reply", [](const TFiuuSimRequest&, int) { return TSim::Ack(); },
       "Card terminal card sale request failed.", 1},
      {"unexpected byte", [](const TFiuuSimRequest&, int) { return "\x7f"s; },
       "Unexpected control byte 7F while waiting for ACK.", 3},
      {"mismatched 66",
       [](const TFiuuSimRequest&, int) {
         // Response code 00 is not enough: the reply names another transaction, so the sale must
         // fail.
         return TSim::Ack() + TSim::Reply("20", "00", {{"66", "20990101000000000001"}});
       },
       FiuuIdMismatchText, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSim sim(c.Script);
    TFiuuTerminalResult result;
    std::string error;
    EXPECT_FALSE(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error));
    EXPECT_EQ(error, c.Want);
    EXPECT_EQ(sim.Requests().size(), c.Requests);
  }
}

TEST(FiuuTerminal, NakThenApprovalSucceedsOnTheResentRequest) {
  TSim sim([](const TFiuuSimRequest& r, int index) { return index == 0 ? TSim::Nak() : Approve(r); });
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_TRUE(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error)) << error;
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Frame, requests[1].Frame);  // the same "66": one transaction
}

TEST(FiuuTerminal, GarbageBeforeTheReplyIsRefusedWithNakAndTheFrameStillRead) {
  TSim sim([](const TFiuuSimRequest& r, int) {
    const std::string approval = Approve(r);
    // Approve starts with a one-byte ACK; cutting it off and adding it back lets the stray 0x55
    // sit between the ACK and the frame. The service answers that byte with NAK, then the intact
    // frame with ACK.
    return TSim::Ack() + "\x55" + approval.substr(1);
  });
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_TRUE(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error)) << error;
  EXPECT_EQ(sim.Controls(2), TSim::Nak() + TSim::Ack());
}

TEST(FiuuTerminal, AReplyWithABadChecksumRaisesAfterClosingThePort) {
  TSim sim([](const TFiuuSimRequest& r, int) {
    std::string reply = Approve(r);
    // Flipping the lowest bit of the final byte spoils the checksum but keeps the frame's length,
    // so the service reads it to the end before finding the error.
    reply.back() = static_cast<char>(reply.back() ^ 1);
    return reply;
  });
  const TFiuuTerminalService service = ServiceOn(sim.Port());
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_THROW(service.FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error), EFiuuProtocolError);
  EXPECT_EQ(sim.Controls(), "");  // no NAK for a frame that was read whole
  // The service object still exists here, so its destructor cannot be what released the port; the
  // failed call has to do that itself.
  TSerialPort again;
  EXPECT_TRUE(again.Open(sim.Port(), {})) << again.LastError();
}

TEST(FiuuTerminal, NoPortMeansTheTerminalIsNotContacted) {
  // An empty setting, one of blanks only and "0" all count as no port.
  for (const std::string setting : {"", "  ", "0"}) {
    TFiuuTerminalService service([setting] { return setting; }, [] { return 7; }, FastWaits());
    TFiuuTerminalResult result;
    std::string error;
    EXPECT_FALSE(service.FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error));
    EXPECT_EQ(error, FiuuNoPortText);
    EXPECT_FALSE(service.FiuuVoid("123456", "", result, error));
    EXPECT_EQ(error, FiuuNoPortText);
  }
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_FALSE(ServiceOn("/dev/kassora-no-such-tty").FiuuCardSale(Currency(5), Id, nullptr, nullptr, result, error));
  EXPECT_EQ(error, DeviceNotFoundText);
}

TEST(FiuuTerminal, CancellingBeforeSendingSendsNothing) {
  TSim sim([](const TFiuuSimRequest& r, int) { return Approve(r); });
  const TEventPtr cancel = MakeManualResetEvent();
  cancel->Set();
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_FALSE(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, cancel, nullptr, result, error));
  EXPECT_EQ(error, FiuuCancelledText);
  EXPECT_TRUE(result.Cancelled);
  EXPECT_TRUE(sim.Requests().empty());
}

// The customer is at the terminal (ACK, no reply yet) when the cashier cancels.
TEST(FiuuTerminal, CancellationOutcomes) {
  // AnswerXX gets the recorded sale as well as the cancel request, so a case can answer XX with
  // the outcome of the sale. Want is what the sale call returns; Cancelled is true only for the
  // accepted and UA answers.
  struct TCase {
    const char* Name;
    std::function<std::string(const TFiuuSimRequest& sale, const TFiuuSimRequest& cancel)> AnswerXX;
    bool Want;
    bool Cancelled;
    std::string Error;
  };
  // An approval wins over the cashier's cancellation, whichever side of the XX ACK it arrives on,
  // while a refusal or NAK of XX makes the call fail without marking it cancelled.
  // Approve(s).substr(1) is the bare reply frame, without the leading ACK, so each case can place
  // the ACK for XX before or after it.
  const TCase cases[] = {
      {"accepted", [](auto&, auto& x) { return TSim::Ack() + TSim::Reply("XX", "00", {{"66", x.Field("66")}}); },
       false, true, FiuuCancelledText},
      {"answered UA", [](auto&, auto&) { return TSim::Ack() + TSim::Reply("XX", "UA", {}); }, false, true,
       FiuuCancelledText},
      {"refused", [](auto&, auto&) { return TSim::Ack() + TSim::Reply("XX", "12", {}); }, false, false,
       "Terminal rejected cancellation (12)."},
      {"sale approved after the XX ACK", [](auto& s, auto&) { return TSim::Ack() + Approve(s).substr(1); }, true,
       false, ""},
      {"sale approved before the XX ACK", [](auto& s, auto&) { return Approve(s).substr(1) + TSim::Ack(); }, true,
       false, ""},
      {"sale declined before the XX ACK", [](auto&, auto&) { return TSim::Reply("20", "51", {}); }, false, false,
       "Terminal sale ended before cancellation (51)."},
      {"XX NAKed", [](auto&, auto&) { return TSim::Nak(); }, false, false,
       "Terminal returned NACK for cancellation request."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The lambda keeps its own copy of the sale between calls, hence mutable; c is captured by
    // reference and outlives sim, which ends with the loop pass.
    TSim sim([&c, sale = TFiuuSimRequest{}](const TFiuuSimRequest& r, int) mutable {
      if (r.Code == "20") {
        sale = r;
        return TSim::Ack();
      }
      return c.AnswerXX(sale, r);
    });
    const TEventPtr cancel = MakeManualResetEvent();
    // 100 ms falls after the ACK and well before the 400 ms reply timeout, so the cancel arrives
    // while the sale waits for its reply.
    SetLater(cancel, 100);
    TFiuuTerminalResult result;
    std::string error;
    EXPECT_EQ(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, cancel, nullptr, result, error), c.Want);
    EXPECT_EQ(result.Cancelled, c.Cancelled);
    EXPECT_EQ(error, c.Error);
    const auto requests = sim.Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[1].Code, "XX");
    EXPECT_EQ(requests[1].Fields, (TFiuuFields{{"00", fiuu::TwentyZeros}, {"66", Id}}));
  }
}

TEST(FiuuTerminal, TheCompletionEventEndsTheWaitAsManuallyCompleted) {
  TSim sim([](const TFiuuSimRequest&, int) { return TSim::Ack(); });
  const TEventPtr completion = MakeManualResetEvent();
  SetLater(completion, 100);
  TFiuuTerminalResult result;
  std::string error;
  // Counts as success though the terminal sent no response: ManuallyCompleted, with an empty
  // ResponseCode, is what sets this apart from an approval.
  EXPECT_TRUE(ServiceOn(sim.Port()).FiuuCardSale(Currency(5), Id, nullptr, completion, result, error));
  EXPECT_TRUE(result.ManuallyCompleted);
  EXPECT_EQ(result.ResponseCode, "");
  EXPECT_EQ(error, "");
}

TEST(FiuuTerminal, InquiryAsksForTheOriginalSale) {
  TSim sim([](const TFiuuSimRequest& r, int) { return Approve(r, {{"67", "EXT-9"}}); });
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_TRUE(ServiceOn(sim.Port()).FiuuInquiry(Currency(5), Id, result, error)) << error;
  EXPECT_EQ(result.ExtendedInvoiceNumber, "EXT-9");
  const auto request = sim.Requests().at(0);
  EXPECT_EQ(request.Code, "15");
  // The inquiry reuses the sale's id and amount, 5.00 as 500 cents in twelve digits, so that it
  // refers to the original transaction.
  EXPECT_EQ(request.Fields, (TFiuuFields{{"66", Id}, {"40", "000000000500"}}));

  TSim declining([](const TFiuuSimRequest&, int) { return TSim::Ack() + TSim::Reply("15", "NF", {}); });
  EXPECT_FALSE(ServiceOn(declining.Port()).FiuuInquiry(Currency(5), Id, result, error));
  EXPECT_EQ(error, "Transaction inquiry was not approved (NF).");
  EXPECT_FALSE(ServiceOn(declining.Port()).FiuuInquiry(Currency(5), "short", result, error));
  EXPECT_EQ(error, "Transaction ID must be exactly 20 characters.");
  TSim naking([](const TFiuuSimRequest&, int) { return TSim::Nak(); });
  EXPECT_FALSE(ServiceOn(naking.Port()).FiuuInquiry(Currency(5), Id, result, error));
  EXPECT_EQ(error, "Terminal returned NACK for transaction inquiry.");
}

TEST(FiuuTerminal, VoidSendsThePaddedExtendedInvoiceAndChecksTheReplyId) {
  TSim sim([](const TFiuuSimRequest& r, int) { return Approve(r); });
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_TRUE(ServiceOn(sim.Port()).FiuuVoid(" 123456 ", "ABC", result, error)) << error;
  const auto request = sim.Requests().at(0);
  EXPECT_EQ(request.Code, "40");
  ASSERT_EQ(request.Fields.size(), 4u);
  EXPECT_EQ(request.Fields[0], (std::pair<std::string, std::string>{"00", fiuu::TwentyZeros}));
  // Only the tag is checked, since the void makes its own id, which the test cannot know
  // beforehand. The simulator echoes it, and that is why this void passes.
  EXPECT_EQ(request.Fields[1].first, "66");
  EXPECT_EQ(request.Fields[2], (std::pair<std::string, std::string>{"65", "123456"}));
  // Left-padded with blanks to 25 characters: 22 blanks plus ABC.
  EXPECT_EQ(request.Fields[3], (std::pair<std::string, std::string>{"67", std::string(22, ' ') + "ABC"}));

  // Returns the fixed Id in place of the void's own, so the approval must be refused despite its
  // 00.
  TSim other([](const TFiuuSimRequest&, int) { return TSim::Ack() + TSim::Reply("40", "00", {{"66", Id}}); });
  EXPECT_FALSE(ServiceOn(other.Port()).FiuuVoid("123456", "", result, error));
  EXPECT_EQ(error, "The terminal void response transaction ID does not match the request.");

  // Each row pairs the invoice and extended invoice numbers with an expected text. Both missing, a
  // five-character invoice number and a 26-character extended one are turned down before sending,
  // which the final count of one request confirms.
  const std::pair<std::string, std::string> refused[][2] = {
      {{"", " "}, {"", "The original Fiuu invoice number is required for void."}},
      {{"12345", ""}, {"", "The original Fiuu invoice number must be exactly 6 characters."}},
      {{"", std::string(26, 'E')}, {"", "The original Fiuu extended invoice number exceeds 25 characters."}},
  };
  for (const auto& c : refused) {
    EXPECT_FALSE(ServiceOn(sim.Port()).FiuuVoid(c[0].first, c[0].second, result, error));
    EXPECT_EQ(error, c[1].second);
  }
  EXPECT_EQ(sim.Requests().size(), 1u);
}

TEST(FiuuTerminal, TestConnectionSucceedsOnlyWhenCancelled) {
  TSim cancelling([](const TFiuuSimRequest& r, int) {
    return r.Code == "XX" ? TSim::Ack() + TSim::Reply("XX", "00", {}) : TSim::Ack();
  });
  const TEventPtr cancel = MakeManualResetEvent();
  SetLater(cancel, 100);
  // Built with an empty port setting: the connection test must use the port passed as an argument.
  const TFiuuTerminalService service = ServiceOn("");
  TFiuuTerminalResult result;
  std::string error;
  EXPECT_TRUE(service.FiuuTestConnection(cancelling.Port(), cancel, result, error)) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(cancelling.Requests().at(0).Fields.at(1), (std::pair<std::string, std::string>{"40", "000000000010"}));

  TSim approving([](const TFiuuSimRequest& r, int) { return Approve(r); });
  // This event is never set, so the approval comes first and the connection test must fail: the
  // trial sale was meant to be cancelled, not completed.
  EXPECT_FALSE(service.FiuuTestConnection(approving.Port(), MakeManualResetEvent(), result, error));
  EXPECT_EQ(error, "Fiuu test transaction completed before it could be cancelled.");
  EXPECT_FALSE(service.FiuuTestConnection(" 0 ", MakeManualResetEvent(), result, error));
  EXPECT_EQ(error, FiuuNoPortText);
}

}  // namespace
