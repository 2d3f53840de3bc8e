/*
 * Carries out the terminal operations: sale, void, cancel, status check, reprint and echo. Each
 * finds its endpoint, opens a TAdaptisLink for that one operation and, but for the serial echo,
 * sends a TAdaptisRequest through Exchange. The link hides whether the frame travels over a serial
 * port, with acknowledgements and resends, or as one HTTP post; both ways end in Judge, which
 * decides whether a decoded reply answers the request. The operation then reads the status to tell
 * success, cancellation and failure apart.
 */
#include "AdaptisTerminalService.h"

#include "Adaptis.Debug.h"
#include "TerminalText.h"

#include <AppSession.h>
#include <AsciiText.h>
#include <GeneralHelpers.h>
#include <HttpClient.h>
#include <PosRegistry.h>
#include <SerialPort.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

bool IsSet(const TEventPtr& event) { return event && event->IsSet(); }

bool Fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

// These commands serve two checks: the invoice number comparison in Judge, and the test in
// SerialExchange for "00" without data, which for a cancel or an echo is a full answer and not an
// interim one.
bool CarriesInvoiceNo(std::uint8_t command) {
  return command == adaptis::Sale || command == adaptis::Void || command == adaptis::CheckStatus ||
         command == adaptis::Reprint;
}

// Needs a CommandId filled in by a successful parse, which makes it two hex digits; std::stoi
// throws on an empty text.
std::uint8_t CommandOf(const TAdaptisTerminalResult& result) {
  return static_cast<std::uint8_t>(std::stoi(result.CommandId, nullptr, 16));
}

// What one exchange sends and what it takes as the answer.
struct TAdaptisRequest {
  std::uint8_t Command = 0;
  std::string Data;
  // How long the result may take, counted from the first sign of life on a serial port; over HTTP
  // it is added to the connect wait.
  int WaitMs = 0;
  TEventPtr Cancellation;
  std::string ECRInvoiceNo;  // the number a sale, void, status check or reprint sent
  // Set on the cancel of a running sale: the sale's number. The sale's approval, should it overtake
  // the cancel, is then the answer.
  std::string CancelledSaleNo;
};

// Judges a decoded reply against the request: true when it is the answer, else false with the
// reason in `error`.
bool Judge(const TAdaptisRequest& request, TAdaptisTerminalResult& result, std::string& error) {
  const std::uint8_t reply = CommandOf(result);
  if (request.Command == adaptis::Cancel) {
    // A cancel can be confirmed by something other than a cancel reply: the notification "0006",
    // or the sale itself ending with C7. Both are brought to the same form, C7 and Cancelled, so
    // the callers need not know which one came.
    if ((reply == adaptis::Notification && result.NotificationCode == "0006") ||
        (reply == adaptis::Sale && result.StatusCode == "C7")) {
      result.StatusCode = "C7";
      result.Cancelled = true;
      return true;
    }
    // Without a CancelledSaleNo, as in AdaptisCancel, a sale's approval is not taken as the answer
    // and fails below as an unexpected command.
    if (reply == adaptis::Sale && !request.CancelledSaleNo.empty() && result.HasCompletedTransaction()) {
      if (!result.ECRInvoiceNo.empty() && result.ECRInvoiceNo != request.CancelledSaleNo)
        return Fail(error, AdaptisMismatchText);
      return true;
    }
  }
  if (reply != request.Command)
    return Fail(error, FormatText("Unexpected Adaptis response command %s (expected %s).", result.CommandId.c_str(),
                                  AdaptisByteText(request.Command).c_str()));
  // A missing number is accepted, a different one is not: a reply for A1000 to a request for A1001
  // belongs to another transaction.
  if (CarriesInvoiceNo(reply) && !result.ECRInvoiceNo.empty() && result.ECRInvoiceNo != request.ECRInvoiceNo)
    return Fail(error, AdaptisMismatchText);
  return true;
}

// The open channel of one operation: a serial port, or the terminal's URL. Closed when it goes out
// of scope.
class TAdaptisLink {
public:
  // Keeps a reference, so the waits must outlive the link; here they are the service's own member
  // and the link a local of its methods.
  explicit TAdaptisLink(const TAdaptisWaits& waits) : FWaits(waits) {}

