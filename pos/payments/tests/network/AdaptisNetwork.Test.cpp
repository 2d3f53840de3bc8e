/*
 * Runs TAdaptisTerminalService over HTTP against a simulator on the local machine. NetworkService
 * builds the service with short time limits, and each simulator gets a function that decides the
 * answer to a request; the tests then compare the result with the posts the simulator recorded.
 * The simulators share one fixed port, so one must be gone before the next can listen, and the
 * first test covers the wait for that port.
 */
#include "AdaptisTerminalService.h"

#include "AdaptisHttpSimulator.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace std::string_literals;
using namespace std::chrono_literals;
using TSim = TAdaptisHttpSimulator;
using adaptis_sim::Reply;
using adaptis_sim::TRequest;

const std::string Ecr = "20261217103000123007";

// The settings hold decoys: port 8080 in the address and a COM port. The sale still has to reach
// the simulator on its own fixed port, so neither may decide where the post goes. The map is
// captured by value because the lambda outlives this function, and a key that is not listed throws
// from at().
TAdaptisTerminalService NetworkService(const std::string& address = "127.0.0.1:8080") {
  const std::map<std::string, std::string> settings{{"adaptis.useTCP", "true"}, {"adaptis.ip", address},
                                                    {"adaptis.port", "COM1"}};
  return TAdaptisTerminalService([settings](const std::string& key) { return settings.at(key); }, [] { return 7; },
                                 {.AcknowledgeMs = 150, .LongMs = 3000, .ShortMs = 2000, .ConnectMs = 1000,
                                  .PollMs = 5, .CancelPollMs = 25});
}

// Repeats the invoice number of the request, so the reply belongs to the sale that was sent.
std::string Approval(const TRequest& r) {
  return Reply(r.Command, 0x00,
               {{adaptis::TagECRInvoiceNo, r.Tag(adaptis::TagECRInvoiceNo)}, {adaptis::TagRetrievalReferenceNo, "RRN-5"}});
}

// The terminal's port lies in the range the system hands out to other programs' servers: the
// simulator waits while one holds it.
TEST(AdaptisNetwork, TheSimulatorWaitsForItsPortWhileAnotherServerHoldsIt) {
  const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(TSim::Port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Like the simulator, the holder may reuse the port while an earlier test's connections linger
  // in TIME_WAIT, and waits while some other server holds it.
  const int reuse = 1;
  ASSERT_EQ(::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse), 0);
  const auto giveUp = std::chrono::steady_clock::now() + 3min;
  while (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "Port " << TSim::Port << " stayed taken";
    std::this_thread::sleep_for(50ms);
  }
  // Listening is what really holds the port: on Linux two sockets that both set SO_REUSEADDR may
  // bind the same port as long as neither is listening.
  ASSERT_EQ(::listen(holder, 1), 0);
  // The port is freed from a second thread because the constructor below blocks this one while it
  // waits.
  std::thread release([holder] {
    std::this_thread::sleep_for(1s);
    ::close(holder);
  });
  EXPECT_NO_THROW(TSim([](const TRequest& r, int) { return TSim::Frame(Approval(r)); }));
  release.join();
}

TEST(AdaptisNetwork, ASaleIsOnePostOfTheHexFrameToTheFixedPort) {
  TSim sim([](const TRequest& r, int) { return TSim::Frame(Approval(r)); });
  TAdaptisTerminalResult result;
  std::string error;
  EXPECT_TRUE(NetworkService().AdaptisCardSale(Currency::Parse("7.50"), Ecr, nullptr, result, error)) << error;
  EXPECT_EQ(result.RetrievalReferenceNo, "RRN-5");
  const auto posts = sim.Posts();
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_TRUE(posts[0].Request.Valid);
  EXPECT_EQ(posts[0].ContentType, "application/json");
  EXPECT_EQ(posts[0].Request.Sequence, 0);
  EXPECT_EQ(posts[0].Request.Flags, 0x00);
  // The amount travels in cents as 12 decimal digits, two to a byte: 7.50 is 000000000750, so the
  // last two bytes are 07 50. The s suffix keeps the leading zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(posts[0].Request.Tag(adaptis::TagAmount), "\x00\x00\x00\x00\x07\x50"s);
  EXPECT_EQ(posts[0].Request.Tag(adaptis::TagECRInvoiceNo), Ecr);
}

