/*
 * Turns each back-office operation into one signed HTTPS exchange. The fetch and post methods all
 * go through CallAPI, which checks the host, method and path, builds the URL, has a fresh signer
 * add its headers to the request and returns the reply whatever its HTTP status. The callers then
 * decide what that status and the JSON body mean. The same query entries feed both the wire text
 * and the signature, so the two cannot drift apart. Nothing is retried, and the options are not
 * changed by any call.
 */
#include "ApiClient.h"

#include <AppConfig.h>
#include <AsciiText.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

using nlohmann::json;

namespace {

// Gives nothing for an unknown name, which lets CallAPI refuse the call before a signature exists.
// "post" and "POST" give the same result.
std::optional<EHttpMethod> MethodOf(std::string_view method) {
  if (SameTextAscii(method, "GET")) return EHttpMethod::Get;
  if (SameTextAscii(method, "POST")) return EHttpMethod::Post;
  if (SameTextAscii(method, "PUT")) return EHttpMethod::Put;
  if (SameTextAscii(method, "DELETE")) return EHttpMethod::Delete;
  return std::nullopt;
}

// The HTTP layer removes "." and ".." segments and servers decode "%", so such a path would not
// reach the back office as it was signed.
void CheckPath(const std::string& path) {
  // Stays true only while every character is printable ASCII other than the four listed. Once it
  // turns false, no later character can set it back.
  bool plain = path.starts_with('/');
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    plain = plain && c > 0x20 && c < 0x7F && std::string_view("%?#\\").find(ch) == std::string_view::npos;
  }
  // The added slash lets one search also catch a dot segment at the end: "/a/.." becomes "/a/../",
  // which holds "/../". A name such as "/a/..b" passes.
  const std::string segmented = path + '/';
  if (!plain || segmented.find("/./") != std::string::npos || segmented.find("/../") != std::string::npos)
    throw EApiError("Back-office API: the path \"" + path + "\" cannot be sent as it is signed");
}

std::string StatusText(const THttpResponse& response) { return std::to_string(response.Status); }

// Upper-casing the body first makes the match independent of the letter case the back office uses
// in its message.
bool IsDuplicateReply(const THttpResponse& response) {
  return UpperAsciiText(response.Body).find("DUPLICATE VALUE") != std::string::npos;
}

// Characters a file name may not hold on any of the systems the copies may be moved to.
std::string FileNameSafe(const std::string& text) {
  // Works on a copy, so the document number itself stays as it is: "INV/001" gives "INV_001".
  // Different numbers can end up with the same text, and the stamp and random part added by
  // SaveSalesInvoiceJson keep their files apart.
  std::string out = text;
  for (char& ch : out)
    if (static_cast<unsigned char>(ch) < 0x20 || std::string_view("<>:\"/\\|?*").find(ch) != std::string_view::npos)
      ch = '_';
  return out;
}

std::string RandomName() {
  static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // The array holds 36 characters and the closing NUL, so its size is 37 and the highest index
  // picked is 35, the "9". The bounds of this distribution are inclusive, so subtracting only 1
  // would put NULs into names.
  std::uniform_int_distribution<int> pick(0, int(sizeof Letters) - 2);
  std::string name;
  for (int i = 0; i < 8; ++i) name += Letters[pick(random)];
  return name;
}

// Local time down to the millisecond with each part zero-padded, such as 20240506_131500_007, so
// that copies of one document sort by time when sorted by name.
std::string LocalStamp() {
  const TDateTime now = LocalNow();
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss time{std::chrono::floor<std::chrono::milliseconds>(now - day)};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u_%02d%02d%02d_%03d", int(date.year()), unsigned(date.month()),
                unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                int(time.seconds().count()), int(time.subseconds().count()));
  return text;
}

}  // namespace

TApiClient::TApiClient(TApiClientOptions options) : FOptions(std::move(options)) {}

void TApiClient::Log(const std::string& line) const {
  if (FOptions.Log) FOptions.Log(line);
}

