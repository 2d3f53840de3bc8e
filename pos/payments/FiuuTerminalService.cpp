/*
 * Runs sales, inquiries, voids and a line test against a serial payment terminal, each as a
 * request, a control-byte handshake and a reply frame. The sale types meet in Sale, which settles
 * port and id; FiuuExecuteTransaction then opens the link and Exchange does the talking. Voids and
 * the line test enter at FiuuExecuteTransaction, while an inquiry has its own loop without events.
 * Once a sale has been written, a cancellation goes through Cancel, since only the terminal's
 * answer tells how the sale ended. False with an empty error means the exchange had no text to
 * offer, and its callers fill one in.
 */
#include "FiuuTerminalService.h"

#include "TerminalText.h"

#include <AsciiText.h>
#include <AppSession.h>
#include <DeveloperLog.h>
#include <PosRegistry.h>
#include <SerialPort.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using TClock = std::chrono::steady_clock;

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}


// A null event counts as not set, which lets callers pass nullptr for events they do not use.
bool IsSet(const TEventPtr& event) { return event && event->IsSet(); }

// Needs at least one byte. The unsigned cast makes 0xFF print as FF in the messages and not as a
// sign-extended FFFFFFFF.
int ByteOf(const std::string& bytes) { return static_cast<std::uint8_t>(bytes.front()); }

// Response codes that end a cancellation: done, or the sale was already over.
bool EndsCancellation(const std::string& code) {
  // "UA" and "17" count here but not in IsApproved: they settle a cancellation without making the
  // sale approved.
  return SameTextAscii(code, "00") || SameTextAscii(code, "CP") || SameTextAscii(code, "UA") || SameTextAscii(code, "17");
}

// The open port of one exchange; closed when it goes out of scope, also on an exception.
class TFiuuLink {
public:
  // Only a reference to the waits is kept, so they must outlive the link; the service passes its
  // own member.
  explicit TFiuuLink(const TFiuuWaits& waits) : FWaits(waits) {}

  bool Open(const std::string& portName, std::string& error) {
    TSerialSettings settings;
    settings.BaudRate = 9600;
    settings.Timeouts = {10, 10, 10, 10, 1000};
    // "COM12" becomes \\.\COM12, the form Windows needs for port numbers above 9. A /dev/ path is
    // used as it is.
    const std::string device = portName.starts_with("/dev/") ? portName : "\\\\.\\" + portName;
    if (!FPort.Open(device, settings) || !FPort.Purge()) {
      error = FPort.LastError();
      return false;
    }
    return true;
  }

  bool Write(std::string_view bytes, std::string& error) {
    DeveloperLog(TLogCategory::Serial, "Fiuu -> " + HexText(bytes));
    if (FPort.Write(bytes)) return true;
    error = FPort.LastError();
    return false;
  }
  // Answers a reply; a failure here shows up in the next read, so it is not reported.
  void Answer(char control) {
    std::string ignored;
    Write(std::string(1, control), ignored);
  }

  // Appends `count` bytes to `data`. Between empty reads the events are looked at (completion
  // first) and the deadline checked.
  bool ReadBytes(std::size_t count, int timeoutMs, const TEventPtr& cancellation, const TEventPtr& completion,
                 std::string& data, std::string& error) {
    // One deadline covers all `count` bytes, but it is looked at only after an empty read, so
    // bytes that keep arriving are still collected past it.
    const TClock::time_point deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    const std::size_t start = data.size();
    while (data.size() - start < count) {
      const std::size_t before = data.size();
      // Never asks for more than is missing, so the start of a following message is left for the
      // next call. For 300 bytes the first request is 256 and, if all of them came, the second 44.
      if (!FPort.Read(data, std::min<std::size_t>(256, count - (data.size() - start)))) {
        error = FPort.LastError();
        return false;
      }
      if (data.size() > before) continue;
      // Exchange tests the events again itself and does not go by these texts.
      if (IsSet(completion)) {
        error = "Payment completed manually.";
        return false;
      }
      if (IsSet(cancellation)) {
        error = "Payment cancellation requested.";
        return false;
      }
      if (TClock::now() >= deadline) {
        error = FormatText("Timed out waiting for %d bytes, received %d.", static_cast<int>(count),
                       static_cast<int>(data.size() - start));
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(FWaits.PollMs));
    }
    return true;
  }

  // One control byte, or nothing (false) when none came in time or an event stopped the wait.
  bool ReadControl(const TEventPtr& cancellation, const TEventPtr& completion, std::string& byte,
                   std::string& error) {
    byte.clear();
    return ReadBytes(1, FWaits.ControlByteMs, cancellation, completion, byte, error);
  }