std::string Lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(AdaptisNetwork, AnswersAreCleanedOrRefused) {
  const std::string echo = adaptis_sim::Hex(Reply(0xC3, 0x00));
  struct TCase {
    const char* Name;
    TSim::TAnswer Answer;
    std::string Error;  // empty: the echo succeeds
  };
  // Each refused body breaks one rule. "02ZZ" has an even length, so it gets as far as the digit
  // check, and the oversized body has 1048578 digits, also even, so its size is what refuses it.
  // The 302 message ends in a blank because the body that would follow is empty.
  const TCase cases[] = {
      {"quotes and line breaks", {200, " \"" + echo.substr(0, 8) + "\r\n" + echo.substr(8) + "\"\r\n"}, ""},
      {"lower-case hex", {200, Lower(echo)}, ""},
      {"server error", {500, " busy \n"}, "Adaptis HTTP request returned status 500. busy"},
      {"redirect not followed", {302, ""}, "Adaptis HTTP request returned status 302. "},
      {"empty", {200, " "}, "Adaptis HTTP response is not a valid hexadecimal frame."},
      {"odd length", {200, echo.substr(1)}, "Adaptis HTTP response is not a valid hexadecimal frame."},
      {"not hex", {200, "02ZZ"}, "Adaptis HTTP response contains non-hexadecimal data."},
      {"over 1 MiB", {200, std::string(1024 * 1024 + 2, '0')}, "Adaptis HTTP response is not a valid hexadecimal frame."},
      {"another command", TSim::Frame(Reply(0xA1, 0x00)), "Unexpected Adaptis response command A1 (expected C3)."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Built inside the loop so that its destructor frees the port before the next case.
    TSim sim([&c](const TRequest&, int) { return c.Answer; });
    TAdaptisTerminalResult result;
    std::string error;
    EXPECT_EQ(NetworkService().AdaptisEcho("127.0.0.1", true, nullptr, result, error), c.Error.empty());
    EXPECT_EQ(error, c.Error);
    if (c.Error.empty()) {
      EXPECT_EQ(result.ResponseText, "ACK");
    }
  }
  TAdaptisTerminalResult result;
  std::string error;
  // The last simulator is gone, so the connection itself fails. Only the start of the message is
  // compared, since the rest depends on the system.
  EXPECT_FALSE(NetworkService().AdaptisEcho("127.0.0.1", true, nullptr, result, error));
  EXPECT_TRUE(error.starts_with("Adaptis HTTP request failed. ")) << error;
}

TEST(AdaptisNetwork, CancelAbandonsThePostAndSendsC1InAFreshOne) {
  struct TCase {
    const char* Name;
    // Gets the sale and not the cancel request, because a late approval has to repeat the invoice
    // number of the sale.
    std::function<std::string(const TRequest& sale)> OnCancel;
    bool Paid;
    bool Cancelled;
  };
  // In the second case the payment went through before the cancel took effect. It must be reported
  // as paid and not cancelled, or the customer would be charged for a sale the till treats as
  // dropped.
  const TCase cases[] = {
      {"cancel confirmed", [](const TRequest&) { return Reply(0xC2, 0x00, {{adaptis::TagNotificationCode, "\x00\x06"s}}); },
       false, true},
      {"approval overtaking the cancel", [](const TRequest& sale) { return Approval(sale); }, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TRequest sale;
    // The return type is spelled out because a braced list in a return statement gives the
    // compiler nothing to deduce it from.
    TSim sim([&](const TRequest& r, int) -> TSim::TAnswer {
      if (r.Command == 0xA1) {
        sale = r;
        return {200, adaptis_sim::Hex(Reply(0xA1, 0xEA)), 5000};  // the customer is still paying
      }
      return TSim::Frame(c.OnCancel(sale));
    });
    const TEventPtr cancel = MakeManualResetEvent();
    // AdaptisCardSale blocks this thread until it has an outcome, so the cancel has to come from
    // another one. It first asks for the sale's post, so that there is a post to abandon.
    std::thread cashier([&] {
      sim.Posts(1);
      cancel->Set();
    });
    TAdaptisTerminalResult result;
    std::string error;
    EXPECT_EQ(NetworkService().AdaptisCardSale(Currency(2), Ecr, cancel, result, error), c.Paid) << error;
    cashier.join();
    EXPECT_EQ(result.Cancelled, c.Cancelled);
    EXPECT_EQ(error, "");
    const auto posts = sim.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[1].Request.Command, 0xC1);
    EXPECT_FALSE(posts[0].Answered);  // the sale's post was given up, not waited out
  }
}

TEST(AdaptisNetwork, AnOutsideClientGetsAValidReply) {
  TSim sim([](const TRequest& r, int) { return TSim::Frame(Reply(r.Command, 0x00, {}, r.Sequence)); });
  // A hand-written frame sent by curl checks the simulator independently of the service's own
  // frame code.
  const std::string body = ShellOutput("curl -s -d 02000C010B01C30000006A1003 http://127.0.0.1:33898/");
  ASSERT_EQ(body.size(), 26u) << body;
  const std::string frame = adaptis_sim::Unhex(body);
  // The reply swaps the 0C and 0B of the request: 000C 010B comes back as 000B 010C.
  EXPECT_EQ(body.substr(0, 14), "02000B010C01C3");
  // The 26 digits are 13 bytes. The checksum covers bytes 1 to 9, leaving out the leading 02, and
  // stands in bytes 10 and 11, high byte first.
  EXPECT_EQ(adaptis_sim::Crc(frame.substr(1, 9)), adaptis_sim::Be16At(frame, 10));
  ASSERT_EQ(sim.Posts().size(), 1u);
  EXPECT_TRUE(sim.Posts()[0].Request.Valid);
}

}  // namespace
