#pragma once

// The client of the e-invoice request portal: one resource, "/request/invoice", where a request
// is created (POST), read and deleted (GET, DELETE) by its id. Every call carries the application
// id and the terminal's access token as a bearer token; the token also tells which environment
// (sandbox or production) the terminal belongs to, and so which API root the calls go to.
// Used on the UI thread only.

#include "RESTResponse.h"

#include <EIVRequest.Records.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

enum TEIVEnvState { esNone = 0, esSandbox = 1, esProduction = 2 };

// A rectangle in whole millimetres from the paper's top-left corner.
struct TEIVRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  friend bool operator==(const TEIVRect&, const TEIVRect&) = default;
};

// The installation's portal addresses and call limits.
struct TEIVPortalSettings {
  std::string SandboxApiRoot, ProductionApiRoot;
  std::string SandboxPortal, ProductionPortal;
  long ConnectTimeoutMs = 3000;
  long TotalTimeoutMs = 10000;
  std::string CaFile{};  // trusted certificates in place of the system's store (tests)

  // From the machine settings (MachineSettings.h).
  static TEIVPortalSettings FromMachineSettings();
};

// The portal refused a call: its message (or "<status> - <reason>"), its error object as JSON
// (or empty) and the HTTP status.
class EEIVRequestPOSAPI : public std::runtime_error {
public:
  EEIVRequestPOSAPI(const std::string& message, std::string rawMessage, int statusCode)
      : std::runtime_error(message), RawMessage(std::move(rawMessage)), StatusCode(statusCode) {}

  // When set, a failure it returns true for is not raised (a 404 always is).
  using THandler = std::function<bool(const EEIVRequestPOSAPI&)>;
  static void SetDefaultHandler(THandler handler);
  static const THandler& DefaultHandler();

  std::string RawMessage;
  int StatusCode;
};

// Judges the portal's answers: any 2xx status is a success.
class TEIVRequestPOSAPI_RESTResponseHandler : public IRESTResponseHandler {
public:
  bool Judge(const TRESTResponseData& response, bool raise) override;
};

class TEIVRequestPOSAPI {
public:
  // The access token as stored; nothing when there is no row for it.
  using TTokenReader = std::function<std::optional<std::string>()>;

  // The process's client, made on first use from the machine settings and the local registry.
  static TEIVRequestPOSAPI& Default();
  // Replaces the process's client (start-up and tests); nothing goes back to the first-use one.
  static void SetDefault(std::unique_ptr<TEIVRequestPOSAPI> client);

  explicit TEIVRequestPOSAPI(TEIVPortalSettings settings, TTokenReader readToken = ReadStoredToken);

  // Re-reads the token: the environment it names, or esNone when there is no usable token.
  TEIVEnvState ConfigureEnv();
  TEIVEnvState EnvState() const { return FEnvState; }
  // The request-portal address of the current environment (sandbox until production is known).
  std::string RequestPortal() const;

  TRESTResponse<MyInvois::TEIVRequest_GetRequest> GetRequest(const std::string& id);
  TRESTResponse<MyInvois::TEmptyPayload> DeleteRequest(const std::string& id);
  // The PDF as bytes, the document as text; both go out as MIME Base64.
  TRESTResponse<MyInvois::TEIVRequest_NewRequest> NewRequest(const std::string& requestId, const TEIVRect& rect,
                                                              const std::string& pdf, const std::string& document);
  TRESTResponse<MyInvois::TEIVRequest_NewRequest> NewRequest(const TEIVRect& rect, const std::string& pdf,
                                                              const std::string& document) {
    return NewRequest("", rect, pdf, document);
  }

  // A token whose payload holds "aud" as a single text, rewritten with it as a one-element array
  // (for local reading only: the signature no longer fits). Without a payload, or with one that
  // is no JSON at all, the token comes back unchanged; a payload that is JSON but no object raises.
  static std::string NormalizeTokenAudience(const std::string& token);

  // POS_REGISTRY's "accessToken", unprotected.
  static std::optional<std::string> ReadStoredToken();

private:
  std::string GetAccessToken() const;
  TRESTResponseData Call(EHttpMethod method, const std::string& id, std::string body);

  TEIVPortalSettings FSettings;
  TTokenReader FReadToken;
  TEIVEnvState FEnvState = esNone;
};