THttpResponse TApiClient::CallAPI(const std::string& path, std::string_view method,
                                  const std::vector<std::string>& query, const std::string& body) const {
  const TAPICredentials& credentials = FOptions.Credentials;
  if (credentials.Host.empty())
    throw EApiError("The back-office API host is not set (machine setting BackOfficeApiHost); nothing was sent");
  const std::optional<EHttpMethod> httpMethod = MethodOf(method);
  if (!httpMethod) throw EApiError("CallAPI: unsupported method: " + std::string(method));
  CheckPath(path);

  TRequestUrl url{path};
  for (const std::string& entry : query) {
    // Only the first "=" separates, so "docno=A=1" gives the value "A=1". Without any "=", substr
    // takes the whole entry as the name and the value is empty.
    const std::size_t equals = entry.find('=');
    url.Query.emplace_back(entry.substr(0, equals), equals == std::string::npos ? "" : entry.substr(equals + 1));
  }
  const std::string queryText = url.QueryText();

  THttpRequest request{.Method = *httpMethod, .Url = "https://" + credentials.Host + path + (queryText.empty() ? "" : "?" + queryText)};
  request.Options.ConnectTimeoutMs = FOptions.TimeoutMs;
  request.Options.TotalTimeoutMs = FOptions.TimeoutMs;
  request.Options.CaFile = FOptions.CaFile;
  // A body passed with GET or DELETE is neither sent nor signed. The signer must be given exactly
  // what goes into the request, or the payload hash would not match.
  const bool sendsBody = *httpMethod == EHttpMethod::Post || *httpMethod == EHttpMethod::Put;
  if (sendsBody) {
    request.Headers.emplace_back("Content-Type", "application/json");
    request.Body = body;
  }
  // The content type is never signed: the back office checks host and date only.
  const std::string signedMethod = UpperAsciiText(method);
  // The signer lives only for this statement. It must run after the URL and body are final,
  // because its headers cover the method, path, query and body as they are now.
  TAWSRequest::CreateAWSRequest(credentials, FOptions.Clock)
      ->AttachAuthHeaderForVendraAccount(signedMethod, request, url, sendsBody ? body : std::string_view(), "");

  THttpResponse response = HttpRequest(request);
  // Only a failed exchange throws here. An answer such as 404 or 409 is returned, and each caller
  // has to check Status itself.
  if (!response.Ok) throw EApiError("Back-office API " + signedMethod + " " + path + ": " + response.Error);
  return response;
}

THttpResponse TApiClient::CallAPIWithBody(const std::string& path, std::string_view method, const std::string& body) const {
  return CallAPI(path, method, {}, body);
}

std::string TApiClient::GetAPIErrorMessage(const THttpResponse& response) {
  // With exceptions turned off, text that is not JSON gives a discarded value, which is not an
  // object. An HTML error page therefore yields the empty text instead of an exception.
  const json reply = json::parse(response.Body, nullptr, false);
  if (!reply.is_object()) return {};
  const auto error = reply.find("error");
  if (error == reply.end() || !error->is_object()) return {};
  const auto message = error->find("message");
  return message != error->end() && message->is_string() ? message->get<std::string>() : std::string();
}

std::optional<TGetSalesInvoice> TApiClient::GetSalesInvoiceByDocNo(const std::string& docNo, const std::string& path,
                                                                   std::string& error) const {
  error.clear();
  const THttpResponse response = CallAPI(path, "GET", {"docno=" + UpperAsciiText(docNo)}, "");
  // The text in "error" can be empty here too, when the reply has no error.message, so an empty
  // "error" does not prove that the status was 200.
  if (response.Status != 200) {
    error = GetAPIErrorMessage(response);
    return std::nullopt;
  }
  if (response.Body.empty()) return std::nullopt;
  const json reply = json::parse(response.Body, nullptr, false);
  // Malformed JSON is not null but a discarded value, so it passes this test and throws at the
  // next one. Only a literal null counts as no invoice.
  if (reply.is_null()) return std::nullopt;
  if (!reply.is_object()) throw EApiError("Back-office API: the sales invoice reply is not a JSON object");
  try {
    TRootObject root = SalesInvoicesFromJson(reply);
    if (root.data.empty()) return std::nullopt;
    return std::move(root.data.front());
  } catch (const std::runtime_error& e) {
    throw EApiError(std::string("Back-office API: ") + e.what());
  }
}

