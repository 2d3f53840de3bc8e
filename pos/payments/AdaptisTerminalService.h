#pragma once

#include "AdaptisProtocol.h"

#include <SyncEvent.h>

#include <Currency.h>

#include <cstdint>
#include <functional>
#include <string>

// How long the exchanges with the terminal wait, in milliseconds. Tests shorten them.
struct TAdaptisWaits {
  int AcknowledgeMs = 3000;  // a sign of life after each of the three sends (serial)
  int LongMs = 120000;       // a sale's or a void's result, after the first sign of life
  int ShortMs = 10000;       // cancel, echo, status check and reprint
  int ConnectMs = 10000;     // connecting to the terminal's HTTP endpoint
  int PollMs = 10;           // pause between empty serial reads
  int CancelPollMs = 25;     // how often a running post looks at the cancellation event
};

// The Adaptis card and QR terminal, on a serial port (115200 8N1) or on the shop network (each
// frame posted as hex text to http://<address>:33898). Each operation reads the settings, opens the
// channel, makes its exchange (a cancelled sale adds a cancel exchange) and closes the channel
// again; nothing is kept between calls, and the object has no lock of its own.
//
// Operations clear `result` and `error`, return true on success and leave the reason of a false in
// `error`; `result` keeps what the terminal said. Only values that cannot be framed raise
// EAdaptisProtocolError (amount out of range, data too long). Every frame sent and received goes to
// the developer log, described.
//
// A reply to a sale, void, status check or reprint that names another ECR invoice number than the
// one sent is never taken as the answer. A sale whose cancel is overtaken by the terminal's
// approval counts as paid.
class TAdaptisTerminalService {
public:
  // A setting of the registry by key ("adaptis.useTCP", "adaptis.ip", "adaptis.port"); by default
  // the worker-safe registry reader.
  using TSettingReader = std::function<std::string(const std::string& key)>;
  // The terminal key that new ECR invoice numbers end in; by default the session's terminal.
  using TTerminalKey = std::function<std::int64_t()>;

  TAdaptisTerminalService();
  TAdaptisTerminalService(TSettingReader settings, TTerminalKey terminalKey, TAdaptisWaits waits = {});

  // A card or e-wallet scan sale; true only for a completed transaction. An empty invoice number
  // gets a new one. `cancellation` (may be null) stops the wait and cancels at the terminal; the
  // result's Cancelled then says whether the terminal confirmed it.
  bool AdaptisCardSale(Currency amount, const std::string& ecrInvoiceNo, const TEventPtr& cancellation,
                       TAdaptisTerminalResult& result, std::string& error) const;
  // The same with the product "DUITNOW QR".
  bool AdaptisDuitNowSale(Currency amount, const std::string& ecrInvoiceNo, const TEventPtr& cancellation,
                          TAdaptisTerminalResult& result, std::string& error) const;
  bool AdaptisSale(Currency amount, const std::string& ecrInvoiceNo, const std::string& product,
                   const TEventPtr& cancellation, TAdaptisTerminalResult& result, std::string& error) const;
  // Voids the transaction taken under `ecrInvoiceNo`.
  bool AdaptisVoid(Currency amount, const std::string& ecrInvoiceNo, TAdaptisTerminalResult& result,
                   std::string& error) const;
  // Asks the terminal to cancel the transaction in progress; true when it did.
  bool AdaptisCancel(TAdaptisTerminalResult& result, std::string& error) const;
  // The outcome of an earlier transaction; true when it completed.
  bool AdaptisCheckStatus(Currency amount, const std::string& ecrInvoiceNo, TAdaptisTerminalResult& result,
                          std::string& error) const;
  bool AdaptisReprint(Currency amount, const std::string& ecrInvoiceNo, TAdaptisTerminalResult& result,
                      std::string& error) const;
  // Connection test with the values being edited: the address when `useNetwork`, else the port.
  bool AdaptisEcho(const std::string& connection, bool useNetwork, const TEventPtr& cancellation,
                   TAdaptisTerminalResult& result, std::string& error) const;

  // "yyyymmddhhnnsszzz" of the local time and the terminal key modulo 1000 as three digits.
  std::string NewAdaptisECRInvoiceNo() const;
  // The configured target: the terminal's URL on the network channel, else the port name; "" when
  // not configured.
  std::string AdaptisEndpoint() const;

private:
  bool Transaction(std::uint8_t command, const char* requiredText, Currency amount, const std::string& ecrInvoiceNo,
                   TAdaptisTerminalResult& result, std::string& error) const;

  TSettingReader FSettings;
  TTerminalKey FTerminalKey;
  TAdaptisWaits FWaits;
};

inline constexpr const char* AdaptisNoEndpointText = "Adaptis communication endpoint is not configured.";
inline constexpr const char* AdaptisCancelRequestedText = "Payment cancellation requested.";
inline constexpr const char* AdaptisPendingText = "Transaction pending. Use Check Status before retrying payment.";
inline constexpr const char* AdaptisMismatchText = "Adaptis response does not match the ECR invoice number sent.";