  bool Open(const std::string& target, std::string& error) {
    // The scheme that AdaptisUrl puts in front is what tells a network target from a port name.
    // Nothing is connected yet: each exchange makes its own post.
    if (target.starts_with("http://")) {
      FUrl = target;
      return true;
    }
    TSerialSettings settings;
    settings.BaudRate = 115200;
    // With no per-byte multiplier a read is limited to about 50 ms, which lets ReadBytes look at
    // the cancellation event and its deadline between reads.
    settings.Timeouts = {.ReadIntervalMs = 10, .ReadTotalMultiplierMs = 0, .ReadTotalConstantMs = 50,
                         .WriteTotalMultiplierMs = 10, .WriteTotalConstantMs = 1000};
    // Windows opens ports from COM10 up only through the device prefix, which works for the lower
    // ones too: "COM12" becomes "\\.\COM12".
    const std::string device = target.starts_with("/dev/") ? target : "\\\\.\\" + target;
    // Purging drops bytes left over from before this operation, which could otherwise be read as
    // its reply; a port that cannot be purged counts as not opened.
    if (!FPort.Open(device, settings) || !FPort.Purge()) {
      error = FPort.LastError();
      FPort.Close();
      return false;
    }
    return true;
  }

  bool IsNetwork() const { return !FUrl.empty(); }

  bool Exchange(const TAdaptisRequest& request, TAdaptisTerminalResult& result, std::string& error) {
    // Cleared here because AdaptisSale can run two exchanges into the same result, and nothing of
    // the sale may show in the cancel's answer.
    result = {};
    error.clear();
    return IsNetwork() ? NetworkExchange(request, result, error) : SerialExchange(request, result, error);
  }

  // Drops what the terminal sent and nobody read, before a cancel goes out on the same port.
  void PurgeInput() {
    if (!IsNetwork()) FPort.Purge();
  }

  // The serial echo: the frame, then one byte (and the frame it starts) within the wait.
  bool SerialEcho(const TEventPtr& cancellation, TAdaptisTerminalResult& result, std::string& error) {
    // Exchange does not fit here: it takes a lone ACK as a sign of life and goes on waiting for a
    // frame, while for an echo the ACK is the answer.
    const std::string frame = BuildAdaptisFrame(0, adaptis::Echo, {}, true);
    if (!Write(frame, error)) return false;
    std::string reply;
    if (!ReadBytes(1, FWaits.ShortMs, cancellation, reply, error)) return false;
    // A control byte has no fields to decode, so the result is filled in by hand to look like an
    // echo reply; "15" is the NAK byte in hex.
    const auto control = [&](const char* status, const char* text) {
      result.CommandId = "C3";
      result.StatusCode = status;
      result.ResponseText = text;
      result.RawOutput = HexText(reply);
      LogAdaptisRawOutput(result.RawOutput);
    };
    if (reply[0] == adaptis::ACK) {
      control("00", "ACK");
      return true;
    }
    if (reply[0] == adaptis::NAK) {
      control("15", "NAK");
      return Fail(error, "Adaptis terminal returned NAK.");
    }
    if (reply[0] != adaptis::STX) {
      LogAdaptisRawOutput(HexText(reply));
      return Fail(error, FormatText("Unexpected Adaptis echo response byte %.2x.", static_cast<std::uint8_t>(reply[0])));
    }
    if (!ReadFrameRest(FWaits.ShortMs, cancellation, reply, error)) return false;
    if (!ParseAdaptisResponse(reply, result, error)) return false;
    if (result.CommandId == "C3" && result.IsSuccessful()) {
      result.ResponseText = "ACK";
      return true;
    }
    result.ResponseText = "NAK";
    return Fail(error, "Adaptis terminal returned NAK.");
  }

private:
  bool Write(const std::string& frame, std::string& error) {
    LogAdaptisRawInput(HexText(frame));
    if (FPort.Write(frame)) return true;
    return Fail(error, FPort.LastError());
  }

  // Appends `count` bytes, in chunks of at most 256; the event is looked at before each chunk.
  bool ReadBytes(std::size_t count, int timeoutMs, const TEventPtr& cancellation, std::string& data,
                 std::string& error) {
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    const std::size_t start = data.size();
    while (data.size() - start < count) {
      if (IsSet(cancellation)) return Fail(error, AdaptisCancelRequestedText);
      const std::size_t before = data.size();
      // Asking for no more than is still missing leaves the bytes of a following frame in the port
      // for the next call.
      if (!FPort.Read(data, std::min<std::size_t>(256, count - (data.size() - start))))
        return Fail(error, FPort.LastError());
      // The deadline is looked at only after a read that brought nothing, so data already arriving
      // is taken even when the time is up.
      if (data.size() > before) continue;
      if (TClock::now() >= deadline) return Fail(error, "Timed out waiting for the Adaptis terminal.");
      std::this_thread::sleep_for(std::chrono::milliseconds(FWaits.PollMs));
    }
    return true;
  }

