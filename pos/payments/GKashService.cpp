/*
 * Builds, signs and sends the GKash requests for terminal payment, cancellation, status query and
 * refund, and checks the answers. Each public call runs a Do method inside Guarded, so callers get
 * false and a text instead of an exception. A Do method validates its input, signs the fields with
 * SHA-512, sends them through Post and copies the answer into the response before judging it.
 * Settings are looked up for each call rather than kept, and the requests of one service object
 * share no changing state.
 */
#include "GKashService.h"

#include <DeveloperLog.h>
#include <HttpClient.h>
#include <MachineSettings.h>
#include <PosRegistry.h>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>

namespace {

using TJson = nlohmann::ordered_json;

// Goes into both the request body and the signed text, which have to agree.
constexpr const char* Myr = "MYR";
// Upper limit of 1 MiB for an answer; Post reports a larger one as an invalid answer.
constexpr std::size_t MaxAnswerBytes = 1024 * 1024;
// Used for an oversized answer as well as a malformed or mismatched one, since in each case the
// refund may already have been made.
constexpr const char* RefundInvalidAnswer =
    "Gkash returned an invalid refund response. Check the merchant portal before retrying.";

std::string Trimmed(std::string_view text) {
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Converts byte by byte through unsigned char, because std::toupper is undefined for negative
// values other than EOF.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return Upper(std::string(a)) == Upper(std::string(b));
}

// "12.50" gives "1250".
std::string AmountDigits(const std::string& amountText) {
  // The signed text carries the amount without separators while the body keeps the decimal point,
  // so both are derived from the same amount text.
  std::string digits;
  for (char c : amountText)
    if (c != ',' && c != '.') digits += c;
  return digits;
}

// {"K", "1250", "MYR"} gives "K;1250;MYR". An empty first part would get no separator after it, so
// callers make sure that the key, which comes first, is not empty.
std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) {
    if (!text.empty()) text += ';';
    text += part;
  }
  return text;
}

// A member as text: a string's content or a number's text; anything else, or none, is empty.
std::string MemberText(const TJson& answer, const char* name) {
  // Also covers a body that could not be parsed: it is no object, so every member reads as empty.
  if (!answer.is_object()) return {};
  auto member = answer.find(name);
  if (member == answer.end()) return {};
  if (member->is_string()) return member->get<std::string>();
  // dump writes the number in its short form, so a JSON number 12.50 comes back as "12.5" while a
  // string "12.50" stays as it is.
  if (member->is_number()) return member->dump();
  return {};
}

// Malformed text gives a discarded value instead of an exception, so the caller can choose its own
// error text.
TJson Parsed(const std::string& body) {
  return TJson::parse(body, nullptr, /*allow_exceptions=*/false);
}

// The format must hold exactly one %ld, for the status, and is cut at 159 characters. The tail is
// added afterwards, so a server's message is neither cut nor read as a format.
std::string Formatted(const char* format, long status, const std::string& tail = {}) {
  char text[160];
  std::snprintf(text, sizeof text, format, status);
  return text + tail;
}

std::string NewGuidText() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("Could not create a GUID.");
  // The high four bits hold the version, 4 for a random GUID: 0xA7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // The top two bits hold the variant and must be binary 10: 0xFF becomes 0xBF.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
                bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace

// Holds two lookup functions instead of values, so each read asks the registry functions again.
// Plain settings and secrets go through separate functions and must not be swapped.
TGKashSettingsReader TGKashSettingsReader::Registry() {
  return {[](std::string_view key) { return GetRegistryValue(key); },
          [](std::string_view key) { return GetRegistrySecretValue(key); }};
}

// Stores under the same key and as the same kind of secret that SignatureKey reads back through
// the registry reader.
void StoreGKashSignatureKey(std::string_view clearKey) {
  UpsertRegistrySecretValue(GKashSignatureKeyKey, clearKey);
}

// Gives plain text with two decimals and no thousands separator. A positive amount can still round
// down to "0.00", which DoRefund tests for separately.
std::string GKashAmountText(Currency amount) {
  if (amount.Raw() <= 0) throw std::invalid_argument("Gkash payment amount must be greater than zero.");
  // Raw units are 1/10000: to cents, halves to even.
  std::int64_t cents = amount.Raw() / 100;
  const std::int64_t rest = amount.Raw() % 100;
  // Raw 125050 is 1250 cents and a half, and 1250 is even, so it gives "12.50"; raw 125150 is 1251
  // and a half and gives "12.52".
  if (rest > 50 || (rest == 50 && cents % 2 != 0)) ++cents;
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return text;
}

