/*
 * Routes HTTP requests to page rendering, callbacks and uploads, cached files, static files or
 * content handlers. Dispatch tries the routes in order, with content handlers last. Page and
 * Callback find the session by its cookie, hold its request lock and make it the current
 * application while its forms run, so these requests take turns within one session but not across
 * sessions. Page creates a session when none is found; Callback and CacheFile do not. Start binds
 * the port before its thread listens, and Stop joins that thread.
 */
#include "WebServer.h"

#include "WebCompression.h"
#include "WebErrorPage.h"
#include "WebMime.h"
#include "WebPage.h"
#include "WebPaths.h"
#include "WebRuntimeScript.h"
#include "WebStdControls.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

const char* const SessionCookie = "KSESSIONID";

THttpMethod MethodOf(const std::string& method) {
  // The position is cast to THttpMethod, so this order must match the enum's: "PUT" is found at 2
  // and becomes the value 2. A method not listed gives None.
  static const char* names[] = {"GET", "POST", "PUT", "HEAD", "DELETE", "OPTIONS", "PATCH"};
  for (int i = 0; i < 7; ++i)
    if (method == names[i]) return static_cast<THttpMethod>(i);
  return THttpMethod::None;
}

// Walks the header pair by pair: in "a=1; KSESSIONID=x9" the second round skips "; " and returns
// "x9". The name must match in full, and a value may itself contain "=" because the split is at
// the first one.
std::string CookieValue(const httplib::Request& req, const std::string& name) {
  const std::string header = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    while (pos < header.size() && (header[pos] == ' ' || header[pos] == ';')) ++pos;
    const std::size_t end = std::min(header.find(';', pos), header.size());
    const std::string pair = header.substr(pos, end - pos);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    pos = end;
  }
  return {};
}

// A download name safe inside a quoted header parameter: the last path segment, with quotes,
// backslashes, ";" and anything outside printable ASCII replaced.
std::string SafeFileName(std::string name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e || c == '"' || c == '\\' || c == ';')
      c = '_';
  return name.empty() ? std::string("download") : name;
}

bool SameToken(const std::string& a, const std::string& b) {
  // The sizes are compared first because CRYPTO_memcmp reads a.size() bytes from both; its time
  // does not depend on where they differ. Two empty tokens do not match, so a missing header is
  // refused.
  return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void SetJsonError(httplib::Response& res, int status, const std::string& message) {
  res.status = status;
  res.set_content(nlohmann::json{{"error", {{"message", message}}}}.dump(), "application/json");
}

}  // namespace

// Members are destroyed in reverse order, so FServer, whose handlers use FSessions and FOptions,
// goes before both.
class TWebServer::TImpl {
  TWebServerOptions FOptions;  // first: the sessions are made from it

public:
  explicit TImpl(TWebServerOptions options)
      : FOptions(std::move(options)),
        FSessions(FOptions.SessionTimeout, FOptions.Ticks, FOptions.BasePath, FOptions.OnNewSession) {
    const bool tls = !FOptions.CertificateFile.empty() && !FOptions.KeyFile.empty();
    if (tls)
      FServer = std::make_unique<httplib::SSLServer>(FOptions.CertificateFile.c_str(), FOptions.KeyFile.c_str());
    else
      FServer = std::make_unique<httplib::Server>();
    if (!FServer->is_valid()) throw std::runtime_error("The web server cannot start (certificate or key unreadable)");
    FTls = tls;
    FServer->set_payload_max_length(FOptions.MaxRequestBytes);
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    FServer->Get(".*", handler);
    FServer->Post(".*", handler);
    FServer->Put(".*", handler);
    FServer->Delete(".*", handler);
    FServer->Patch(".*", handler);
    FServer->Options(".*", handler);
  }

