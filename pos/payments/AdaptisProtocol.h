#pragma once

#include <Currency.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The framing of the Adaptis card and QR terminal; pure functions, the exchanges are
// AdaptisTerminalService.
//
// Frame (numbers big-endian): STX 02, sequence, source (2), destination (2), command, flags in a
// request (10: acknowledgement wanted) or status in a reply, data length n (2), n bytes of TLVs
// (tag 2, length 2, value), CRC-16/ARC of everything between STX and the CRC, ETX 03: n + 13 bytes.
// The point of sale is 0C 01, the terminal 0B 01.

// Raised only for values that cannot be framed: an amount out of range, data or a value too long.
class EAdaptisProtocolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace adaptis {
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
inline constexpr std::uint8_t AckWanted = 0x10;

inline constexpr std::uint8_t Sale = 0xA1;
inline constexpr std::uint8_t Void = 0xA2;
inline constexpr std::uint8_t Cancel = 0xC1;
inline constexpr std::uint8_t Notification = 0xC2;
inline constexpr std::uint8_t Echo = 0xC3;
inline constexpr std::uint8_t CheckStatus = 0xE3;
inline constexpr std::uint8_t Reprint = 0xE6;

inline constexpr std::uint16_t TagAmount = 0xC001;
inline constexpr std::uint16_t TagTerminalInvoiceNo = 0xC004;
inline constexpr std::uint16_t TagRetrievalReferenceNo = 0xC00B;
inline constexpr std::uint16_t TagECRInvoiceNo = 0xC013;
inline constexpr std::uint16_t TagProduct = 0xC01A;
inline constexpr std::uint16_t TagOriginalStatusCode = 0xC01B;
inline constexpr std::uint16_t TagResponseText = 0xC01C;
inline constexpr std::uint16_t TagNotificationCode = 0xD004;
inline constexpr std::uint16_t TagTransactionReferenceNo = 0xD017;
inline constexpr std::uint16_t TagProductBrand = 0xD018;
inline constexpr std::uint16_t TagResponseText2 = 0xD019;

inline constexpr int MaxECRInvoiceNoLength = 40;
inline constexpr int Port = 33898;  // the terminal's HTTP endpoint; a port given with the address is ignored
}  // namespace adaptis

// A decoded reply. Text fields are empty when the reply did not carry them.
struct TAdaptisTerminalResult {
  std::string CommandId;          // "A1"
  std::string StatusCode;         // "00", "EA"
  int MessageDataLength = 0;      // n
  std::string OriginalStatusCode; // C01B
  std::string ResponseText;       // C01C or D019; a notification's text; else the status text
  std::string ECRInvoiceNo;       // C013
  std::string TerminalInvoiceNo;  // C004, its BCD digits
  std::string TransactionReferenceNo;  // D017
  std::string RetrievalReferenceNo;    // C00B
  std::string ProductBrand;            // D018
  std::string NotificationCode;        // D004, its BCD digits ("0006")
  std::string RawOutput;               // the whole reply in upper-case hex
  bool Cancelled = false;              // the terminal confirmed a cancellation

  // Status "00" and no original status other than "00".
  bool IsSuccessful() const;
  // IsSuccessful, data, and at least one reference number.
  bool HasCompletedTransaction() const;
  // Status or original status "EA".
  bool IsPending() const;
};

// CRC-16/ARC (reflected polynomial A001, initial 0, no final xor).
std::uint16_t AdaptisCrc16(std::string_view bytes);
// One TLV; a value over 65535 bytes raises "Adaptis TLV value is too long.".
std::string AdaptisTlv(std::uint16_t tag, std::string_view value);
// The amount in cents as 12 BCD digits in six bytes; below 0 or above 9999999999.99 raises
// "Amount is out of the Adaptis supported range.".
std::string AdaptisAmount(Currency amount);
// A request frame from the point of sale; data over 65535 bytes raises "Adaptis request data is too long.".
std::string BuildAdaptisFrame(std::uint8_t sequence, std::uint8_t command, std::string_view data, bool ackWanted);
// Decodes a reply into a cleared `result`, logging it first; false with the reason in `error` for
// a frame that is not a valid reply. Never throws.
bool ParseAdaptisResponse(std::string_view frame, TAdaptisTerminalResult& result, std::string& error);
// "Successful", "Transaction pending", ...; "Adaptis terminal returned status XX" for others.
std::string AdaptisStatusText(std::string_view status);
// "Card inserted", ...; "Adaptis terminal notification XXXX" for others.
std::string AdaptisNotificationText(std::string_view code);
// The terminal's URL from an address setting: "http://<host>:33898", IPv6 hosts in brackets; "" for
// an empty address.
std::string AdaptisUrl(std::string_view address);
// Two upper-case hex digits.
std::string AdaptisByteText(std::uint8_t byte);