  // The rest of a frame whose STX is in `frame`: the header, then data, CRC and ETX.
  bool ReadFrameRest(int timeoutMs, const TEventPtr& cancellation, std::string& frame, std::string& error) {
    // Nine bytes complete the ten-byte header, and its last two give the data length; CRC and ETX
    // add three. A reply with 20 data bytes is read as 1 + 9 + 23 = 33 bytes. Each of the two
    // reads has the full timeout to itself.
    if (!ReadBytes(9, timeoutMs, cancellation, frame, error)) return false;
    const std::size_t length = (static_cast<std::uint8_t>(frame[8]) << 8) | static_cast<std::uint8_t>(frame[9]);
    return ReadBytes(length + 3, timeoutMs, cancellation, frame, error);
  }

  // One control byte or one whole frame.
  bool ReadResponse(int timeoutMs, const TEventPtr& cancellation, std::string& response, std::string& error) {
    response.clear();
    if (!ReadBytes(1, timeoutMs, cancellation, response, error)) return false;
    const char first = response[0];
    if (first == adaptis::ACK || first == adaptis::NAK) {
      LogAdaptisRawOutput(HexText(response));
      return true;
    }
    if (first == adaptis::STX) return ReadFrameRest(timeoutMs, cancellation, response, error);
    LogAdaptisRawOutput(HexText(response));
    return Fail(error, FormatText("Unexpected Adaptis response byte %.2x.", static_cast<std::uint8_t>(first)));
  }

  bool SerialExchange(const TAdaptisRequest& request, TAdaptisTerminalResult& result, std::string& error) {
    // Up to three sends, numbered 0 to 2 in the sequence byte. Another send follows only while the
    // terminal has shown no sign of life; after that the command may be under way, and repeating
    // it could start it twice.
    for (std::uint8_t attempt = 0; attempt < 3; ++attempt) {
      if (!Write(BuildAdaptisFrame(attempt, request.Command, request.Data, true), error)) return false;
      bool acknowledged = false;
      std::string lastStatus;
      TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(FWaits.AcknowledgeMs);
      // The first sign of life gives the terminal the command's whole wait; later ones add nothing.
      const auto signOfLife = [&] {
        if (acknowledged) return;
        acknowledged = true;
        deadline = TClock::now() + std::chrono::milliseconds(request.WaitMs);
      };
      for (;;) {
        // Rounded up, so that the last fraction of a millisecond counts as 1 and not as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now()).count();
        if (left <= 0) {
          if (!acknowledged) break;
          return Fail(error, lastStatus.empty()
                                 ? "Adaptis terminal acknowledged the command but did not return a transaction result."
                                 : "Timed out waiting for the Adaptis transaction result. Last terminal status: " +
                                       lastStatus);
        }
        std::string response, readError;
        if (!ReadResponse(static_cast<int>(left), request.Cancellation, response, readError)) {
          // Before a sign of life, a failed read leads to a resend, be it silence, a port error or
          // an unexpected byte. A cancellation ends the exchange at once.
          if (!IsSet(request.Cancellation) && !acknowledged) break;
          return Fail(error, readError);
        }
        if (response[0] == adaptis::NAK) return Fail(error, "Adaptis terminal returned NAK.");
        if (response[0] == adaptis::ACK) {
          signOfLife();
          continue;
        }
        if (!ParseAdaptisResponse(response, result, error)) return false;
        const std::uint8_t reply = CommandOf(result);
        // Notifications report progress, such as "Enter PIN"; the exception is "0006" while
        // cancelling, which Judge takes as the confirmation. The text is kept apart in lastStatus
        // because the next parse clears `result`.
        if (reply == adaptis::Notification && !(request.Command == adaptis::Cancel && result.NotificationCode == "0006")) {
          signOfLife();
          lastStatus = result.ResponseText;
          continue;
        }
        // "00" without data is the terminal saying it is still working on it.
        const bool interim = CarriesInvoiceNo(reply) && result.StatusCode == "00" && result.MessageDataLength == 0;
        // While a sale is being cancelled, its own interim reply may still come in and must not be
        // judged as the cancel's answer.
        if (interim && (reply == request.Command || (reply == adaptis::Sale && !request.CancelledSaleNo.empty()))) {
          signOfLife();
          continue;
        }
        return Judge(request, result, error);
      }
    }
    return Fail(error, "Timed out waiting for an acknowledgement from the Adaptis terminal.");
  }

