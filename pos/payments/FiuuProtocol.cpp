/*
 * Turns requests into the byte frames the card terminal takes and decodes its reply bytes into a
 * result. BuildFiuuFrame wraps the fields with BCD lengths and a checksum, and the reply path
 * verifies both with the matching helpers. ParseFiuuResponse checks the outer envelope before it
 * reads at any payload offset, then walks the fields and hands each one to StoreField, which picks
 * the result member. No state is kept between calls, and malformed input ends in an exception.
 */
#include "FiuuProtocol.h"

#include "TerminalText.h"

#include <AsciiText.h>
#include <DeveloperLog.h>

#include <algorithm>

namespace {

std::string Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}


// Walks entries of tag (2 bytes, high byte first), length (1 byte, plain binary instead of BCD)
// and value. B9 05 04 and four characters set WalletReferenceId and move `at` on by 3 + 4 = 7.
// Other tags are stepped over by their length.
void ParseCustomData(std::string_view data, TFiuuTerminalResult& result) {
  std::size_t at = 0;
  while (at < data.size()) {
    if (data.size() - at < 3) throw EFiuuProtocolError("Truncated terminal custom data header.");
    const unsigned tag = (static_cast<std::uint8_t>(data[at]) << 8) | static_cast<std::uint8_t>(data[at + 1]);
    const std::size_t length = static_cast<std::uint8_t>(data[at + 2]);
    at += 3;
    // `at` is at most data.size() here, so the subtraction cannot wrap.
    if (length > data.size() - at)
      throw EFiuuProtocolError(FormatText("Terminal custom data tag %.4X exceeds its field length.", tag));
    const std::string_view value = data.substr(at, length);
    if (tag == 0xB903) result.ExtendedInvoiceNumber = Trim(value);
    if (tag == 0xB905) result.WalletReferenceId = Trim(value);
    at += length;
  }
}

// ExtendedInvoiceNumber has several sources: "67" and custom data tag B903 overwrite it, while
// "N5" and "N9" fill it only when empty. A non-blank "67" therefore beats "N5" and "N9" in either
// order. Types not listed are dropped.
void StoreField(std::string_view type, std::string_view value, TFiuuTerminalResult& result) {
  if (type == "02") result.ResponseText = CleanFiuuResponseText(value);
  else if (type == "66") result.TransactionId = value;
  else if (type == "65") result.InvoiceNumber = Trim(value);
  else if (type == "67") result.ExtendedInvoiceNumber = Trim(value);
  else if (type == "68") result.HostTransactionId = Trim(value);
  else if (type == "06") result.RetrievalReferenceNo = value;
  else if (type == "N5") {
    result.BillNumber = Trim(value);
    if (result.ExtendedInvoiceNumber.empty()) result.ExtendedInvoiceNumber = Trim(value);
  } else if (type == "N7") result.TransactionReferenceNumber = Trim(value);
  else if (type == "N9") {
    result.QRId = value;
    if (result.ExtendedInvoiceNumber.empty()) result.ExtendedInvoiceNumber = Trim(value);
  } else if (type == "99") ParseCustomData(value, result);
}

}  // namespace

bool TFiuuTerminalResult::IsApproved() const {
  DeveloperLog(TLogCategory::Payment, "Fiuu response " + ResponseCode + " " + ResponseText);
  return SameTextAscii(ResponseCode, "00") || SameTextAscii(ResponseCode, "CP");
}

std::string EncodeFiuuBcd(int value) {
  if (value < 0 || value > 9999) throw EFiuuProtocolError(FormatText("BCD length out of range: %d", value));
  // One decimal digit per nibble: 125 gives pair(1) = 0x01 and pair(25) = 0x25.
  const auto pair = [](int twoDigits) { return static_cast<char>(((twoDigits / 10) << 4) | (twoDigits % 10)); };
  return {pair(value / 100), pair(value % 100)};
}

int DecodeFiuuBcd(std::string_view bytes) {
  if (bytes.size() != 2) throw EFiuuProtocolError("BCD value must be 2 bytes.");
  int value = 0;
  // High nibble first, so 0x01 0x25 builds up as 0, 1, 12, 125. The unsigned cast keeps bytes from
  // 0x80 up from shifting as negative numbers.
  for (const char byte : bytes)
    for (const int nibble : {(static_cast<std::uint8_t>(byte) >> 4), static_cast<std::uint8_t>(byte) & 0x0F}) {
      if (nibble > 9) throw EConvertError("'" + HexText(bytes) + "' is not a valid integer value");
      value = value * 10 + nibble;
    }
  return value;
}

std::uint8_t FiuuLrc(std::string_view bytes) {
  std::uint8_t lrc = 0;
  for (const char byte : bytes) lrc ^= static_cast<std::uint8_t>(byte);
  return lrc;
}

