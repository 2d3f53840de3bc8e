#pragma once

#include <Currency.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The framing of the Fiuu card terminal: BCD lengths, the LRC, request frames and the decoding of
// replies. Pure functions; the serial exchange is FiuuTerminalService.
//
// Frame: STX, payload length (2 bytes BCD), payload, ETX, LRC (xor of length, payload and ETX).
// Payload: "6000000000" "10", transaction code (2), response code (2; "00" in requests), "0", FS,
// then fields of type (2), value length (2 bytes BCD), value, FS.

// Raised for a malformed reply or a value that cannot be framed.
class EFiuuProtocolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace fiuu {
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
inline constexpr char FS = 0x1C;
inline constexpr const char* TwentyZeros = "00000000000000000000";
}  // namespace fiuu

// The decoded reply of the terminal.
struct TFiuuTerminalResult {
  std::string TransactionCode;
  std::string ResponseCode;
  std::string ResponseText;
  std::string TransactionId;
  std::string InvoiceNumber;
  std::string ExtendedInvoiceNumber;
  std::string BillNumber;
  std::string WalletReferenceId;
  std::string HostTransactionId;
  std::string TransactionReferenceNumber;
  std::string RetrievalReferenceNo;
  std::string QRId;
  std::string RawOutput;  // the reply frame in upper-case hex
  bool Cancelled = false;
  bool ManuallyCompleted = false;

  // Response code "00" or "CP" in any case. Traces code and text to the developer log.
  bool IsApproved() const;
};

using TFiuuFields = std::vector<std::pair<std::string, std::string>>;

// 0..9999 as two BCD bytes; "BCD length out of range: %d" otherwise.
std::string EncodeFiuuBcd(int value);
// Exactly two bytes ("BCD value must be 2 bytes."); a nibble above 9 raises EConvertError.
int DecodeFiuuBcd(std::string_view bytes);
// Xor of all bytes.
std::uint8_t FiuuLrc(std::string_view bytes);
// Cents, ties to even, as 12 digits; "Amount is out of supported range." outside 0..999999999999.
std::string FiuuAmount(Currency amount);
// Local time "yyyymmddhhnnsszzz" and the terminal key as three digits; the key must be 1..999.
std::string FiuuNewTransactionId(std::int64_t terminalKey);
// The frame of a request; entries without a value are left out.
std::string BuildFiuuFrame(std::string_view transactionCode, const TFiuuFields& fields);
// Decodes a reply frame into a cleared `result`; raises EFiuuProtocolError with the reason.
void ParseFiuuResponse(std::string_view frame, TFiuuTerminalResult& result);
// Printable ASCII only, tabs and line breaks as blanks, trimmed, no double blanks.
std::string CleanFiuuResponseText(std::string_view text);