  bool NetworkExchange(const TAdaptisRequest& request, TAdaptisTerminalResult& result, std::string& error) {
    if (IsSet(request.Cancellation)) return Fail(error, AdaptisCancelRequestedText);
    // One post brings one reply, so no acknowledgement is asked for and nothing is resent: the
    // sequence stays 0.
    const std::string frame = BuildAdaptisFrame(0, request.Command, request.Data, false);
    LogAdaptisRawInput(HexText(frame));
    THttpRequest post;
    post.Method = EHttpMethod::Post;
    post.Url = FUrl;
    post.Headers = {{"Content-Type", "application/json"}};
    post.Body = HexText(frame);
    post.Options.ConnectTimeoutMs = FWaits.ConnectMs;
    post.Options.TotalTimeoutMs = FWaits.ConnectMs + request.WaitMs;
    post.Options.MaxResponseBytes = 1024 * 1024;
    post.Options.FollowRedirects = false;
    THttpResponse response;
    if (request.Cancellation) {
      // The post runs beside this thread, which looks at the event between short waits.
      auto stop = std::make_shared<std::atomic<bool>>(false);
      post.Options.Cancel = stop.get();
      // The task holds a copy of the post and its own share of `stop`, because the options carry
      // only a plain pointer to the flag.
      auto running = std::async(std::launch::async, [post, stop] { return HttpRequest(post); });
      while (running.wait_for(0ms) != std::future_status::ready) {
        if (request.Cancellation->WaitFor(FWaits.CancelPollMs)) {
          *stop = true;
          // The post has to be over before this returns, since AdaptisSale then sends its cancel
          // to the same terminal.
          running.wait();
          return Fail(error, AdaptisCancelRequestedText);
        }
      }
      response = running.get();
    } else {
      response = HttpRequest(post);
    }
    if (!response.Ok) {
      // An answer too large to be a frame is treated as one that is not.
      if (response.Error.starts_with("answer larger than"))
        return Fail(error, "Adaptis HTTP response is not a valid hexadecimal frame.");
      return Fail(error, "Adaptis HTTP request failed. " + response.Error);
    }
    if (!response.Succeeded())
      return Fail(error, "Adaptis HTTP request returned status " + std::to_string(response.Status) + ". " +
                             TrimText(response.Body));
    const std::string hex = CleanAdaptisHex(response.Body);
    if (hex.empty() || hex.size() % 2 != 0) return Fail(error, "Adaptis HTTP response is not a valid hexadecimal frame.");
    const std::optional<std::string> bytes = AdaptisHexBytes(hex);
    if (!bytes) return Fail(error, "Adaptis HTTP response contains non-hexadecimal data.");
    if (!ParseAdaptisResponse(*bytes, result, error)) return false;
    return Judge(request, result, error);
  }

  const TAdaptisWaits& FWaits;
  TSerialPort FPort;
  std::string FUrl;
};

// For 12.34 the first TLV is C001 0006 000000001234. An amount that cannot be framed throws
// EAdaptisProtocolError, before the callers have opened the link.
std::string RequestData(Currency amount, const std::string& ecrInvoiceNo) {
  return AdaptisTlv(adaptis::TagAmount, AdaptisAmount(amount)) + AdaptisTlv(adaptis::TagECRInvoiceNo, ecrInvoiceNo);
}

}  // namespace

TAdaptisTerminalService::TAdaptisTerminalService()
    : TAdaptisTerminalService([](const std::string& key) { return GetRegistryValue(key); },
                              [] { return TAppSession::TerminalID; }) {}

TAdaptisTerminalService::TAdaptisTerminalService(TSettingReader settings, TTerminalKey terminalKey, TAdaptisWaits waits)
    : FSettings(std::move(settings)), FTerminalKey(std::move(terminalKey)), FWaits(waits) {}

