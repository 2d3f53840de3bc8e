/*
 * Drives the terminal service over a serial line against a scripted simulator and checks both
 * sides: the frames the terminal received and the result and error text the caller gets. A sale is
 * sent, acknowledged, and then waits through interim replies and notifications until a final
 * reply, a refusal, a cancel or the time limit ends it. The scripts steer each of these paths, and
 * shortened waits let the timeouts really elapse. Void, status check, reprint, cancel and echo are
 * tested in the same way.
 */
#include "AdaptisTerminalService.h"

#include "AdaptisTerminalSimulator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using TSim = TAdaptisTerminalSimulator;
using adaptis_sim::Ack;
using adaptis_sim::Nak;
using adaptis_sim::Reply;
using adaptis_sim::TRequest;

const std::string Ecr = "20261217103000123007";

// Short waits: three silent sends take under a second.
TAdaptisWaits FastWaits() {
  // Three unanswered sends take 3 x 150 = 450 ms. A sale that was acknowledged waits for its
  // result up to LongMs, here 700 ms.
  return {.AcknowledgeMs = 150, .LongMs = 700, .ShortMs = 400, .ConnectMs = 1000, .PollMs = 5, .CancelPollMs = 25};
}

// The address is filled in although TCP is off, so using it by mistake would miss the simulator.
// The lookup owns a copy of the settings and throws for a name it does not have.
TAdaptisTerminalService SerialService(const std::string& port) {
  const std::map<std::string, std::string> settings{{"adaptis.useTCP", "False"}, {"adaptis.ip", "10.0.0.1"},
                                                    {"adaptis.port", port}};
  return TAdaptisTerminalService([settings](const std::string& key) { return settings.at(key); }, [] { return 1007; },
                                 FastWaits());
}

// The terminal's approval of a request, echoing its ECR invoice number.
std::string Approval(const TRequest& r, int status = 0x00) {
  // The sequence number of the request is returned as well. A caller can pass another status to
  // turn the same tags into a refusal.
  return Reply(r.Command, status,
               {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)},
                {adaptis::TagTransactionReferenceNo, "TX-77"},
                {adaptis::TagTerminalInvoiceNo, "\x00\x01\x23"s}},
               r.Sequence);
}

// The code is two packed digits pairs and starts with a zero byte, so callers need the s suffix; a
// plain literal would arrive empty.
std::string Notification(const std::string& code) {
  return Reply(adaptis::Notification, 0x00, {{adaptis::TagNotificationCode, code}});
}

// Sets the cancel event from a second thread, since the caller is blocked inside the sale by then.
// The simulator is held by reference and must outlive that thread's use of it, while the event
// pointer is copied.
void SetWhenAsked(const TSim& sim, const TEventPtr& event) {
  std::thread([&sim, event] {
    sim.Requests(1);
    // Leaves time for the acknowledgement to be read, yet stays far below the 700 ms the sale
    // would wait.
    std::this_thread::sleep_for(60ms);
    event->Set();
  }).detach();
}