std::vector<TCustomerPayment> TApiClient::GetCustomerPaymentsByDocNo(const std::string& prefix, const std::string& path,
                                                                     std::string& error) const {
  error.clear();
  // The "*" is added after upper-casing, so "ab" asks for "AB*". It travels as "*" but is signed
  // as %2A, the form URIEncode gives it.
  const THttpResponse response = CallAPI(path, "GET", {"docno=" + UpperAsciiText(prefix) + "*"}, "");
  if (response.Status != 200) {
    error = GetAPIErrorMessage(response);
    return {};
  }
  if (response.Body.empty()) return {};
  const json reply = json::parse(response.Body, nullptr, false);
  if (reply.is_null()) return {};
  if (!reply.is_object()) throw EApiError("Back-office API: the customer payment reply is not a JSON object");
  try {
    return PaymentsFromJson(reply).data;
  } catch (const std::runtime_error& e) {
    throw EApiError(std::string("Back-office API: ") + e.what());
  }
}

std::string TApiClient::PostSalesInvoice(const TPostSalesInvoice& invoice) const {
  const std::string body = InvoiceToJson(invoice);
  // The copy comes before the post, so an invoice that cannot be saved is never sent. The very
  // text that was saved is posted.
  SaveSalesInvoiceJson(invoice.docno, body);
  Log("Body " + body);
  const std::string path = "/salesinvoice";
  const THttpResponse response = CallAPIWithBody(path, "POST", body);
  Log("POST SALES " + path + " " + response.Body);
  if (response.Status >= 200 && response.Status < 300) {
    const json reply = json::parse(response.Body, nullptr, false);
    if (!reply.is_object())
      throw EApiError("Back-office API: the reply to a posted sales invoice is not a JSON object: " + response.Body);
    const auto key = reply.find("dockey");
    if (key == reply.end() || key->is_null()) return {};
    // A text key is taken without quotes, while a number goes through dump, so both "123" and 123
    // return 123.
    return key->is_string() ? key->get<std::string>() : key->dump();
  }
  // Reached only outside 2xx, so an accepted invoice whose reply happens to hold the duplicate
  // wording still returns its key.
  if (response.Status == 409 || IsDuplicateReply(response)) return "ALREADY_EXISTS";
  throw EApiError("API Error posting Sales (POST): " + StatusText(response) + " - " + response.Body);
}

void TApiClient::PostCustomerPayments(std::vector<TCustomerPaymentDoc>& payments, const std::string& customerCode) const {
  const std::string path = "/customerpayment";
  for (TCustomerPaymentDoc& payment : payments) {
    // Changes the caller's own object, and it stays changed when the post fails. Payments after a
    // failed one keep their former code.
    payment.code = customerCode;
    const std::string body = PaymentToJson(payment);
    const THttpResponse response = CallAPIWithBody(path, "POST", body);
    Log("Body: " + body);
    Log("POST " + path + " " + response.Body);
    if (response.Status < 200 || response.Status >= 300)
      throw EApiError("API Error Posting Payment (POST): " + StatusText(response) + " - " + response.Body);
  }
}

std::string TApiClient::SaveSalesInvoiceJson(const std::string& docNo, const std::string& json) const {
  const std::filesystem::path folder = std::filesystem::path(GetAppDataFolder()) / "Logs" / "SalesInvoices";
  std::error_code ec;
  // A failure here is not reported on its own, because the open below then fails and raises the
  // error with the file's path.
  std::filesystem::create_directories(folder, ec);
  const std::string file = (folder / (FileNameSafe(docNo) + "_" + LocalStamp() + "_" + RandomName() + ".json")).string();
  // O_EXCL: a copy never replaces another one.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0;
  // One write may take only part of the text, so the loop goes on from "done" until all bytes are
  // out. Empty text skips the loop and leaves an empty file.
  for (std::size_t done = 0; written && done < json.size();) {
    const ssize_t n = ::write(fd, json.data() + done, json.size() - done);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) done += std::size_t(n);
  }
  const int saved = errno;
  if (fd >= 0 && ::close(fd) != 0) written = false;
  if (!written) {
    // Removes the incomplete file, so that a copy cut short is not taken for a whole one. Without
    // a descriptor this call created no file, and there is nothing to remove.
    if (fd >= 0) ::unlink(file.c_str());
    throw EApiError("Cannot save the sales invoice copy " + file + ": " + std::strerror(saved));
  }
  Log("Sales JSON saved: " + file);
  return file;
}