  // A whole frame. The events are watched only until its first byte; `stxRead`: that byte was
  // already taken while waiting for something else.
  bool ReadFrame(int timeoutMs, const TEventPtr& cancellation, const TEventPtr& completion, bool stxRead,
                 std::string& frame, std::string& error) {
    frame.clear();
    if (stxRead) {
      // Puts back the byte the caller consumed, so that the offsets below and in ParseFiuuResponse
      // fit.
      frame = fiuu::STX;
    } else {
      if (!ReadBytes(1, timeoutMs, cancellation, completion, frame, error)) return false;
      if (frame.front() != fiuu::STX) {
        error = FormatText("Expected STX, got %.2X.", ByteOf(frame));
        DeveloperLog(TLogCategory::Serial, "Fiuu <- " + HexText(frame));
        return false;
      }
    }
    // The events are left out from here on: stopping in mid-frame would leave its tail on the
    // line, where the next read could take it for a control byte. Each of the reads gets the full
    // `timeoutMs` anew.
    if (!ReadBytes(2, timeoutMs, nullptr, nullptr, frame, error)) return false;
    const int length = DecodeFiuuBcd(std::string_view(frame).substr(1, 2));
    // The declared length leaves out ETX and LRC, hence + 2: a length of 18 means 20 more bytes
    // and a frame of 23.
    const bool complete = ReadBytes(static_cast<std::size_t>(length) + 2, timeoutMs, nullptr, nullptr, frame, error);
    DeveloperLog(TLogCategory::Serial, "Fiuu <- " + HexText(frame));
    return complete;
  }

  const TFiuuWaits& Waits() const { return FWaits; }

private:
  const TFiuuWaits& FWaits;
  TSerialPort FPort;
};

// Asks the terminal to cancel the sale `transactionId` that is running on `link`, and decides the
// sale's outcome from the reply.
bool Cancel(TFiuuLink& link, const std::string& transactionId, TFiuuTerminalResult& result, std::string& error) {
  // Field "66" repeats the id the sale was sent with, which ties this request to that sale.
  const std::string frame = BuildFiuuFrame("XX", {{"00", fiuu::TwentyZeros}, {"66", transactionId}});
  DeveloperLog(TLogCategory::Payment, "Fiuu cancellation of " + transactionId);
  std::string stepError;
  bool acknowledged = false;
  bool stxRead = false;
  for (int attempt = 0; attempt < 3 && !acknowledged; ++attempt) {
    if (!link.Write(frame, error)) return false;
    std::string byte, readError;
    // Silence sends the request again and leaves stepError alone. After three silent attempts the
    // error is empty and the caller's general text is used.
    if (!link.ReadControl(nullptr, nullptr, byte, readError)) continue;
    if (byte.front() == fiuu::ACK) {
      acknowledged = true;
    } else if (byte.front() == fiuu::STX) {
      // The sale's own reply overtook the cancellation: read it and let it decide.
      acknowledged = stxRead = true;
    } else if (byte.front() == fiuu::NAK) {
      stepError = "Terminal returned NACK for cancellation request.";
    } else {
      stepError = FormatText("Unexpected control byte %.2X while waiting for cancellation ACK.", ByteOf(byte));
    }
  }
  if (!acknowledged) {
    error = stepError;
    return false;
  }
  for (int read = 0; read < 3; ++read) {
    std::string reply, readError;
    if (!link.ReadFrame(link.Waits().ReplyMs, nullptr, nullptr, stxRead, reply, readError)) {
      // The NAK asks for the frame again, and that one brings its own STX; the byte taken earlier
      // must not be put in front a second time.
      stxRead = false;
      link.Answer(fiuu::NAK);
      continue;
    }
    // This resets `result`, so Cancelled can only be set afterwards.
    ParseFiuuResponse(reply, result);
    link.Answer(fiuu::ACK);
    // The same code means different things depending on whose reply it is. "XX" with "00" is a
    // successful cancellation and sets Cancelled. Code "20" with "00" is the sale approved before
    // the cancellation took hold, so it falls through to the end and returns true. Code "20" with
    // "UA" counts as cancelled, and a code outside EndsCancellation returns false with Cancelled
    // unset.
    const bool cancelReply = result.TransactionCode == "XX";
    if (!EndsCancellation(result.ResponseCode)) {
      error = !result.ResponseText.empty() ? result.ResponseText
              : cancelReply ? FormatText("Terminal rejected cancellation (%s).", result.ResponseCode.c_str())
                            : FormatText("Terminal sale ended before cancellation (%s).", result.ResponseCode.c_str());
      return false;
    }
    if (cancelReply || SameTextAscii(result.ResponseCode, "UA") || SameTextAscii(result.ResponseCode, "17")) {
      result.Cancelled = true;
      error = FiuuCancelledText;
      return false;
    }
    error.clear();
    return true;
  }
  // No readable reply in three tries: the outcome stays open, so Cancelled is not set.
  error.clear();
  return false;
}