TEST(AdaptisSerial, SalesSendTheirTagsAndWaitPastInterimRepliesAndNotifications) {
  struct TCase {
    const char* Name;
    bool DuitNow;
    std::string Product;
  };
  for (const TCase& c : {TCase{"card", false, ""}, TCase{"DuitNow QR", true, "DUITNOW QR"}}) {
    SCOPED_TRACE(c.Name);
    // All answers are sent in one piece. The first reply is approved but has no tags, so it must
    // not end the sale; neither may the notification. Only the last one carries a transaction
    // reference.
    TSim sim([](const TRequest& r, int) {
      return Ack + Reply(0xA1, 0x00, {}, r.Sequence) + Notification("\x00\x11"s) + Approval(r);
    });
    const TAdaptisTerminalService service = SerialService(sim.Port());
    TAdaptisTerminalResult result;
    std::string error;
    // The DuitNow number is passed with blanks around it, and the tag checked below must come
    // without them.
    const bool ok = c.DuitNow ? service.AdaptisDuitNowSale(Currency::Parse("12.34"), " " + Ecr + " ", nullptr, result, error)
                              : service.AdaptisCardSale(Currency::Parse("12.34"), Ecr, nullptr, result, error);
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(result.TransactionReferenceNo, "TX-77");
    EXPECT_EQ(result.TerminalInvoiceNo, "000123");
    const auto requests = sim.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].Valid);
    // The first send of a request has sequence 0; repeats count up from there.
    EXPECT_EQ(requests[0].Sequence, 0);
    EXPECT_EQ(requests[0].Command, 0xA1);
    EXPECT_EQ(requests[0].Flags, 0x10);
    // 12.34 is sent as 1234 cents, padded to twelve packed digits.
    EXPECT_EQ(requests[0].Tag(adaptis::TagAmount), "\x00\x00\x00\x00\x12\x34"s);
    EXPECT_EQ(requests[0].Tag(adaptis::TagECRInvoiceNo), Ecr);
    // For the card sale an empty string is expected, meaning that no product was named.
    EXPECT_EQ(requests[0].Tag(adaptis::TagProduct), c.Product);
  }
}

TEST(AdaptisSerial, ASilentTerminalGetsTheFrameThreeTimesOneAcknowledgementWaitApart) {
  TSim sim([](const TRequest&, int) { return ""s; });
  TAdaptisTerminalResult result;
  std::string error;
  EXPECT_FALSE(SerialService(sim.Port()).AdaptisCardSale(Currency(1), Ecr, nullptr, result, error));
  EXPECT_EQ(error, "Timed out waiting for an acknowledgement from the Adaptis terminal.");
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 3u);
  const auto arrivals = sim.Arrivals();
  for (int i = 0; i < 3; ++i) {
    // The sequence number tells the sends apart: 0, 1 and 2.
    EXPECT_EQ(requests[i].Sequence, i);
    // The frames may differ only in the sequence byte and the checksum that depends on it. The
    // comparison starts at byte 2, takes the first frame up to its last three bytes, and adds this
    // frame's own checksum and ETX.
    EXPECT_EQ(requests[i].Frame.substr(2), requests[0].Frame.substr(2, requests[i].Frame.size() - 5) +
                                               requests[i].Frame.substr(requests[i].Frame.size() - 3));
    // Measured at the terminal: a repeat must not come before the whole acknowledgement wait of
    // 150 ms has passed.
    if (i > 0) EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(FastWaits().AcknowledgeMs));
  }
}

TEST(AdaptisSerial, NotificationsDoNotExtendTheWaitForTheResult) {
  std::atomic<bool> stop{false};
  // Acknowledges the sale and never answers it, so only the time limit can end the call.
  TSim sim([](const TRequest&, int) { return Ack; });
  std::thread notifier([&] {
    // Notifications keep coming for far longer than the sale's wait.
    for (int i = 0; i < 60 && !stop; ++i) {
      std::this_thread::sleep_for(50ms);
      sim.Send(Notification("\x00\x12"s));
    }
  });
  TAdaptisTerminalResult result;
  std::string error;
  EXPECT_FALSE(SerialService(sim.Port()).AdaptisCardSale(Currency(1), Ecr, nullptr, result, error));
  const bool stillNotifying = !stop.exchange(true);
  // Joined before the simulator and the flag go out of scope, since the thread uses both by
  // reference.
  notifier.join();
  EXPECT_TRUE(stillNotifying);
  // Which text appears depends on timing, so both are accepted: the longer one quotes the last
  // notification, 0012.
  EXPECT_TRUE(error == "Timed out waiting for the Adaptis terminal." ||
              error == "Timed out waiting for the Adaptis transaction result. Last terminal status: Connecting Bank Host")
      << error;
  // Once acknowledged, the sale is not sent again, however long the result takes; a repeat could
  // charge twice.
  EXPECT_EQ(sim.Requests().size(), 1u);
}