THttpOptions GKashHttpOptions(bool refund) {
  THttpOptions options;
  options.ConnectTimeoutMs = refund ? 15000 : 10000;
  // The total includes the time to connect: 75 seconds for a refund and 40 for the other calls.
  options.TotalTimeoutMs = options.ConnectTimeoutMs + (refund ? 60000 : 30000);
  options.MaxResponseBytes = MaxAnswerBytes;
  // The signed request goes only to the configured address. A redirect comes back as its own
  // status, which the callers reject because it is not 200.
  options.FollowRedirects = false;
  return options;
}

// Gives 128 hex digits for the 64 bytes of the digest. The terminal calls use upper case, the
// query and the refund lower case.
std::string GKashSha512Hex(std::string_view text, bool upperCase) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha512(), nullptr) != 1)
    throw std::runtime_error("SHA-512 failed.");
  static constexpr char Lower[] = "0123456789abcdef";
  static constexpr char UpperDigits[] = "0123456789ABCDEF";
  const char* digits = upperCase ? UpperDigits : Lower;
  std::string hex;
  // The high half of each byte comes first, so 0xA7 becomes "a7".
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 0x0F];
  }
  return hex;
}

// The CA file is looked up once here, unlike the settings, which are read for each call.
TGKashService::TGKashService(TGKashSettingsReader settings)
    : FSettings(std::move(settings)), FCaFile(GetTrustedCaFile()) {}

std::string TGKashService::Setting(std::string_view key) const { return Trimmed(FSettings.Value(key)); }

// Trimmed so that a stray blank or line break around the stored key does not change the signature.
std::string TGKashService::SignatureKey() const { return Trimmed(FSettings.Secret(GKashSignatureKeyKey)); }

std::string TGKashService::Address(std::string_view path) const {
  std::string base = Setting(GKashBaseUrlKey);
  if (base.rfind("https://", 0) != 0 || base.size() == 8)
    throw std::runtime_error("Gkash service address is not configured.");
  while (base.back() == '/') base.pop_back();
  // The paths passed in begin with a slash, so the base must have lost its own trailing slashes by
  // now.
  return base + std::string(path);
}

// Returns the answer whatever its HTTP status, which the caller has to check. Only a request that
// brought no usable answer throws.
TGKashService::TAnswer TGKashService::Post(const std::string& url, const std::string& body, bool refund,
                                           const char* invalidAnswer) const {
  THttpRequest request{.Method = EHttpMethod::Post, .Url = url,
                       .Headers = {{"Content-Type", "application/json"}}, .Body = body,
                       .Options = GKashHttpOptions(refund)};
  request.Options.CaFile = FCaFile;
  const THttpResponse response = HttpRequest(request);
  if (!response.Ok) {
    // The log gets the address, the status and the size, but neither the body sent nor the one
    // received.
    DeveloperLog(TLogCategory::Payment, "Gkash POST " + url + " failed: " + response.Error);
    // Recognises an oversized answer by the error's wording, so this text must stay in step with
    // the HTTP client's message.
    if (response.Error.find("answer larger than") != std::string::npos) throw std::runtime_error(invalidAnswer);
    throw std::runtime_error(response.Error);
  }
  DeveloperLog(TLogCategory::Payment, "Gkash POST " + url + ": HTTP " + std::to_string(response.Status) + ", " +
                                          std::to_string(response.Body.size()) + " bytes");
  return {response.Status, response.Body};
}