// The key's last three digits follow the time stamp, so terminals issuing a number at the same
// moment differ unless those digits agree. The remainder of a negative key is zero or negative in
// C++ and is moved into 0 to 999: 1234 gives "234", -7 gives "993".
std::string TAdaptisTerminalService::NewAdaptisECRInvoiceNo() const {
  std::int64_t key = FTerminalKey() % 1000;
  if (key < 0) key += 1000;
  return TransactionTimeStamp() + FormatText("%.3d", static_cast<int>(key));
}

std::string TAdaptisTerminalService::AdaptisEndpoint() const {
  if (SameTextAscii(FSettings("adaptis.useTCP"), "True")) return AdaptisUrl(FSettings("adaptis.ip"));
  return NormaliseTerminalPort(FSettings("adaptis.port"));
}

bool TAdaptisTerminalService::AdaptisCardSale(Currency amount, const std::string& ecrInvoiceNo,
                                              const TEventPtr& cancellation, TAdaptisTerminalResult& result,
                                              std::string& error) const {
  return AdaptisSale(amount, ecrInvoiceNo, {}, cancellation, result, error);
}

bool TAdaptisTerminalService::AdaptisDuitNowSale(Currency amount, const std::string& ecrInvoiceNo,
                                                 const TEventPtr& cancellation, TAdaptisTerminalResult& result,
                                                 std::string& error) const {
  return AdaptisSale(amount, ecrInvoiceNo, "DUITNOW QR", cancellation, result, error);
}

bool TAdaptisTerminalService::AdaptisSale(Currency amount, const std::string& ecrInvoiceNo, const std::string& product,
                                          const TEventPtr& cancellation, TAdaptisTerminalResult& result,
                                          std::string& error) const {
  result = {};
  error.clear();
  const std::string ecr = TrimText(ecrInvoiceNo).empty() ? NewAdaptisECRInvoiceNo() : TrimText(ecrInvoiceNo);
  if (ecr.size() > adaptis::MaxECRInvoiceNoLength)
    return Fail(error, "Adaptis ECR invoice number cannot exceed 40 characters.");
  TAdaptisRequest sale{adaptis::Sale, RequestData(amount, ecr), FWaits.LongMs, cancellation, ecr, {}};
  if (!product.empty()) sale.Data += AdaptisTlv(adaptis::TagProduct, product);
  const std::string endpoint = AdaptisEndpoint();
  if (endpoint.empty()) return Fail(error, AdaptisNoEndpointText);
  TAdaptisLink link(FWaits);
  if (!link.Open(endpoint, error)) return false;

  if (link.Exchange(sale, result, error)) {
    if (result.IsPending()) return Fail(error, AdaptisPendingText);
    if (result.HasCompletedTransaction()) return true;
    result.Cancelled = result.StatusCode == "C7";
    return Fail(error, result.IsSuccessful() ? "Adaptis returned no completed transaction reference." : result.ResponseText);
  }
  // A failed exchange ends here unless the event is set; with it set, the terminal is asked to
  // cancel whatever made the exchange fail.
  if (!IsSet(cancellation)) return false;

  // The cashier cancelled: ask the terminal to cancel on the same channel.
  link.PurgeInput();
  // The event is left out because it is already set and would stop this exchange at its first
  // read. Passing `ecr` as the cancelled sale lets Judge accept the approval.
  const TAdaptisRequest cancel{adaptis::Cancel, {}, FWaits.ShortMs, nullptr, {}, ecr};
  if (!link.Exchange(cancel, result, error)) return false;
  if (CommandOf(result) == adaptis::Sale && !result.Cancelled) {
    // The approval overtook the cancel: the customer has paid.
    error.clear();
    return true;
  }
  result.Cancelled = result.StatusCode == "00" || result.StatusCode == "C7";
  // A confirmed cancellation returns false with an empty error, so callers have to look at
  // Cancelled to tell it from a failure.
  error = result.Cancelled ? std::string() : result.ResponseText;
  return false;
}

bool TAdaptisTerminalService::AdaptisVoid(Currency amount, const std::string& ecrInvoiceNo,
                                          TAdaptisTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  const std::string ecr = TrimText(ecrInvoiceNo);
  if (ecr.empty()) return Fail(error, "Adaptis ECR invoice number is required for Void.");
  if (ecr.size() > adaptis::MaxECRInvoiceNoLength)
    return Fail(error, "Adaptis ECR invoice number cannot exceed 40 characters.");
  // No cancellation event: once sent, a void is waited for until its result, a failure or the
  // timeout.
  const TAdaptisRequest request{adaptis::Void, RequestData(amount, ecr), FWaits.LongMs, nullptr, ecr, {}};
  const std::string endpoint = AdaptisEndpoint();
  if (endpoint.empty()) return Fail(error, AdaptisNoEndpointText);
  TAdaptisLink link(FWaits);
  if (!link.Open(endpoint, error) || !link.Exchange(request, result, error)) return false;
  if (result.HasCompletedTransaction()) return true;
  return Fail(error, result.IsSuccessful() ? "Adaptis returned no completed void transaction reference."
                                           : result.ResponseText);
}