// No reply has been decoded when this is called, so the codes and ids in `result` are empty and
// IsApproved would be false. Callers have to go by the flag.
bool ManuallyCompleted(TFiuuTerminalResult& result, std::string& error) {
  result.ManuallyCompleted = true;
  error.clear();
  return true;
}

// The sale-type exchange on an open link.
bool Exchange(TFiuuLink& link, const std::string& frame, const std::string& transactionId,
              const TEventPtr& cancellation, const TEventPtr& completion, TFiuuTerminalResult& result,
              std::string& error) {
  // Before the first write a cancellation can be settled right here. Afterwards the terminal may
  // already be running the sale, so it has to be asked through Cancel.
  bool sent = false;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (IsSet(completion)) return ManuallyCompleted(result, error);
    if (IsSet(cancellation)) {
      if (sent) return Cancel(link, transactionId, result, error);
      result.Cancelled = true;
      error = FiuuCancelledText;
      return false;
    }
    // A retry repeats the identical frame, with the same transaction id.
    if (!link.Write(frame, error)) return false;
    sent = true;
    std::string byte, readError;
    if (!link.ReadControl(cancellation, completion, byte, readError)) {
      // ReadControl returns false for a timeout and for an event alike, so the events are asked
      // again; completion wins when both are set.
      if (IsSet(completion)) return ManuallyCompleted(result, error);
      if (IsSet(cancellation)) return Cancel(link, transactionId, result, error);
      error = readError;
      continue;
    }
    if (byte.front() == fiuu::NAK) {
      error = "Terminal returned NACK for request.";
      if (IsSet(cancellation)) return Cancel(link, transactionId, result, error);
      continue;
    }
    if (byte.front() != fiuu::ACK) {
      error = FormatText("Unexpected control byte %.2X while waiting for ACK.", ByteOf(byte));
      continue;
    }
    // Once the request is acknowledged it is not sent again, so a lost reply cannot start the sale
    // a second time; a NAK only asks for the reply anew. With the default ReplyMs, three silent
    // reads take about 3 x 120 s = 6 minutes.
    for (int read = 0; read < 3; ++read) {
      std::string reply;
      if (link.ReadFrame(link.Waits().ReplyMs, cancellation, completion, false, reply, readError)) {
        ParseFiuuResponse(reply, result);
        // Sent only after the reply has been decoded; an exception from the parser skips it.
        link.Answer(fiuu::ACK);
        error.clear();
        return result.IsApproved();
      }
      if (IsSet(completion)) return ManuallyCompleted(result, error);
      if (IsSet(cancellation)) return Cancel(link, transactionId, result, error);
      link.Answer(fiuu::NAK);
    }
    // Drops text left by an earlier attempt, so that the caller's own message is used.
    error.clear();
    return false;
  }
  return false;
}

}  // namespace

// Both settings are callbacks evaluated per operation, so a changed port or terminal applies to
// the next call without a new service object.
TFiuuTerminalService::TFiuuTerminalService()
    : TFiuuTerminalService([] { return GetRegistryValue("fiuu.port"); }, [] { return TAppSession::TerminalID; }) {}

TFiuuTerminalService::TFiuuTerminalService(TPortSetting portSetting, TTerminalKey terminalKey, TFiuuWaits waits)
    : FPortSetting(std::move(portSetting)), FTerminalKey(std::move(terminalKey)), FWaits(waits) {}

std::string TFiuuTerminalService::NewTransactionId() const { return FiuuNewTransactionId(FTerminalKey()); }

bool TFiuuTerminalService::FiuuExecuteTransaction(const std::string& portName, const std::string& transactionCode,
                                                  TFiuuFields fields, const std::string& transactionId,
                                                  const TEventPtr& cancellation, const TEventPtr& completion,
                                                  TFiuuTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  // Tested before the port is opened, so a payment confirmed by hand succeeds even when the port
  // cannot be opened.
  if (IsSet(completion)) return ManuallyCompleted(result, error);
  TFiuuLink link(FWaits);
  if (!link.Open(portName, error)) return false;
  const std::string id = Trim(transactionId).empty() ? NewTransactionId() : Trim(transactionId);
  if (id.size() != 20) {
    error = "Transaction ID must be exactly 20 characters.";
    return false;
  }
  const bool leadingZeros = !fields.empty() && SameTextAscii(fields.front().first, "00");
  // A sale with "00", "40", "M1" goes out as "00", "66", "40", "M1"; one with "40", "W1" as "66",
  // "40", "W1".
  fields.insert(fields.begin() + (leadingZeros ? 1 : 0), {"66", id});
  DeveloperLog(TLogCategory::Payment, "Fiuu request " + transactionCode + " " + id);
  return Exchange(link, BuildFiuuFrame(transactionCode, fields), id, cancellation, completion, result, error);
}