  int Start() {
    if (FThread.joinable()) return FPort;
    // Port 0 asks for any free port, and bind_to_any_port returns the one chosen. bind_to_port
    // only tells success, so the configured number or -1 is used.
    FPort = FOptions.Port == 0 ? FServer->bind_to_any_port(FOptions.Host)
                               : (FServer->bind_to_port(FOptions.Host, FOptions.Port) ? FOptions.Port : -1);
    if (FPort < 0) throw std::runtime_error("The web server cannot listen on " + FOptions.Host);
    // Cleared before the thread exists: left true from an earlier run, it would end the wait below
    // at once. The thread sets it when listening ends, so the wait does not hang on a server that
    // failed to run.
    FListenEnded = false;
    FThread = std::thread([this] {
      FServer->listen_after_bind();
      FListenEnded = true;
    });
    // The server stops only once it runs: a Stop that came sooner would leave its thread waiting
    // for a connection for ever.
    while (!FServer->is_running() && !FListenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return FPort;
  }

  void Stop() {
    if (!FThread.joinable()) return;
    FServer->stop();
    FThread.join();
  }

  int FPort = -1;
  TWebSessions FSessions;

private:
  std::string Under(const char* path) const { return FOptions.BasePath + path; }

  void Dispatch(const httplib::Request& req, httplib::Response& res) {
    const std::string& path = req.path;
    const std::string& base = FOptions.BasePath;
    try {
      // With base "/app" both "/app" and "/app/" show the page; with an empty base it is "/"
      // alone.
      if ((path == base + "/" || (!base.empty() && path == base)) && req.method == "GET") return Page(req, res);
      if (path == Under("/$/callback") && req.method == "POST") return Callback(req, res, false);
      if (path == Under("/$/upload") && req.method == "POST") return Callback(req, res, true);
      if (path == Under("/$/kassora.js") && req.method == "GET")
        return res.set_content(KassoraRuntimeScript(), "text/javascript");
      if (path.rfind(Under("/$/cache/"), 0) == 0 && req.method == "GET") return CacheFile(req, res);
      // With base "/app" and version "1.2", a request for "/app/1.2/js/a.js" asks StaticFile for
      // "js/a.js". An empty version switches this route off.
      const std::string versioned = base + "/" + FOptions.ProductVersion + "/";
      if (!FOptions.ProductVersion.empty() && path.rfind(versioned, 0) == 0 && req.method == "GET")
        return StaticFile(path.substr(versioned.size()), req, res);
      Content(req, res);
    } catch (const std::exception& e) {
      res.status = 500;
      res.set_content(ExceptionPage(e.what()), "text/html; charset=utf-8");
    }
  }

  TWebRequest ToWebRequest(const httplib::Request& req) const {
    TWebRequest request;
    request.Method = MethodOf(req.method);
    request.Path = req.path;
    for (const auto& [name, value] : req.headers) request.Headers.emplace(name, value);
    for (const auto& [name, value] : req.params) request.Params.emplace(name, value);
    request.Body = req.body;
    for (const auto& [field, file] : req.files)
      request.Files.push_back({field, file.filename, file.content_type, file.content});
    request.IsHttps = FTls;
    return request;
  }

  void SetSessionCookie(httplib::Response& res, const TIWApplication& app) const {
    // With base "/app" the cookie reads "KSESSIONID=id; Path=/app; HttpOnly; SameSite=Lax". It
    // names no expiry, so the browser keeps it for its own session, while the server's time-out
    // runs separately.
    std::string cookie = std::string(SessionCookie) + "=" + app.SessionId() +
                         "; Path=" + (FOptions.BasePath.empty() ? "/" : FOptions.BasePath) + "; HttpOnly; SameSite=Lax";
    if (FTls) cookie += "; Secure";
    res.set_header("Set-Cookie", cookie);
  }

  std::string RenderError(const std::exception& e, const httplib::Request& req) const {
    return FOptions.RenderException ? FOptions.RenderException(e, ToWebRequest(req)) : ExceptionPage(e.what());
  }

  void Page(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<TIWApplication> app;
    const std::string id = CookieValue(req, SessionCookie);
    try {
      if (!id.empty()) app = FSessions.Find(id);
    } catch (const EInvalidSession&) {
      // A page asked for with an old cookie simply starts a new session.
    }
    if (!app) {
      app = FSessions.Create();
      SetSessionCookie(res, *app);
    }
    // The shared_ptr is declared before the guard, so the session and its mutex outlive the lock
    // even if the session leaves the table meanwhile.
    std::lock_guard lock(app->RequestLock());
    TCurrentWebApplicationScope scope(app.get());
    app->Browser = BrowserNameFromUserAgent(req.get_header_value("User-Agent"));
    try {
      if (!app->ActiveForm() && FOptions.OnOpenMainForm) FOptions.OnOpenMainForm(*app);
      // Asked again because OnOpenMainForm may have set a form; if there is still none, the
      // request ends as a 500 page.
      TIWAppForm* form = app->ActiveForm();
      if (!form) throw std::runtime_error("The application has no page to show.");
      res.set_header("Cache-Control", "no-store");
      res.set_content(RenderPage(*form, *app), "text/html; charset=utf-8");
    } catch (const std::exception& e) {
      res.status = 500;
      res.set_content(RenderError(e, req), "text/html; charset=utf-8");
    }
    app->FreeReleasedForms();
  }

  void Callback(const httplib::Request& req, httplib::Response& res, bool upload) {
    std::shared_ptr<TIWApplication> app;
    try {
      app = FSessions.Find(CookieValue(req, SessionCookie));
    } catch (const EInvalidSession& e) {
      // The browser script replaces the page with this one, which leads back to the start.
      res.set_header("X-Kassora-Session", "expired");
      res.set_header("Cache-Control", "no-store");
      return res.set_content(RenderError(e, req), "text/html; charset=utf-8");
    }
    // Checked before the lock is taken, so a refused request neither waits for the session nor
    // reaches its forms.
    if (!SameToken(req.get_header_value("X-Kassora-Token"), app->Token()))
      return SetJsonError(res, 403, "The request carries no valid token.");
    std::lock_guard lock(app->RequestLock());
    TCurrentWebApplicationScope scope(app.get());
    try {
      TIWAppForm* form = app->ActiveForm();
      if (!form) throw ECallbackRefused("The session has no open page.");
      // A callback that sets no response must not send the previous one's again.
      form->CallbackResponse.clear();
      // The callback's parameters are read from the raw body, since req.params is a multimap
      // sorted by name and would lose the order the browser sent.
      if (upload)
        Upload(*form, req);
      else
        form->DispatchCallback(req.get_param_value("callback"), TIWParams::FromFormBody(req.body));
      // The controls the callback changed are brought up to date first, so queued script finds them.
      std::string script;
      for (const std::string& s : form->TakeChangedControls()) script += s + "\n";
      for (const std::string& s : app->TakePendingScripts()) script += s + "\n";
      // Another page became the active one: the browser loads it.
      if (app->ActiveForm() != form) script += "window.location.reload();\n";
      nlohmann::json answer{{"script", script}, {"response", form->CallbackResponse}};
      res.set_header("Cache-Control", "no-store");
      // The replace handler turns bytes that are not valid UTF-8 into U+FFFD; the default one
      // would throw and turn a finished callback into an error.
      res.set_content(answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
    } catch (const ECallbackRefused& e) {
      SetJsonError(res, 403, e.what());
    } catch (const EInvalidSession& e) {
      res.set_header("X-Kassora-Session", "expired");
      res.set_content(RenderError(e, req), "text/html; charset=utf-8");
    } catch (const std::exception& e) {
      SetJsonError(res, 500, e.what());
    }
    // The callback may have released the form that the local pointer names, so forms are freed
    // only here, after its last use and still under the lock.
    app->FreeReleasedForms();
  }

  void Upload(TIWAppForm& form, const httplib::Request& req) {
    auto* uploader = dynamic_cast<TIWFileUploader*>(form.FindControl(req.get_param_value("control")));
    // The cast gives null both for a missing control and for one of another kind. Shown and
    // Enabled are checked because a request can name an uploader the user cannot use at present.
    if (!uploader || !uploader->Shown() || !uploader->Enabled) throw ECallbackRefused("No file uploader to take the files.");
    uploader->Files.clear();
    for (const auto& [field, file] : req.files)
      uploader->Files.push_back({field, file.filename, file.content_type, file.content});
    if (uploader->OnAsyncUploadCompleted) {
      // Runs a copy, so the callable survives if the handler assigns OnAsyncUploadCompleted anew
      // while it runs.
      const TIWAsyncEvent run = uploader->OnAsyncUploadCompleted;
      run(*uploader, {});
    }
  }

  void CacheFile(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<TIWApplication> app;
    try {
      app = FSessions.Find(CookieValue(req, SessionCookie));
    } catch (const EInvalidSession&) {
      return SetJsonError(res, 404, "Not found");
    }
    std::optional<TIWAppCache::TFile> file;
    {
      std::lock_guard lock(app->RequestLock());
      file = app->Cache().Fetch(req.path.substr(Under("/$/cache/").size()));
    }
    if (!file) return SetJsonError(res, 404, "Not found");
    if (req.has_param("f"))
      res.set_header("Content-Disposition", "inline; filename=\"" + SafeFileName(req.get_param_value("f")) + "\"");
    res.set_header("Cache-Control", "no-store");
    res.set_content(file->Bytes, file->ContentType);
  }

  void StaticFile(const std::string& name, const httplib::Request& req, httplib::Response& res) {
    std::string bytes;
    bool compressed = false;
    // The order matters: the name is checked before the loader sees it, and a loader that is not
    // set or finds nothing gives the same 404.
    if (!IsPlainResourceName(name) || !FOptions.StaticFile || !FOptions.StaticFile(name, bytes, compressed))
      return SetJsonError(res, 404, "Not found");
    if (compressed) {
      res.set_header("Vary", "Accept-Encoding");
      if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos)
        res.set_header("Content-Encoding", "gzip");
      else
        bytes = GzipDecompress(bytes);
    }
    // The version in the path changes with every release, so a file never changes under its address.
    res.set_header("Cache-Control", "public, max-age=31536000, immutable");
    // Sent through a provider of known length: the server compresses plain bodies on its own, and
    // must not do so a second time to bytes that already are.
    auto body = std::make_shared<std::string>(std::move(bytes));
    // The provider runs after StaticFile has returned, so the lambda shares ownership of the
    // bytes. Each call asks for one stretch, given by offset and length.
    res.set_content_provider(body->size(), MimeTypeOfFile(name),
                             [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(body->data() + offset, length);
                             });
  }

  void Content(const httplib::Request& req, httplib::Response& res) {
    std::shared_ptr<TContentBase> handler;
    if (FOptions.FindContentHandler) {
      // The path itself, then each folder above it ("/api/users/1", "/api/users/", "/api/", "/").
      std::string key = req.path;
      while (!handler && !key.empty()) {
        handler = FOptions.FindContentHandler(key);
        // "/" is the last key. Without this stop rfind would find the same slash again and the
        // loop would not end.
        if (key.size() <= 1) break;
        // For a key ending in "/" the search starts before that slash, so "/api/users/" leads to
        // "/api/" and not to itself.
        const std::size_t slash = key.rfind('/', key.back() == '/' ? key.size() - 2 : std::string::npos);
        key = slash == std::string::npos ? std::string() : key.substr(0, slash + 1);
      }
    }
    if (!handler) return SetJsonError(res, 404, "Not found");
    const TWebRequest request = ToWebRequest(req);
    TWebReply reply;
    try {
      handler->Execute(request, reply);
    } catch (const std::exception& e) {
      // Drops what the handler had filled in before it failed, so no half-made header or body is
      // sent.
      reply = {};
      if (FOptions.ContentError) {
        FOptions.ContentError(e, reply);
      } else {
        reply.Status = 500;
        reply.ContentType = "text/plain; charset=utf-8";
        reply.Body = e.what();
      }
    }
    res.status = reply.Status;
    for (const auto& [name, value] : reply.Headers) res.set_header(name, value);
    res.set_content(reply.Body, reply.ContentType.empty() ? "text/plain" : reply.ContentType);
  }

  std::unique_ptr<httplib::Server> FServer;
  bool FTls = false;
  std::thread FThread;
  std::atomic<bool> FListenEnded = false;
};

TWebServer::TWebServer(TWebServerOptions options) : FImpl(std::make_unique<TImpl>(std::move(options))) {}
// The thread must be joined before FImpl goes: its handlers use FImpl, and destroying a joinable
// std::thread ends the program.
TWebServer::~TWebServer() { FImpl->Stop(); }
int TWebServer::Start() { return FImpl->Start(); }
void TWebServer::Stop() { FImpl->Stop(); }
int TWebServer::Port() const { return FImpl->FPort; }
TWebSessions& TWebServer::Sessions() { return FImpl->FSessions; }