std::string FiuuAmount(Currency amount) {
  const std::int64_t cents = AmountInCents(amount);
  if (cents < 0 || cents > 999999999999LL) throw EFiuuProtocolError("Amount is out of supported range.");
  return FormatText("%012lld", static_cast<long long>(cents));
}

std::string FiuuNewTransactionId(std::int64_t terminalKey) {
  if (terminalKey < 1 || terminalKey > 999)
    throw EFiuuProtocolError("POS terminal ID must be between 1 and 999 to generate a card terminal transaction ID.");
  // 17 characters of time and 3 of key make the 20 that FiuuExecuteTransaction insists on; key 7
  // ends the id in "007".
  return TransactionTimeStamp() + FormatText("%03d", static_cast<int>(terminalKey));
}

std::string BuildFiuuFrame(std::string_view transactionCode, const TFiuuFields& fields) {
  // Twelve fixed characters, a two-character code, three zeros and FS make 18 bytes, the offset at
  // which ParseFiuuResponse starts on the fields.
  std::string payload = "600000000010";
  payload += transactionCode;
  payload += "000";
  payload += fiuu::FS;
  for (const auto& [type, value] : fields) {
    if (value.empty()) continue;
    payload += type;
    // Counts the value alone, without type or separator; more than 9999 bytes raises here.
    payload += EncodeFiuuBcd(static_cast<int>(value.size()));
    payload += value;
    payload += fiuu::FS;
  }
  std::string body = EncodeFiuuBcd(static_cast<int>(payload.size())) + payload + fiuu::ETX;
  // Taken before STX is put in front, because the checksum must not cover it.
  const char lrc = static_cast<char>(FiuuLrc(body));
  return fiuu::STX + body + lrc;
}

void ParseFiuuResponse(std::string_view frame, TFiuuTerminalResult& result) {
  result = {};
  // Filled before the checks, so the raw bytes are still in `result` when one of them raises.
  result.RawOutput = HexText(frame);
  if (frame.size() < 15) throw EFiuuProtocolError("Terminal frame is too short.");
  if (frame.front() != fiuu::STX) throw EFiuuProtocolError("Missing STX in terminal response.");
  if (frame[frame.size() - 2] != fiuu::ETX) throw EFiuuProtocolError("Missing ETX in terminal response.");
  const std::uint8_t lrc = FiuuLrc(frame.substr(1, frame.size() - 2));
  const std::uint8_t received = static_cast<std::uint8_t>(frame.back());
  if (lrc != received) throw EFiuuProtocolError(FormatText("Bad LRC: expected %.2X, got %.2X.", lrc, received));
  // Five bytes are not payload: STX, two of length, ETX and LRC. A 23-byte frame leaves 18, the
  // shortest payload accepted below.
  const std::string_view payload = frame.substr(3, frame.size() - 5);
  const int declared = DecodeFiuuBcd(frame.substr(1, 2));
  if (declared != static_cast<int>(payload.size()))
    throw EFiuuProtocolError(
        FormatText("Bad message length: expected %d, got %d.", declared, static_cast<int>(payload.size())));
  // The header runs to offset 18; a shorter payload has no room for the codes it must carry.
  if (payload.size() < 18) throw EFiuuProtocolError("Terminal frame is too short.");
  result.TransactionCode = payload.substr(12, 2);
  result.ResponseCode = payload.substr(14, 2);
  std::size_t at = 18;
  while (at < payload.size()) {
    if (payload.size() - at < 5) throw EFiuuProtocolError("Truncated terminal response field.");
    const std::string type(payload.substr(at, 2));
    const std::size_t length = static_cast<std::size_t>(DecodeFiuuBcd(payload.substr(at + 2, 2)));
    // The separator sits at `at + 4 + length`; it must lie inside the payload before the next line
    // may index it.
    if (at + length + 4 >= payload.size()) throw EFiuuProtocolError("Field " + type + " exceeds payload length.");
    if (payload[at + 4 + length] != fiuu::FS) throw EFiuuProtocolError("Field " + type + " separator missing.");
    StoreField(type, payload.substr(at + 4, length), result);
    // An 8-byte value takes 2 + 2 + 8 + 1 = 13 bytes.
    at += length + 5;
  }
}

std::string CleanFiuuResponseText(std::string_view text) {
  std::string kept;
  for (const char c : text) {
    // Line breaks become blanks so that they still part words; other control and non-ASCII bytes
    // vanish. "OK\r\n DONE" turns into "OK", three blanks and "DONE", and the second loop leaves
    // "OK DONE".
    if (c == '\t' || c == '\n' || c == '\r') kept += ' ';
    else if (c >= 32 && c <= 126) kept += c;
  }
  std::string cleaned;
  for (const char c : Trim(kept))
    if (!(c == ' ' && !cleaned.empty() && cleaned.back() == ' ')) cleaned += c;
  return cleaned;
}