bool TFiuuTerminalService::Sale(TFiuuFields fields, const char* failedText, const std::string& transactionId,
                                const TEventPtr& cancellation, const TEventPtr& completion,
                                TFiuuTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  const std::string port = NormaliseTerminalPort(FPortSetting());
  if (port.empty()) {
    error = FiuuNoPortText;
    return false;
  }
  // The id is fixed here so that the reply can be checked against it.
  const std::string id =
      Trim(transactionId).empty() && !IsSet(completion) ? NewTransactionId() : Trim(transactionId);
  // With completion already set no new id is made above, so a terminal key out of range cannot
  // raise for a payment confirmed by hand.
  bool approved = FiuuExecuteTransaction(port, "20", std::move(fields), id, cancellation, completion, result, error);
  const std::string replyId = Trim(result.TransactionId);
  // An approval that carries another sale's id is turned into a failure. A reply without an id
  // passes, and cancelled or manually completed sales keep their own outcome.
  if (!result.Cancelled && !result.ManuallyCompleted && !replyId.empty() && !SameTextAscii(replyId, id)) {
    error = FiuuIdMismatchText;
    return false;
  }
  // A declined sale arrives here as false with an empty error; the terminal's wording is preferred
  // over the general text.
  if (!approved && error.empty()) {
    if (result.IsApproved()) return true;
    error = !result.ResponseText.empty() ? result.ResponseText : failedText;
  }
  return approved;
}

bool TFiuuTerminalService::FiuuCardSale(Currency amount, const std::string& transactionId,
                                        const TEventPtr& cancellation, const TEventPtr& completion,
                                        TFiuuTerminalResult& result, std::string& error) const {
  // The fields are built before Sale runs, so an amount out of range raises before the port is
  // touched. An amount of 12.50 travels as "000000001250".
  return Sale({{"40", FiuuAmount(amount)}, {"M1", "01"}}, "Card terminal card sale request failed.", transactionId,
              cancellation, completion, result, error);
}

bool TFiuuTerminalService::FiuuEWalletScanSale(Currency amount, const std::string& transactionId,
                                               const TEventPtr& cancellation, const TEventPtr& completion,
                                               TFiuuTerminalResult& result, std::string& error) const {
  // The leading "00" matters for the order: FiuuExecuteTransaction places the id directly after
  // it.
  return Sale({{"00", fiuu::TwentyZeros}, {"40", FiuuAmount(amount)}, {"M1", "02"}},
              "Card terminal e-wallet scan sale request failed.", transactionId, cancellation, completion, result,
              error);
}

bool TFiuuTerminalService::FiuuQRSale(Currency amount, const std::string& transactionId,
                                      const TEventPtr& cancellation, const TEventPtr& completion,
                                      TFiuuTerminalResult& result, std::string& error) const {
  // Takes the same path as the card sale, with "W1" in place of "M1".
  return Sale({{"40", FiuuAmount(amount)}, {"W1", "99"}}, "Card terminal request failed.", transactionId,
              cancellation, completion, result, error);
}

