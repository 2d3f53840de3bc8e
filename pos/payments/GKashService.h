#pragma once

#include <Currency.h>
#include <HttpClient.h>
#include <SyncEvent.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>

// Client of the GKash remote-payment service: signed JSON POSTs that show a payment request on the
// merchant's GKash terminal, withdraw it, query a payment's outcome and refund one. Every call
// blocks until the service has answered or the request has failed, shares no state with other
// calls, and catches its own exceptions: it returns false with a readable error text. The
// signature key is only ever an input of the signatures: it is never logged, shown or sent.

// What a call returns besides its Boolean; cleared at the start of every call.
struct TGKashTerminalResponse {
  std::string Message;
  std::string ReferenceNo;
  std::string Status;
  std::string Description;
  std::string TransactionId;
  std::string RawResponse;
};

// Where the service reads its settings; the default reads POS_REGISTRY (safe from any thread).
struct TGKashSettingsReader {
  std::function<std::string(std::string_view key)> Value;
  std::function<std::string(std::string_view key)> Secret;

  static TGKashSettingsReader Registry();
};

// The settings keys. The base address is an https address with no built-in default.
inline constexpr std::string_view GKashBaseUrlKey = "gkash.baseUrl";
inline constexpr std::string_view GKashTerminalIdKey = "gkash.terminalId";
inline constexpr std::string_view GKashMerchantIdKey = "gkash.merchantId";
inline constexpr std::string_view GKashSignatureKeyKey = "gkash.signatureKey";

// Stores the signature key protected (for the settings page).
void StoreGKashSignatureKey(std::string_view clearKey);

// The amount as sent: two decimals, "." and no grouping, more decimals rounded half to even.
// Throws std::invalid_argument "Gkash payment amount must be greater than zero." for amounts of
// zero or less.
std::string GKashAmountText(Currency amount);
// The HTTP options of a call: 10 s to connect and 30 s for the answer, a refund 15 s and 60 s;
// never a redirect, and an answer over 1 MiB refused.
THttpOptions GKashHttpOptions(bool refund);
// SHA-512 of the text as 128 hexadecimal digits.
std::string GKashSha512Hex(std::string_view text, bool upperCase);

class TGKashService {
public:
  explicit TGKashService(TGKashSettingsReader settings = TGKashSettingsReader::Registry());

  // Trusted certificates (PEM) in place of the system's store; at first the installation's
  // TrustedCaFile.
  void SetCaFile(std::string caFile) { FCaFile = std::move(caFile); }
  const TGKashSettingsReader& Settings() const { return FSettings; }

  bool GKashRemotePay(std::string_view terminalId, std::string_view signatureKey, Currency amount,
                 std::string_view reference, int paymentType, TGKashTerminalResponse& response,
                 std::string& error) const;
  // Reads the terminal id and the key from the settings.
  bool GKashRemotePay(Currency amount, std::string_view reference, int paymentType, TGKashTerminalResponse& response,
                 std::string& error) const;
  bool GKashRemoteCancel(std::string_view terminalId, std::string_view signatureKey, TGKashTerminalResponse& response,
                    std::string& error) const;
  bool GKashRemoteCancel(TGKashTerminalResponse& response, std::string& error) const;
  bool GKashQueryPayment(Currency amount, std::string_view reference, TGKashTerminalResponse& response,
                    std::string& error) const;
  // cartId: the merchant reference of the original payment.
  bool GKashRefund(Currency amount, std::string_view cartId, TGKashTerminalResponse& response, std::string& error) const;
  // A DuitNow QR request of 0.10 on the terminal, withdrawn once `cancel` is signalled (the user ends
  // the test when the terminal shows it); no time limit.
  bool GKashTestConnection(std::string_view terminalId, std::string_view signatureKey, const TEventPtr& cancel,
                      TGKashTerminalResponse& response, std::string& error) const;

private:
  struct TAnswer {
    long Status = 0;
    std::string Body;
  };
  std::string Setting(std::string_view key) const;
  std::string SignatureKey() const;
  std::string Address(std::string_view path) const;
  TAnswer Post(const std::string& url, const std::string& body, bool refund, const char* invalidAnswer) const;
  bool DoRemotePay(std::string_view terminalId, std::string_view signatureKey, Currency amount,
                   std::string_view reference, int paymentType, TGKashTerminalResponse& response) const;
  bool DoRemoteCancel(std::string_view terminalId, std::string_view signatureKey,
                      TGKashTerminalResponse& response) const;
  bool DoQueryPayment(Currency amount, std::string_view reference, TGKashTerminalResponse& response) const;
  bool DoRefund(Currency amount, std::string_view cartId, TGKashTerminalResponse& response) const;

  TGKashSettingsReader FSettings;
  std::string FCaFile;
};
