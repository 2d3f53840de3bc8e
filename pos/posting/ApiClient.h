#pragma once

#include "AWSSign.h"
#include "SalesInvoiceDTO.h"

#include <AppSession.h>
#include <HttpClient.h>
#include <MachineSettings.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An error of the back-office API client: no host set, a network failure, a refused post or a
// reply that cannot be read.
class EApiError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TApiClientOptions {
  // The signing target and keys; the session's at the time the client is made.
  TAPICredentials Credentials = TAppSession::APICredentials;
  // Connection and response time-out of each call.
  long TimeoutMs = 90000;
  // Trusted certificates (PEM) in place of the system's store; the installation's TrustedCaFile.
  std::string CaFile = GetTrustedCaFile();
  // The signing time; the PC clock when empty.
  TAWSRequest::TClock Clock{};
  // Diagnostic lines (bodies, replies, paths of saved copies); never keys or the Authorization
  // header. Nothing is written when empty.
  std::function<void(const std::string&)> Log{};
};

// The client of the back office's JSON API over HTTPS. Each call is one signed exchange, made
// synchronously on the caller's thread (a posting thread: a call may block for the whole time-out)
// with its own signer and HTTP request, so one client may serve several threads.
//
// Every call throws EApiError before anything is signed or sent when the credentials carry no
// host, and when the HTTP layer gets no answer (no connection, time-out, TLS failure).
class TApiClient {
public:
  explicit TApiClient(TApiClientOptions options = {});

  // One signed call: GET, POST, PUT or DELETE (any letter case; others throw "CallAPI: unsupported
  // method: X" and send nothing) on https://<host><path>. `query` holds "name=value" entries, split
  // at the first "=". `path` is sent and signed exactly as given; it must begin with "/" and hold
  // nothing a server or the HTTP layer would rewrite (dot segments, "%", "?", "#", blanks, control
  // characters, non-ASCII), else EApiError. POST and PUT carry Content-Type application/json.
  THttpResponse CallAPI(const std::string& path, std::string_view method, const std::vector<std::string>& query,
                        const std::string& body) const;
  THttpResponse CallAPIWithBody(const std::string& path, std::string_view method, const std::string& body) const;

  // The text at error.message of a JSON reply, or "" when there is none.
  static std::string GetAPIErrorMessage(const THttpResponse& response);

  // GET `path` with docno=<docNo upper-cased>. Status 200: the first invoice of "data", nothing
  // for an empty "data", an empty body or null; throws EApiError when the body is anything else
  // than a JSON object. Other statuses: nothing, with GetAPIErrorMessage in `error`.
  std::optional<TGetSalesInvoice> GetSalesInvoiceByDocNo(const std::string& docNo, const std::string& path,
                                                         std::string& error) const;
  // GET `path` with docno=<prefix upper-cased>*. Status 200: the payments of "data" (may be empty).
  // Other statuses: none, with GetAPIErrorMessage in `error`.
  std::vector<TCustomerPayment> GetCustomerPaymentsByDocNo(const std::string& prefix, const std::string& path,
                                                           std::string& error) const;
  // Saves a copy (SaveSalesInvoiceJson), then POSTs the invoice to /salesinvoice. Returns the
  // back office's "dockey" as text ("" when the reply has none) for a 2xx reply, "ALREADY_EXISTS"
  // for 409 or a reply holding "duplicate value" (any letter case). Throws EApiError "API Error
  // posting Sales (POST): <status> - <body>" for any other status, and when a 2xx reply is not a
  // JSON object (the back office has then taken the invoice).
  std::string PostSalesInvoice(const TPostSalesInvoice& invoice) const;
  // POSTs each payment, in order, to /customerpayment with its code set to `customerCode`. The
  // first reply outside 2xx throws EApiError "API Error Posting Payment (POST): <status> - <body>";
  // later payments are not sent, earlier ones stay posted.
  void PostCustomerPayments(std::vector<TCustomerPaymentDoc>& payments, const std::string& customerCode) const;
  // Writes `json` as a new file in <per-user folder>/Logs/SalesInvoices named <docNo with the
  // characters file names may not hold as "_">_<yyyymmdd_hhnnss_zzz>_<random>.json and returns
  // its path. Throws EApiError when it cannot be written.
  std::string SaveSalesInvoiceJson(const std::string& docNo, const std::string& json) const;

private:
  void Log(const std::string& line) const;

  TApiClientOptions FOptions;
};