// Returns true or throws, never false. True means that the terminal request was accepted, not that
// the customer has paid; that takes DoQueryPayment.
bool TGKashService::DoRemotePay(std::string_view terminalIdText, std::string_view signatureKeyText, Currency amount,
                                std::string_view referenceText, int paymentType,
                                TGKashTerminalResponse& response) const {
  const std::string terminalId = Trimmed(terminalIdText), key = Trimmed(signatureKeyText);
  const std::string reference = Trimmed(referenceText);
  if (terminalId.empty()) throw std::runtime_error("Gkash Terminal ID is not configured.");
  if (key.empty()) throw std::runtime_error("Gkash Signature Key is not configured.");
  if (reference.empty()) throw std::runtime_error("Gkash reference number is required.");
  if (paymentType < 0 || paymentType > 15) throw std::runtime_error("Gkash payment type must be between 0 and 15.");
  const std::string amountText = GKashAmountText(amount);
  const std::string url = Address("/apim/merchant/RemotePay");
  // An ordered_json object writes its members in the order in which they are assigned.
  TJson body;
  body["Amount"] = amountText;
  body["Currency"] = Myr;
  body["ReferenceNo"] = reference;
  body["TerminalId"] = terminalId;
  body["PaymentType"] = paymentType;
  // The order of the parts belongs to the signature: key, amount digits, currency, reference,
  // terminal. For 12.50 the second part is "1250". The text is hashed in its own case here, unlike
  // in the query and the refund.
  body["signature"] = GKashSha512Hex(Joined({key, AmountDigits(amountText), Myr, reference, terminalId}), true);
  const TAnswer answer = Post(url, body.dump(), false, "Gkash returned an invalid payment response.");
  // Stored before any check, so the caller still has the raw answer when a later line throws.
  response.RawResponse = answer.Body;
  const TJson parsed = Parsed(answer.Body);
  response.Message = MemberText(parsed, "message");
  response.ReferenceNo = MemberText(parsed, "referenceNo");
  if (answer.Status != 200) throw std::runtime_error(Formatted("Gkash request failed (HTTP %ld). ", answer.Status, response.Message));
  // HTTP 200 alone does not count as success; the message has to say so as well, in any case and
  // with blanks around it ignored.
  if (SameIgnoringCase(Trimmed(response.Message), "Request successful")) return true;
  throw std::runtime_error(response.Message.empty() ? "Gkash returned an invalid payment response." : response.Message);
}

// Names no payment: the terminal ID alone tells whose request to withdraw, so it is also the only
// field signed with the key.
bool TGKashService::DoRemoteCancel(std::string_view terminalIdText, std::string_view signatureKeyText,
                                   TGKashTerminalResponse& response) const {
  const std::string terminalId = Trimmed(terminalIdText), key = Trimmed(signatureKeyText);
  if (terminalId.empty()) throw std::runtime_error("Gkash Terminal ID is not configured.");
  if (key.empty()) throw std::runtime_error("Gkash Signature Key is not configured.");
  const std::string url = Address("/apim/merchant/RemoteCancel");
  TJson body;
  body["TerminalId"] = terminalId;
  body["signature"] = GKashSha512Hex(Joined({key, terminalId}), true);
  const TAnswer answer =
      Post(url, body.dump(), false, "Gkash returned an invalid cancellation response.");
  response.RawResponse = answer.Body;
  response.Message = MemberText(Parsed(answer.Body), "message");
  if (answer.Status != 200)
    throw std::runtime_error(Formatted("Gkash cancellation failed (HTTP %ld). ", answer.Status, response.Message));
  // As with a payment, only this message confirms the cancellation; any other text becomes the
  // error.
  if (SameIgnoringCase(Trimmed(response.Message), "Request successful")) return true;
  throw std::runtime_error(response.Message.empty() ? "Gkash returned an invalid cancellation response."
                                                    : response.Message);
}

