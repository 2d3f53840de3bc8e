#pragma once

#include "FiuuProtocol.h"

#include <SyncEvent.h>

#include <Currency.h>

#include <functional>
#include <string>

// How long the exchanges with the terminal wait, in milliseconds. Tests shorten them.
struct TFiuuWaits {
  int ControlByteMs = 2000;    // the ACK or NAK of a request
  int ReplyMs = 120000;        // a sale's or a cancellation's reply, while the customer pays
  int InquiryReplyMs = 10000;  // an inquiry's reply
  int PollMs = 10;             // pause between empty reads
};

// The Fiuu card and e-wallet terminal on a serial port. Each operation opens the port, runs one
// request/reply exchange with its ACK/NAK handshakes and closes the port again; nothing is kept
// between calls, so one object may serve several threads as long as each call has the port to
// itself (a second open while an exchange runs fails busy).
//
// Every operation returns true when approved (or as it says), fills `result` and leaves the reason
// of a false in `error`. A bad transaction id, amount or terminal key and a malformed reply raise
// EFiuuProtocolError (a nibble above 9 in a length: EConvertError) after the port was closed.
//
// The sales stop early on the caller's events: `completion` (the cashier confirmed the payment by
// hand) ends the exchange as approved with ManuallyCompleted; `cancellation` asks the terminal to
// cancel with an "XX" request once the sale has gone out. Events may be null; they are only read.
class TFiuuTerminalService {
public:
  // The port setting as stored ("COM3", "3", "/dev/ttyUSB0"); by default `fiuu.port` of the
  // registry, read on every sale, inquiry and void.
  using TPortSetting = std::function<std::string()>;
  // The terminal key that new transaction ids end in; by default the session's terminal.
  using TTerminalKey = std::function<std::int64_t()>;

  TFiuuTerminalService();
  TFiuuTerminalService(TPortSetting portSetting, TTerminalKey terminalKey, TFiuuWaits waits = {});

  bool FiuuCardSale(Currency amount, const std::string& transactionId, const TEventPtr& cancellation,
                    const TEventPtr& completion, TFiuuTerminalResult& result, std::string& error) const;
  bool FiuuEWalletScanSale(Currency amount, const std::string& transactionId, const TEventPtr& cancellation,
                           const TEventPtr& completion, TFiuuTerminalResult& result, std::string& error) const;
  bool FiuuQRSale(Currency amount, const std::string& transactionId, const TEventPtr& cancellation,
                  const TEventPtr& completion, TFiuuTerminalResult& result, std::string& error) const;
  // The state of an earlier sale; true when the terminal reports it approved.
  bool FiuuInquiry(Currency amount, const std::string& transactionId, TFiuuTerminalResult& result,
                   std::string& error) const;
  bool FiuuVoid(const std::string& invoiceNumber, const std::string& extendedInvoiceNumber,
                TFiuuTerminalResult& result, std::string& error) const;
  // Sends a 0.10 QR sale to `portName`; true exactly when the user cancelled it at the terminal
  // through `cancellation`, which proves both directions of the line work.
  bool FiuuTestConnection(const std::string& portName, const TEventPtr& cancellation, TFiuuTerminalResult& result,
                          std::string& error) const;

  // One sale-type exchange: "66" with the id goes after a leading "00" field, else in front.
  // An empty id gets a new one.
  bool FiuuExecuteTransaction(const std::string& portName, const std::string& transactionCode, TFiuuFields fields,
                              const std::string& transactionId, const TEventPtr& cancellation,
                              const TEventPtr& completion, TFiuuTerminalResult& result, std::string& error) const;

  std::string NewTransactionId() const;

private:
  bool Sale(TFiuuFields fields, const char* failedText, const std::string& transactionId,
            const TEventPtr& cancellation, const TEventPtr& completion, TFiuuTerminalResult& result,
            std::string& error) const;

  TPortSetting FPortSetting;
  TTerminalKey FTerminalKey;
  TFiuuWaits FWaits;
};

inline constexpr const char* FiuuNoPortText = "FIUU communication endpoint is not configured.";
inline constexpr const char* FiuuCancelledText = "Payment cancelled.";
inline constexpr const char* FiuuIdMismatchText = "The terminal response transaction ID does not match the request.";