TEST(AdaptisSerial, RefusedAndMalformedRepliesEndTheSaleWithTheirTexts) {
  std::string badCrc = Reply(0xA1, 0x00, {{adaptis::TagTransactionReferenceNo, "T"}});
  const std::string computed = adaptis_sim::Hex(badCrc.substr(badCrc.size() - 3, 2));
  // Flips four bits of the low checksum byte. The right value was saved before and the damaged one
  // is read after, as the message has to name both.
  badCrc[badCrc.size() - 2] ^= 0x0F;
  const std::string received = adaptis_sim::Hex(badCrc.substr(badCrc.size() - 3, 2));
  // The hex helper writes capitals, the error text small letters. The cast keeps tolower within
  // its allowed range for bytes above 0x7F.
  const auto lower = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
  };
  struct TCase {
    const char* Name;
    TSim::TScript Script;
    std::string Want;
    std::size_t Requests;
  };
  // The last column tells the two phases apart. A stray byte before the ACK is ignored and the
  // frame is sent three times, while after the ACK the same byte ends the sale with one request.
  // Pending is recognised from the original status EA even though the reply itself has status 00.
  const TCase cases[] = {
      {"NAK", [](const TRequest&, int) { return Nak; }, "Adaptis terminal returned NAK.", 1},
      {"declined", [](const TRequest&, int) { return Ack + Reply(0xA1, 0x51, {{adaptis::TagResponseText, "DECLINED"}}); },
       "DECLINED", 1},
      {"pending", [](const TRequest&, int) { return Ack + Reply(0xA1, 0x00, {{adaptis::TagOriginalStatusCode, "EA"}}); },
       AdaptisPendingText, 1},
      {"approved without reference",
       [](const TRequest& r, int) { return Ack + Reply(0xA1, 0x00, {{adaptis::TagECRInvoiceNo, Ecr}}); },
       "Adaptis returned no completed transaction reference.", 1},
      {"another ECR invoice number",
       [](const TRequest& r, int) {
         // The reply is approved and has a reference, but its number belongs to another sale, so
         // it must not count as payment.
         return Ack + Reply(0xA1, 0x00, {{adaptis::TagECRInvoiceNo, "20261217095959000007"}, {adaptis::TagTransactionReferenceNo, "TX-1"}});
       },
       AdaptisMismatchText, 1},
      {"another command", [](const TRequest&, int) { return Ack + Reply(0xE3, 0x00); },
       "Unexpected Adaptis response command E3 (expected A1).", 1},
      {"wrong CRC", [badCrc](const TRequest&, int) { return Ack + badCrc; },
       "Invalid Adaptis CRC: expected " + lower(computed) + ", got " + lower(received) + ".", 1},
      {"garbage before any sign of life", [](const TRequest&, int) { return "\x7F"s; },
       "Timed out waiting for an acknowledgement from the Adaptis terminal.", 3},
      {"acknowledged, then garbage", [](const TRequest&, int) { return Ack + "\x7F"; },
       "Unexpected Adaptis response byte 7f.", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSim sim(c.Script);
    TAdaptisTerminalResult result;
    std::string error;
    EXPECT_FALSE(SerialService(sim.Port()).AdaptisCardSale(Currency(5), Ecr, nullptr, result, error));
    EXPECT_EQ(error, c.Want);
    EXPECT_EQ(sim.Requests().size(), c.Requests);
  }
}

