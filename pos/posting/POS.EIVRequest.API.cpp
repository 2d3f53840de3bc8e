/*
 * Sends calls to the e-invoice portal with the stored token and turns the answers into typed
 * responses or exceptions. GetRequest, DeleteRequest and NewRequest go through Call, which builds
 * and sends the HTTP request, and then through Checked, which attaches the handler that judges the
 * status. ConfigureEnv has to find production before a call can go there, since any other
 * FEnvState selects the sandbox root. The default client and the default error handler are shared
 * by the whole process.
 */
#include "POS.EIVRequest.API.h"

#include "MimeBase64.h"

#include <DeveloperLog.h>
#include <GeneralHelpers.h>
#include <MachineSettings.h>
#include <MyInvois.Token.h>
#include <PosRegistry.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

using namespace MyInvois;

namespace {

// Returns the slot itself, so Default can fill it on first use and SetDefault can replace what it
// holds.
std::unique_ptr<TEIVRequestPOSAPI>& DefaultClient() {
  static std::unique_ptr<TEIVRequestPOSAPI> client;
  return client;
}

EEIVRequestPOSAPI::THandler& Handler() {
  static EEIVRequestPOSAPI::THandler handler;
  return handler;
}

// A value that is missing, not a number, out of range, zero or negative gives the fallback. Only
// the leading number is read, so "5000 ms" counts as 5000.
long MachineLimit(std::string_view key, long fallback) {
  const std::optional<std::string> text = ReadMachineValue(key);
  if (!text) return fallback;
  try {
    const long value = std::stol(*text);
    return value > 0 ? value : fallback;
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string MachineText(std::string_view key) { return TrimText(ReadMachineValue(key).value_or("")); }

// An id goes into the path as one segment, every byte outside the unreserved set escaped.
std::string PathSegment(const std::string& text) {
  // An id "A/1" becomes "A%2F1", so a slash in it cannot start another path segment. Going through
  // unsigned char keeps both hex indexes within 0 to 15 for bytes above 127.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

const char* MethodName(EHttpMethod method) {
  switch (method) {
    case EHttpMethod::Get: return "GET";
    case EHttpMethod::Post: return "POST";
    case EHttpMethod::Delete: return "DELETE";
    default: return "?";
  }
}

}  // namespace

void EEIVRequestPOSAPI::SetDefaultHandler(THandler handler) { Handler() = std::move(handler); }
const EEIVRequestPOSAPI::THandler& EEIVRequestPOSAPI::DefaultHandler() { return Handler(); }

TEIVPortalSettings TEIVPortalSettings::FromMachineSettings() {
  TEIVPortalSettings settings;
  settings.SandboxApiRoot = MachineText(MachineKeys::EIVSandboxApiRoot);
  settings.ProductionApiRoot = MachineText(MachineKeys::EIVProductionApiRoot);
  settings.SandboxPortal = MachineText(MachineKeys::EIVSandboxPortal);
  settings.ProductionPortal = MachineText(MachineKeys::EIVProductionPortal);
  // The field's own initial value is passed as the fallback, so the defaults are kept in the
  // struct alone.
  settings.ConnectTimeoutMs = MachineLimit(MachineKeys::EIVConnectTimeoutMs, settings.ConnectTimeoutMs);
  settings.TotalTimeoutMs = MachineLimit(MachineKeys::EIVTotalTimeoutMs, settings.TotalTimeoutMs);
  settings.CaFile = GetTrustedCaFile();
  return settings;
}

// With raise off, a failed status is only reported as false, and neither the body nor the default
// handler is touched.
bool TEIVRequestPOSAPI_RESTResponseHandler::Judge(const TRESTResponseData& response, bool raise) {
  const bool success = response.StatusCode >= 200 && response.StatusCode < 300;
  if (success || !raise) return success;
  std::string message, raw;
  try {
    const TEIVRequest_Error error = TEIVRequest_Error::FromJSON(response.RawBytes);
    message = error.Message;
    raw = error.ToJSONString();
  } catch (const std::exception&) {
    // Not the portal's error object (an HTML page of a proxy, say): the status tells the story.
  }
  // Also covers an error object with an empty message; a 502 then reads "502 - Bad Gateway".
  if (message.empty()) message = std::to_string(response.StatusCode) + " - " + response.StatusText;
  const EEIVRequestPOSAPI error(message, raw, response.StatusCode);
  const auto& handler = EEIVRequestPOSAPI::DefaultHandler();
  // The 404 test comes first, so the handler is not even asked about one. For other statuses the
  // error is dropped only if a handler is set and returns true.
  if (response.StatusCode == 404 || !handler || !handler(error)) throw error;
  return false;
}

TEIVRequestPOSAPI& TEIVRequestPOSAPI::Default() {
  auto& client = DefaultClient();
  if (!client) client = std::make_unique<TEIVRequestPOSAPI>(TEIVPortalSettings::FromMachineSettings());
  return *client;
}

// The previous client is destroyed here, so a reference obtained earlier from Default must not be
// used afterwards.
void TEIVRequestPOSAPI::SetDefault(std::unique_ptr<TEIVRequestPOSAPI> client) { DefaultClient() = std::move(client); }

TEIVRequestPOSAPI::TEIVRequestPOSAPI(TEIVPortalSettings settings, TTokenReader readToken)
    : FSettings(std::move(settings)), FReadToken(std::move(readToken)) {}

std::optional<std::string> TEIVRequestPOSAPI::ReadStoredToken() { return FindRegistryData("accessToken"); }

// A missing row raises, but a blank token comes back as empty text, which ConfigureEnv takes as no
// environment.
std::string TEIVRequestPOSAPI::GetAccessToken() const {
  const std::optional<std::string> token = FReadToken();
  if (!token) throw std::runtime_error("EIVRequestPOSAPI: accessToken not found in POS_REGISTRY");
  return TrimText(*token);
}

TEIVEnvState TEIVRequestPOSAPI::ConfigureEnv() {
  // Reset first, so that a token that has vanished or become unreadable does not leave the earlier
  // environment in force.
  FEnvState = esNone;
  try {
    const std::string token = GetAccessToken();
    if (token.empty()) return FEnvState;
    const TMyInvoisToken parsed = TMyInvoisToken::FromText(NormalizeTokenAudience(token));
    if (!parsed.Subject.empty()) FEnvState = parsed.IsSandbox() ? esSandbox : esProduction;
  } catch (const std::exception&) {
    // No row, or a token that is no token of ours: no environment.
  }
  return FEnvState;
}

std::string TEIVRequestPOSAPI::RequestPortal() const {
  return FEnvState == esProduction ? FSettings.ProductionPortal : FSettings.SandboxPortal;
}

std::string TEIVRequestPOSAPI::NormalizeTokenAudience(const std::string& token) {
  std::vector<std::string> parts;
  // Splits at every dot and keeps empty parts, so "a..c" gives three parts and joins back to the
  // same text.
  for (std::size_t from = 0;;) {
    const std::size_t dot = token.find('.', from);
    parts.push_back(token.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts.size() < 2) return token;
  nlohmann::ordered_json payload;
  try {
    payload = nlohmann::ordered_json::parse(Base64UrlDecode(parts[1]));
  } catch (const std::exception&) {
    return token;
  }
  if (!payload.is_object()) throw std::invalid_argument("The access token's payload is not a JSON object.");
  // The payload {"aud":"x","sub":"y"} becomes {"sub":"y","aud":["x"]}: the ordered object puts the
  // re-added key last. An "aud" that is already an array is left as it is.
  if (auto aud = payload.find("aud"); aud != payload.end() && aud->is_string()) {
    const std::string audience = aud->get<std::string>();
    payload.erase("aud");
    payload["aud"] = nlohmann::ordered_json::array({audience});
  }
  parts[1] = Base64UrlEncode(payload.dump());
  std::string joined = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) joined += "." + parts[i];
  return joined;
}

// Checks the address before the token is read or anything is sent. The id is used for GET and
// DELETE, the body for POST.
TRESTResponseData TEIVRequestPOSAPI::Call(EHttpMethod method, const std::string& id, std::string body) {
  const std::string root = FEnvState == esProduction ? FSettings.ProductionApiRoot : FSettings.SandboxApiRoot;
  if (root.empty())
    throw std::runtime_error("The e-invoice portal's API address is not set (machine setting " +
                             std::string(FEnvState == esProduction ? MachineKeys::EIVProductionApiRoot
                                                                              : MachineKeys::EIVSandboxApiRoot) +
                             "); nothing was sent.");
  // The bearer token goes nowhere it could be read on the way.
  if (!root.starts_with("https://"))
    throw std::runtime_error("The e-invoice portal's API address \"" + root + "\" is not an https address; nothing was sent.");
  THttpRequest request;
  request.Method = method;
  // A POST addresses the collection, and its request id travels in the JSON body.
  request.Url = root + "/request/invoice" + (method == EHttpMethod::Post ? "" : "/" + PathSegment(id));
  // The token is read again for each call, while the environment stays as the last ConfigureEnv
  // left it.
  request.Headers = {{"app-id", "kassora"}, {"Authorization", "Bearer " + GetAccessToken()}, {"Accept", "application/json"}};
  if (method == EHttpMethod::Post) {
    request.Headers.emplace_back("Content-Type", "application/json");
    request.Body = std::move(body);
  }
  request.Options.ConnectTimeoutMs = FSettings.ConnectTimeoutMs;
  request.Options.TotalTimeoutMs = FSettings.TotalTimeoutMs;
  request.Options.CaFile = FSettings.CaFile;
  const THttpResponse response = HttpRequest(request);
  DeveloperLog(TLogCategory::EInvoice,
               std::string("[EIVRequest] ") + MethodName(method) + " " + request.Url + ": " +
                   (response.Ok ? std::to_string(response.Status) + " " + response.StatusText : response.Error));
  // No HTTP answer arrived, so this is a plain runtime_error and not an EEIVRequestPOSAPI; code
  // that catches only portal refusals lets it through.
  if (!response.Ok)
    throw std::runtime_error("E-invoice portal " + std::string(MethodName(method)) + " " + request.Url + ": " + response.Error);
  return TRESTResponseData::From(response, request.Url);
}

namespace {

// Every public call passes here, so all of them share the same rule for success and for raising
// errors.
template <class T>
TRESTResponse<T> Checked(TRESTResponseData data) {
  TRESTResponse<T> response;
  response.SetResponse(std::move(data), std::make_shared<TEIVRequestPOSAPI_RESTResponseHandler>());
  return response.Check();
}

}  // namespace

TRESTResponse<TEIVRequest_GetRequest> TEIVRequestPOSAPI::GetRequest(const std::string& id) {
  return Checked<TEIVRequest_GetRequest>(Call(EHttpMethod::Get, id, {}));
}

TRESTResponse<TEmptyPayload> TEIVRequestPOSAPI::DeleteRequest(const std::string& id) {
  return Checked<TEmptyPayload>(Call(EHttpMethod::Delete, id, {}));
}

TRESTResponse<TEIVRequest_NewRequest> TEIVRequestPOSAPI::NewRequest(const std::string& requestId, const TEIVRect& rect,
                                                                     const std::string& pdf, const std::string& document) {
  // The portal gets a position and a size instead of two corners: Left 10 and Right 40 go out as
  // 10 and a width of 30.
  const TEIVRequestRequest_JSON body{requestId,  rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top,
                                     MimeBase64(pdf), MimeBase64(document)};
  return Checked<TEIVRequest_NewRequest>(Call(EHttpMethod::Post, "", body.ToJSONObject().dump()));
}
