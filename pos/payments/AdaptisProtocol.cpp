/*
 * Builds the request frames sent to the terminal and decodes its replies. A request is put
 * together from AdaptisTlv and AdaptisAmount pieces and closed by BuildAdaptisFrame, which adds
 * header, checksum and boundaries. ParseAdaptisResponse goes the other way: it checks the envelope
 * first and only then walks the TLVs, handing them one by one to Store. No state is kept between
 * calls, and the reply struct's own predicates judge what a decoded reply means.
 */
#include "AdaptisProtocol.h"

#include "Adaptis.Debug.h"
#include "TerminalText.h"

#include <AsciiText.h>
#include <GeneralHelpers.h>

#include <map>

namespace {

// The caller must make sure that at + 1 is inside `bytes`. The casts to unsigned keep a byte such
// as 0xC0 from being sign-extended into the high bits: C0 13 gives 0xC013.
std::uint16_t Word(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<std::uint8_t>(bytes[at]) << 8) | static_cast<std::uint8_t>(bytes[at + 1]));
}

// Two bytes only: higher bits are cut off, which is why the callers check sizes against 0xFFFF
// first.
std::string BigEndian(std::size_t value) {
  return {static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// Unknown tags are skipped. When several tags set ResponseText, the last one in the reply wins.
void Store(std::uint16_t tag, std::string_view value, TAdaptisTerminalResult& result) {
  using namespace adaptis;
  switch (tag) {
    case TagTerminalInvoiceNo: result.TerminalInvoiceNo = HexText(value); break;
    case TagRetrievalReferenceNo: result.RetrievalReferenceNo = TrimText(value); break;
    case TagECRInvoiceNo: result.ECRInvoiceNo = TrimText(value); break;
    case TagOriginalStatusCode: result.OriginalStatusCode = TrimText(value); break;
    case TagResponseText:
    case TagResponseText2: result.ResponseText = TrimText(value); break;
    case TagNotificationCode:
      result.NotificationCode = HexText(value);
      result.ResponseText = AdaptisNotificationText(result.NotificationCode);
      break;
    case TagTransactionReferenceNo: result.TransactionReferenceNo = TrimText(value); break;
    case TagProductBrand: result.ProductBrand = TrimText(value); break;
    default: break;
  }
}

}  // namespace

bool TAdaptisTerminalResult::IsSuccessful() const {
  // A reply can report its own success and a different outcome for the original transaction: "00"
  // with an original status "EA" is not successful.
  return StatusCode == "00" && (OriginalStatusCode.empty() || OriginalStatusCode == "00");
}

bool TAdaptisTerminalResult::HasCompletedTransaction() const {
  return IsSuccessful() && MessageDataLength > 0 &&
         (!TransactionReferenceNo.empty() || !TerminalInvoiceNo.empty() || !RetrievalReferenceNo.empty());
}

bool TAdaptisTerminalResult::IsPending() const {
  return SameTextAscii(StatusCode, "EA") || SameTextAscii(OriginalStatusCode, "EA");
}

std::uint16_t AdaptisCrc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char byte : bytes) {
    crc ^= static_cast<std::uint8_t>(byte);
    // Works from the lowest bit up: when the bit shifted out is 1, the polynomial is folded in.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
  }
  return crc;
}

std::string AdaptisTlv(std::uint16_t tag, std::string_view value) {
  if (value.size() > 0xFFFF) throw EAdaptisProtocolError("Adaptis TLV value is too long.");
  return BigEndian(tag) + BigEndian(value.size()) + std::string(value);
}

std::string AdaptisAmount(Currency amount) {
  const std::int64_t cents = AmountInCents(amount);
  if (cents < 0 || cents > 999999999999LL) throw EAdaptisProtocolError("Amount is out of the Adaptis supported range.");
  // Padding to 12 digits makes the digit count even, so each pair fills one byte: 12.34 becomes
  // 1234 cents, "000000001234" and the bytes 00 00 00 00 12 34.
  const std::string digits = FormatText("%012lld", static_cast<long long>(cents));
  std::string bcd;
  for (std::size_t i = 0; i < digits.size(); i += 2)
    bcd += static_cast<char>(((digits[i] - '0') << 4) | (digits[i + 1] - '0'));
  return bcd;
}

std::string BuildAdaptisFrame(std::uint8_t sequence, std::uint8_t command, std::string_view data, bool ackWanted) {
  if (data.size() > 0xFFFF) throw EAdaptisProtocolError("Adaptis request data is too long.");
  std::string body;
  body += static_cast<char>(sequence);
  body += "\x0C\x01\x0B\x01";
  body += static_cast<char>(command);
  body += static_cast<char>(ackWanted ? adaptis::AckWanted : 0);
  body += BigEndian(data.size());
  body += data;
  // The checksum covers the body without STX, as the parser's check does.
  return adaptis::STX + body + BigEndian(AdaptisCrc16(body)) + adaptis::ETX;
}