// True means that a status arrived, whatever it says; the caller decides whether it stands for
// paid or pending. The account is named by merchant ID here, not by terminal ID.
bool TGKashService::DoQueryPayment(Currency amount, std::string_view referenceText,
                                   TGKashTerminalResponse& response) const {
  const std::string merchantId = Setting(GKashMerchantIdKey);
  if (merchantId.empty()) throw std::runtime_error("Gkash Merchant ID is not configured.");
  const std::string key = SignatureKey();
  if (key.empty()) throw std::runtime_error("Gkash Signature Key is not configured.");
  const std::string reference = Trimmed(referenceText);
  if (reference.empty()) throw std::runtime_error("Gkash reference number is required.");
  const std::string amountText = GKashAmountText(amount);
  const std::string url = Address("/api/payment/query");
  TJson body;
  body["version"] = "1.3.0";
  body["CID"] = merchantId;
  body["cartid"] = reference;
  body["currency"] = Myr;
  body["amount"] = amountText;
  // The whole joined text, key included, is put in upper case before hashing, and the digest is
  // written in lower case. The parts also stand in another order than for the terminal calls, with
  // the amount after the reference.
  body["signature"] =
      GKashSha512Hex(Upper(Joined({key, merchantId, reference, AmountDigits(amountText), Myr})), false);
  const TAnswer answer = Post(url, body.dump(), false, "Gkash returned an invalid status response.");
  response.RawResponse = answer.Body;
  if (answer.Status != 200) throw std::runtime_error(Formatted("Gkash status query failed (HTTP %ld).", answer.Status));
  const TJson parsed = Parsed(answer.Body);
  // Rejects text that is not JSON. Valid JSON that is no object passes here but has no status, so
  // the check below stops it.
  if (parsed.is_discarded()) throw std::runtime_error("Gkash returned an invalid status response.");
  response.Status = MemberText(parsed, "status");
  response.Description = MemberText(parsed, "description");
  response.TransactionId = MemberText(parsed, "POID");
  response.ReferenceNo = MemberText(parsed, "cartid");
  // A blank status would otherwise look like a finished query with an unknown result.
  if (Trimmed(response.Status).empty())
    throw std::runtime_error("Gkash status response did not include a payment status.");
  return true;
}

// Returns true only for an answer that matches this request and carries a confirming status.
// Anything else throws, and once the request has been sent such an error does not prove that no
// money was returned.
bool TGKashService::DoRefund(Currency amount, std::string_view cartIdText, TGKashTerminalResponse& response) const {
  const std::string merchantId = Setting(GKashMerchantIdKey);
  const std::string key = SignatureKey();
  if (merchantId.empty() || key.empty()) throw std::runtime_error("Gkash Merchant ID and Signature Key are required.");
  const std::string cartId = Trimmed(cartIdText);
  if (cartId.empty()) throw std::runtime_error("The original Gkash merchant reference is required.");
  if (amount.Raw() <= 0) throw std::runtime_error("Gkash payment amount must be greater than zero.");
  const std::string amountText = GKashAmountText(amount);
  // Half a cent, raw 50, rounds to the even 0 and gives "0.00", while raw 51 gives "0.01".
  if (amountText == "0.00") throw std::runtime_error("Gkash refund amount must be at least 0.01.");
  const std::string url = Address("/api/payment/refund");
  TJson body;
  body["version"] = "1.3.1";
  body["CID"] = merchantId;
  body["cartid"] = cartId;
  body["currency"] = Myr;
  body["amount"] = amountText;
  // Signed in the same way as a status query, with the cart ID in the place of the reference.
  body["signature"] =
      GKashSha512Hex(Upper(Joined({key, merchantId, cartId, AmountDigits(amountText), Myr})), false);
  // The refund flag selects the longer timeouts, as giving up early would leave the outcome
  // unknown.
  const TAnswer answer = Post(url, body.dump(), true, RefundInvalidAnswer);
  response.RawResponse = answer.Body;
  if (answer.Status != 200)
    throw std::runtime_error(
        Formatted("Gkash refund returned HTTP %ld. Check the merchant portal before retrying.", answer.Status));
  const TJson parsed = Parsed(answer.Body);
  // Stricter than the query's check: valid JSON such as a list or a plain number is turned down
  // here as well.
  if (!parsed.is_object()) throw std::runtime_error(RefundInvalidAnswer);
  response.Status = MemberText(parsed, "status");
  response.Description = MemberText(parsed, "description");
  response.TransactionId = MemberText(parsed, "POID");
  response.ReferenceNo = MemberText(parsed, "cartid");
  // The answer must echo exactly what was sent, or the refund cannot be matched to this request.
  const bool echoed = MemberText(parsed, "CID") == merchantId && response.ReferenceNo == cartId &&
                      MemberText(parsed, "currency") == Myr && MemberText(parsed, "amount") == amountText &&
                      !Trimmed(response.TransactionId).empty();
  if (!echoed) throw std::runtime_error(RefundInvalidAnswer);
  const std::string status = Trimmed(response.Status);
  // Full and partial refunds both count, each as the bare code or as the code with its text. The
  // whole status must match, so a longer text that merely begins with "00" is not a confirmation.
  for (const char* confirmed : {"00", "00 - Refund Successful", "02", "02 - Partial Refund Successful"})
    if (SameIgnoringCase(status, confirmed)) return true;
  throw std::runtime_error("Gkash refund was not confirmed: " + response.Status + " " + response.Description);
}