TEST(AdaptisSerial, ACancelledSaleSendsC1AndTheTerminalsAnswerDecides) {
  struct TCase {
    const char* Name;
    std::function<std::string(const TRequest& sale)> OnCancel;
    bool Paid;
    bool Cancelled;
    std::string Error;
  };
  // The cancel request alone settles nothing. A notification 0006 or a sale reply with C7 confirms
  // it, a refused cancel leaves an error, and an approval of this sale wins over the cancel. An
  // approval naming another number is neither paid nor cancelled.
  const TCase cases[] = {
      {"notification 0006", [](const TRequest&) { return Ack + Notification("\x00\x06"s); }, false, true, ""},
      {"sale reply C7", [](const TRequest& sale) { return Ack + Reply(0xA1, 0xC7, {}, sale.Sequence); }, false, true, ""},
      {"cancel refused", [](const TRequest&) { return Ack + Reply(0xC1, 0xCA); }, false, false, "Communication error"},
      {"approval overtaking the cancel", [](const TRequest& sale) { return Approval(sale) + Ack; }, true, false, ""},
      {"approval of another sale",
       [](const TRequest&) {
         return Reply(0xA1, 0x00, {{adaptis::TagECRInvoiceNo, "OTHER"}, {adaptis::TagTransactionReferenceNo, "T"}});
       },
       false, false, AdaptisMismatchText},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The sale is stored when it arrives, so that the answer to the later cancel can refer to its
    // number and sequence. Mutable is needed because the script changes its own copy.
    TSim sim([&c, sale = TRequest{}](const TRequest& r, int) mutable {
      if (r.Command == 0xA1) {
        sale = r;
        return Ack;
      }
      return r.Command == 0xC1 ? c.OnCancel(sale) : ""s;
    });
    const TEventPtr cancel = MakeManualResetEvent();
    // Started before the sale, which blocks this thread until the cancel has been dealt with.
    SetWhenAsked(sim, cancel);
    TAdaptisTerminalResult result;
    std::string error;
    EXPECT_EQ(SerialService(sim.Port()).AdaptisCardSale(Currency(9), Ecr, cancel, result, error), c.Paid) << error;
    EXPECT_EQ(result.Cancelled, c.Cancelled);
    EXPECT_EQ(error, c.Error);
    // Both ways of confirming give the same status, although notification 0006 does not contain C7
    // itself.
    if (c.Cancelled) EXPECT_EQ(result.StatusCode, "C7");
    if (c.Paid) EXPECT_EQ(result.TransactionReferenceNo, "TX-77");
    const auto requests = sim.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Command, 0xC1);
    // The cancel names no sale, neither number nor amount.
    EXPECT_TRUE(requests[1].Tags.empty());
  }
}

TEST(AdaptisSerial, VoidStatusCheckAndReprintAskWithTheirCommands) {
  // The void is approved in full, the status check answers pending, and the reprint is approved
  // but has no reference. The last one must fail all the same, since status 00 without a reference
  // proves no completed transaction.
  TSim sim([](const TRequest& r, int) {
    if (r.Command == 0xE3) return Ack + Reply(0xE3, 0xEA);
    if (r.Command == 0xE6) return Ack + Reply(0xE6, 0x00, {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)}});
    return Ack + Approval(r);
  });
  const TAdaptisTerminalService service = SerialService(sim.Port());
  TAdaptisTerminalResult result;
  std::string error;
  EXPECT_TRUE(service.AdaptisVoid(Currency(3), Ecr, result, error)) << error;
  EXPECT_FALSE(service.AdaptisCheckStatus(Currency(3), Ecr, result, error));
  EXPECT_EQ(error, "Transaction is still pending.");
  EXPECT_FALSE(service.AdaptisReprint(Currency(3), Ecr, result, error));
  EXPECT_EQ(error, "Adaptis returned no completed transaction reference.");
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // One request per call, in calling order: void A2, status check E3, reprint E6.
    EXPECT_EQ(requests[i].Command, std::vector<int>({0xA2, 0xE3, 0xE6})[i]);
    EXPECT_EQ(requests[i].Tag(adaptis::TagAmount), "\x00\x00\x00\x00\x03\x00"s);
    EXPECT_EQ(requests[i].Tag(adaptis::TagECRInvoiceNo), Ecr);
  }
  // These commands ask about an existing sale, so a blank number is refused. A new sale would
  // generate one instead.
  EXPECT_FALSE(service.AdaptisReprint(Currency(3), " ", result, error));
  EXPECT_EQ(error, "Adaptis ECR invoice number is required for Reprint.");
  EXPECT_FALSE(service.AdaptisVoid(Currency(3), "", result, error));
  EXPECT_EQ(error, "Adaptis ECR invoice number is required for Void.");
}