bool TFiuuTerminalService::FiuuInquiry(Currency amount, const std::string& transactionId,
                                       TFiuuTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  const std::string id = Trim(transactionId);
  // No id is generated in place of a missing one, as the inquiry has to name a sale that was
  // already made.
  if (id.size() != 20) {
    error = "Transaction ID must be exactly 20 characters.";
    return false;
  }
  const std::string port = NormaliseTerminalPort(FPortSetting());
  if (port.empty()) {
    error = FiuuNoPortText;
    return false;
  }
  // Built before the port is opened, so a bad amount raises without any traffic.
  const std::string frame = BuildFiuuFrame("15", {{"66", id}, {"40", FiuuAmount(amount)}});
  TFiuuLink link(FWaits);
  if (!link.Open(port, error)) return false;
  DeveloperLog(TLogCategory::Payment, "Fiuu inquiry " + id);
  // Without events each wait runs to its timeout: three unanswered requests take about 3 x 2 s = 6
  // s by default. As in Exchange, an acknowledged request is not repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!link.Write(frame, error)) return false;
    std::string byte;
    if (!link.ReadControl(nullptr, nullptr, byte, error)) continue;
    if (byte.front() == fiuu::NAK) {
      error = "Terminal returned NACK for transaction inquiry.";
      continue;
    }
    if (byte.front() != fiuu::ACK) {
      error = FormatText("Unexpected control byte %.2X while waiting for inquiry ACK.", ByteOf(byte));
      continue;
    }
    for (int read = 0; read < 3; ++read) {
      std::string reply;
      if (!link.ReadFrame(FWaits.InquiryReplyMs, nullptr, nullptr, false, reply, error)) {
        link.Answer(fiuu::NAK);
        continue;
      }
      ParseFiuuResponse(reply, result);
      link.Answer(fiuu::ACK);
      if (result.IsApproved()) {
        // A failed earlier attempt may have left its text here.
        error.clear();
        return true;
      }
      error = !result.ResponseText.empty()
                  ? result.ResponseText
                  : FormatText("Transaction inquiry was not approved (%s).", result.ResponseCode.c_str());
      return false;
    }
    return false;  // acknowledged but never answered: the last read's text
  }
  return false;
}

bool TFiuuTerminalService::FiuuVoid(const std::string& invoiceNumber, const std::string& extendedInvoiceNumber,
                                    TFiuuTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  // Trimmed first, so that a number of blanks only counts as missing.
  const std::string invoice = Trim(invoiceNumber);
  const std::string extended = Trim(extendedInvoiceNumber);
  if (invoice.empty() && extended.empty()) {
    error = "The original Fiuu invoice number is required for void.";
    return false;
  }
  if (!invoice.empty() && invoice.size() != 6) {
    error = "The original Fiuu invoice number must be exactly 6 characters.";
    return false;
  }
  if (extended.size() > 25) {
    error = "The original Fiuu extended invoice number exceeds 25 characters.";
    return false;
  }
  const std::string port = NormaliseTerminalPort(FPortSetting());
  if (port.empty()) {
    error = FiuuNoPortText;
    return false;
  }
  // With an empty invoice BuildFiuuFrame drops "65", and the void then relies on "67" alone.
  TFiuuFields fields{{"00", fiuu::TwentyZeros}, {"65", invoice}};
  // Right-aligned in 25 characters: a 10-character number gets 15 blanks in front.
  if (!extended.empty()) fields.emplace_back("67", std::string(25 - extended.size(), ' ') + extended);
  const std::string id = NewTransactionId();
  // The id is the void's own; the original sale is named by its invoice numbers. With null events
  // the void can be neither cancelled nor completed by hand once it is under way.
  bool approved = FiuuExecuteTransaction(port, "40", std::move(fields), id, nullptr, nullptr, result, error);
  const std::string replyId = Trim(result.TransactionId);
  // Only an approval is checked against the id; a declined void keeps its own reason.
  if (approved && !replyId.empty() && !SameTextAscii(replyId, id)) {
    error = "The terminal void response transaction ID does not match the request.";
    return false;
  }
  if (!approved && error.empty())
    error = !result.ResponseText.empty() ? result.ResponseText
                                         : FormatText("Fiuu void was not approved (%s).", result.ResponseCode.c_str());
  return approved;
}

bool TFiuuTerminalService::FiuuTestConnection(const std::string& portName, const TEventPtr& cancellation,
                                              TFiuuTerminalResult& result, std::string& error) const {
  result = {};
  error.clear();
  const std::string port = NormaliseTerminalPort(portName);
  if (port.empty()) {
    error = FiuuNoPortText;
    return false;
  }
  // Goes past Sale because the port is the one passed in and not the stored setting. Raw 1000 is
  // 0.10, so "40" carries "000000000010".
  const bool approved = FiuuExecuteTransaction(port, "20", {{"40", FiuuAmount(Currency::FromRaw(1000))}, {"W1", "99"}},
                                               NewTransactionId(), cancellation, nullptr, result, error);
  // Cancel reports a cancelled sale as false with FiuuCancelledText. Here that is the success
  // case, so the flag is tested first and the text cleared.
  if (result.Cancelled) {
    error.clear();
    return true;
  }
  // An approval fails the test, because the sale went through instead of being cancelled.
  if (approved) {
    error = "Fiuu test transaction completed before it could be cancelled.";
    return false;
  }
  if (error.empty())
    error = !result.ResponseText.empty() ? result.ResponseText : "Card terminal request or cancellation failed.";
  return false;
}