namespace {

// Runs one call: a fresh response, and any exception turned into false and its message.
template <typename TCall>
bool Guarded(TGKashTerminalResponse& response, std::string& error, TCall call) {
  // Cleared first, so that nothing from an earlier call remains when this one fails before it gets
  // an answer.
  response = {};
  error.clear();
  try {
    return call();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    // Something thrown that is not a std::exception carries no message to pass on.
    error = "Gkash request failed.";
  }
  return false;
}

}  // namespace

// Takes the terminal ID and key from the caller, so the connection test can try values without
// storing them first.
bool TGKashService::GKashRemotePay(std::string_view terminalId, std::string_view signatureKey, Currency amount,
                              std::string_view reference, int paymentType, TGKashTerminalResponse& response,
                              std::string& error) const {
  return Guarded(response, error,
                 [&] { return DoRemotePay(terminalId, signatureKey, amount, reference, paymentType, response); });
}

bool TGKashService::GKashRemotePay(Currency amount, std::string_view reference, int paymentType,
                              TGKashTerminalResponse& response, std::string& error) const {
  return Guarded(response, error, [&] {
    // The settings are read inside the guarded call, so an exception from a lookup also ends up in
    // error. The temporary strings live until DoRemotePay returns, which keeps the views on them
    // valid.
    return DoRemotePay(Setting(GKashTerminalIdKey), SignatureKey(), amount, reference, paymentType, response);
  });
}

bool TGKashService::GKashRemoteCancel(std::string_view terminalId, std::string_view signatureKey,
                                 TGKashTerminalResponse& response, std::string& error) const {
  return Guarded(response, error, [&] { return DoRemoteCancel(terminalId, signatureKey, response); });
}

// Cancels on the terminal named in the settings, so it matches a payment started with the overload
// that reads them too.
bool TGKashService::GKashRemoteCancel(TGKashTerminalResponse& response, std::string& error) const {
  return Guarded(response, error,
                 [&] { return DoRemoteCancel(Setting(GKashTerminalIdKey), SignatureKey(), response); });
}

bool TGKashService::GKashQueryPayment(Currency amount, std::string_view reference, TGKashTerminalResponse& response,
                                 std::string& error) const {
  return Guarded(response, error, [&] { return DoQueryPayment(amount, reference, response); });
}

bool TGKashService::GKashRefund(Currency amount, std::string_view cartId, TGKashTerminalResponse& response,
                           std::string& error) const {
  return Guarded(response, error, [&] { return DoRefund(amount, cartId, response); });
}

// Sends a small real payment request to the terminal, waits until the user ends the test, then
// withdraws the request. It passes only when both calls succeed. The wait blocks the calling
// thread, so the event has to be set from another one.
bool TGKashService::GKashTestConnection(std::string_view terminalId, std::string_view signatureKey,
                                   const TEventPtr& cancel, TGKashTerminalResponse& response,
                                   std::string& error) const {
  std::string reference;
  // Creating the GUID can throw, so it runs guarded like the requests and a failure ends up in
  // error.
  if (!Guarded(response, error, [&] {
        reference = "TEST-" + NewGuidText();
        return true;
      }))
    return false;
  // Raw 1000 is 0.10. Type 13 is the DuitNow QR type, which the error text below names.
  if (!GKashRemotePay(terminalId, signatureKey, Currency::FromRaw(1000), reference, 13, response, error)) return false;
  if (cancel == nullptr) {
    error = "A cancellation event is required for the Gkash connection test.";
    return false;
  }
  while (!cancel->WaitFor(100)) {
    // the user ends the test once the terminal shows the request; there is no time limit
  }
  // Uses the same terminal ID and key as the request above, so it withdraws the request on that
  // same terminal.
  if (GKashRemoteCancel(terminalId, signatureKey, response, error)) return true;
  // The cancellation has already put its own reason in error, which is kept at the end of the new
  // text.
  error = "DuitNow QR request was accepted, but cancellation failed. " + error;
  return false;
}