TEST(AdaptisSerial, InvoiceNumbersUpToFortyCharactersAndNewOnes) {
  TSim sim([](const TRequest& r, int) { return Ack + Approval(r); });
  const TAdaptisTerminalService service = SerialService(sim.Port());
  TAdaptisTerminalResult result;
  std::string error;
  // Forty characters are the limit: this number is accepted and the next one, one longer, is
  // refused.
  EXPECT_TRUE(service.AdaptisCardSale(Currency(1), std::string(40, '9'), nullptr, result, error)) << error;
  EXPECT_FALSE(service.AdaptisCardSale(Currency(1), std::string(41, '9'), nullptr, result, error));
  EXPECT_EQ(error, "Adaptis ECR invoice number cannot exceed 40 characters.");
  EXPECT_TRUE(service.AdaptisCardSale(Currency(1), "", nullptr, result, error)) << error;
  const auto requests = sim.Requests();
  ASSERT_EQ(requests.size(), 2u);  // the 41 characters never went out
  const std::string generated = requests[1].Tag(adaptis::TagECRInvoiceNo);
  EXPECT_EQ(generated.size(), 20u);
  EXPECT_EQ(generated.substr(17), "007");  // terminal 1007 modulo 1000

  TAdaptisTerminalResult missing;
  // A port that cannot be found and a port setting of 0 are different failures: the first names a
  // missing device, the second counts as no endpoint at all.
  EXPECT_FALSE(SerialService("/dev/kassora-no-such-port").AdaptisCancel(missing, error));
  EXPECT_EQ(error, "Device Not Found");
  EXPECT_FALSE(SerialService("0").AdaptisCancel(missing, error));
  EXPECT_EQ(error, AdaptisNoEndpointText);
}

TEST(AdaptisSerial, EchoAnswersOfTheTerminal) {
  struct TCase {
    const char* Name;
    std::string Answer;
    bool Ok;
    std::string Text;
    std::string Error;
  };
  // The terminal may answer an echo with a bare ACK or NAK or with a whole frame. The frame's
  // status is reduced to the same two texts: 00 reads as ACK, D2 as NAK. Another byte leaves the
  // text empty.
  const TCase cases[] = {
      {"ACK", Ack, true, "ACK", ""},
      {"NAK", Nak, false, "NAK", "Adaptis terminal returned NAK."},
      {"echo frame", Reply(0xC3, 0x00), true, "ACK", ""},
      {"refusing frame", Reply(0xC3, 0xD2), false, "NAK", "Adaptis terminal returned NAK."},
      {"other byte", "\x7F"s, false, "", "Unexpected Adaptis echo response byte 7f."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Answers only a well-formed echo request that asks for an acknowledgement. Anything else
    // meets silence, so a wrongly built request fails the row.
    TSim sim([&c](const TRequest& r, int) { return r.Command == 0xC3 && r.Flags == 0x10 && r.Valid ? c.Answer : ""s; });
    // The echo uses the port being edited, not the stored one.
    TAdaptisTerminalResult result;
    std::string error;
    EXPECT_EQ(SerialService("COM99").AdaptisEcho(sim.Port(), false, nullptr, result, error), c.Ok);
    EXPECT_EQ(result.ResponseText, c.Text);
    EXPECT_EQ(error, c.Error);
  }
  TAdaptisTerminalResult result;
  std::string error;
  // A blank entry is refused even though COM1 is stored, so the echo does not fall back to the
  // saved port. The second argument selects TCP and with it the text about the missing address.
  EXPECT_FALSE(SerialService("COM1").AdaptisEcho(" ", false, nullptr, result, error));
  EXPECT_EQ(error, "Adaptis USB communication port is not configured.");
  EXPECT_FALSE(SerialService("COM1").AdaptisEcho("", true, nullptr, result, error));
  EXPECT_EQ(error, "Adaptis payment terminal IP is not configured.");
}

}  // namespace