bool ParseAdaptisResponse(std::string_view frame, TAdaptisTerminalResult& result, std::string& error) {
  result = {};
  error.clear();
  // Set before any check, so a rejected frame can still be inspected through RawOutput.
  result.RawOutput = HexText(frame);
  LogAdaptisRawOutput(result.RawOutput);
  const auto fail = [&error](std::string text) {
    error = std::move(text);
    return false;
  };
  // Thirteen bytes are the smallest frame, one with no data; passing this makes the fixed offsets
  // up to 9 readable.
  if (frame.size() <= 12) return fail("Adaptis response frame is too short.");
  if (frame.front() != adaptis::STX || frame.back() != adaptis::ETX) return fail("Invalid Adaptis response boundary.");
  if (frame.substr(2, 4) != std::string_view("\x0B\x01\x0C\x01", 4))
    return fail("Adaptis response has an invalid source or destination.");
  // With 13 bytes of envelope, a frame carrying 10 data bytes must be 23 long. The equality is
  // what keeps the CRC offsets and the TLV walk below inside the frame.
  const std::size_t length = Word(frame, 8);
  if (frame.size() != length + 13)
    return fail(FormatText("Invalid Adaptis response length: expected %d, got %d.", static_cast<int>(length + 13),
                           static_cast<int>(frame.size())));
  // From the sequence byte to the end of the data: nine header bytes after STX plus the data.
  const std::uint16_t computed = AdaptisCrc16(frame.substr(1, 9 + length));
  const std::uint16_t received = Word(frame, 10 + length);
  if (computed != received)
    return fail(FormatText("Invalid Adaptis CRC: expected %.4x, got %.4x.", computed, received));
  result.CommandId = AdaptisByteText(static_cast<std::uint8_t>(frame[6]));
  result.StatusCode = AdaptisByteText(static_cast<std::uint8_t>(frame[7]));
  result.MessageDataLength = static_cast<int>(length);
  const std::size_t end = 10 + length;
  for (std::size_t at = 10; at < end;) {
    if (end - at < 4) return fail("Truncated Adaptis TLV header.");
    const std::uint16_t tag = Word(frame, at);
    const std::size_t size = Word(frame, at + 2);
    at += 4;
    // `at` stays at or below `end`, so the subtraction cannot wrap.
    if (size > end - at) return fail(FormatText("Adaptis TLV %.4x exceeds the response.", tag));
    Store(tag, frame.substr(at, size), result);
    at += size;
  }
  if (result.ResponseText.empty()) result.ResponseText = AdaptisStatusText(result.StatusCode);
  return true;
}

std::string AdaptisStatusText(std::string_view status) {
  static const std::map<std::string, std::string, std::less<>> texts{
      {"00", "Successful"},
      {"B0", "Bank timed out"},
      {"C0", "Terminal timed out"},
      {"C3", "Transaction not found"},
      {"C7", "Transaction cancelled"},
      {"CA", "Communication error"},
      {"D1", "CRC failed"},
      {"D2", "Invalid message format"},
      {"D5", "Required tag is missing"},
      {"EA", "Transaction pending"},
  };
  const auto found = texts.find(UpperAsciiText(status));
  return found != texts.end() ? found->second : "Adaptis terminal returned status " + std::string(status);
}

std::string AdaptisNotificationText(std::string_view code) {
  static const char* const texts[] = {
      "Card inserted",       "Card not detected",   "Enter PIN",         "Device busy",
      "Device free",         "Transaction cancelled", "Transaction completed", "Cancel key pressed",
      "Enter key pressed",   "Display *",           "Backspace",         "Memory almost full",
      "Retry PIN",           "PIN entered",         "PIN bypassed",      "Remove Card",
      "Processing",          "Connecting Bank Host", "Present Card",     "Please Scan Your Code",
  };
  const std::string upper = UpperAsciiText(code);
  // Codes count from 1 in four hex digits, so "0006" is the sixth text and "000A" the tenth.
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i)
    if (upper == FormatText("%04X", i + 1)) return texts[i];
  return "Adaptis terminal notification " + std::string(code);
}

std::string AdaptisUrl(std::string_view address) {
  std::string host = TrimText(address);
  if (host.empty()) return {};
  for (const std::string_view scheme : {"tcp://", "http://"})
    if (host.size() >= scheme.size() && SameTextAscii(std::string_view(host).substr(0, scheme.size()), scheme)) {
      host.erase(0, scheme.size());
      break;
    }
  const std::size_t close = host.find(']');
  if (host.starts_with("[") && close != std::string::npos && close >= 2) {
    host = host.substr(1, close - 1);
  } else if (const std::size_t colon = host.find(':');
             colon != std::string::npos && host.find(':', colon + 1) == std::string::npos) {
    const std::string port = host.substr(colon + 1);
    if (!port.empty() && port.find_first_not_of("0123456789") == std::string::npos) host.erase(colon);
  }
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return "http://" + host + ":" + std::to_string(adaptis::Port);
}

std::string AdaptisByteText(std::uint8_t byte) { return HexText(std::string(1, static_cast<char>(byte))); }