bool TAdaptisTerminalService::AdaptisCancel(TAdaptisTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  const std::string endpoint = AdaptisEndpoint();
  if (endpoint.empty()) return Fail(error, AdaptisNoEndpointText);
  TAdaptisLink link(FWaits);
  const TAdaptisRequest request{adaptis::Cancel, {}, FWaits.ShortMs, nullptr, {}, {}};
  if (!link.Open(endpoint, error) || !link.Exchange(request, result, error)) return false;
  // A cancel's own reply reports success as "00", whereas Judge has already turned the other
  // confirmations into C7.
  result.Cancelled = result.StatusCode == "00" || result.StatusCode == "C7";
  if (result.Cancelled) return true;
  return Fail(error, result.ResponseText);
}

// The shared course of status check and reprint, which differ in command and in the text for a
// missing number. Both send amount and number like a sale but wait only the short time.
bool TAdaptisTerminalService::Transaction(std::uint8_t command, const char* requiredText, Currency amount,
                                          const std::string& ecrInvoiceNo, TAdaptisTerminalResult& result,
                                          std::string& error) const {
  result = {};
  error.clear();
  const std::string ecr = TrimText(ecrInvoiceNo);
  if (ecr.empty()) return Fail(error, requiredText);
  const TAdaptisRequest request{command, RequestData(amount, ecr), FWaits.ShortMs, nullptr, ecr, {}};
  const std::string endpoint = AdaptisEndpoint();
  if (endpoint.empty()) return Fail(error, AdaptisNoEndpointText);
  TAdaptisLink link(FWaits);
  if (!link.Open(endpoint, error) || !link.Exchange(request, result, error)) return false;
  if (result.HasCompletedTransaction()) return true;
  if (command == adaptis::CheckStatus && result.IsPending()) return Fail(error, "Transaction is still pending.");
  return Fail(error, result.IsSuccessful() ? "Adaptis returned no completed transaction reference." : result.ResponseText);
}

bool TAdaptisTerminalService::AdaptisCheckStatus(Currency amount, const std::string& ecrInvoiceNo,
                                                 TAdaptisTerminalResult& result, std::string& error) const {
  return Transaction(adaptis::CheckStatus, "Adaptis ECR invoice number is required for Check Status.", amount,
                     ecrInvoiceNo, result, error);
}

bool TAdaptisTerminalService::AdaptisReprint(Currency amount, const std::string& ecrInvoiceNo,
                                             TAdaptisTerminalResult& result, std::string& error) const {
  return Transaction(adaptis::Reprint, "Adaptis ECR invoice number is required for Reprint.", amount, ecrInvoiceNo,
                     result, error);
}

bool TAdaptisTerminalService::AdaptisEcho(const std::string& connection, bool useNetwork,
                                          const TEventPtr& cancellation, TAdaptisTerminalResult& result,
                                          std::string& error) const {
  result = {};
  error.clear();
  const std::string target = useNetwork ? AdaptisUrl(connection) : NormaliseTerminalPort(connection);
  if (target.empty())
    return Fail(error, useNetwork ? "Adaptis payment terminal IP is not configured."
                                  : "Adaptis USB communication port is not configured.");
  TAdaptisLink link(FWaits);
  if (!link.Open(target, error)) return false;
  if (!link.IsNetwork()) return link.SerialEcho(cancellation, result, error);
  const TAdaptisRequest echo{adaptis::Echo, {}, FWaits.ShortMs, cancellation, {}, {}};
  if (!link.Exchange(echo, result, error)) {
    if (error.empty()) error = result.ResponseText;
    return false;
  }
  if (result.CommandId == "C3" && result.IsSuccessful()) {
    // Set so that both kinds of connection report a good echo with the same text.
    result.ResponseText = "ACK";
    return true;
  }
  return Fail(error, result.ResponseText);
}
