#pragma once

#include "WebApplication.h"
#include "WebContent.h"
#include "WebSessions.h"

#include <TickSource.h>

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// Loads a static file by its name below the versioned web root ("js/jquery.min.js"); false when
// there is none. `compressed` tells whether the bytes are gzip.
using TStaticFileProc = std::function<bool(const std::string& name, std::string& bytes, bool& compressed)>;

struct TWebServerOptions {
  std::string Host = "127.0.0.1";
  int Port = 0;  // 0: any free port
  // Where the application lies, without a trailing "/" (empty: the site root).
  std::string BasePath;
  // First path segment of the static files: "<base>/<version>/<name>".
  std::string ProductVersion;
  std::chrono::milliseconds SessionTimeout = std::chrono::minutes(20);
  TTickSource Ticks = SteadyTicks;
  std::size_t MaxRequestBytes = 32 * 1024 * 1024;
  // Both set: the server speaks TLS with this certificate chain and key (PEM files).
  std::string CertificateFile;
  std::string KeyFile;

  TStaticFileProc StaticFile;
  // The content handler of a path, or null.
  std::function<std::shared_ptr<TContentBase>(const std::string& path)> FindContentHandler;
  // Turns a content handler's exception into its reply (status, body, headers); without it every
  // failure is a 500 with the message as text.
  std::function<void(const std::exception& error, TWebReply& reply)> ContentError;
  // Runs for every new session, before its first request.
  std::function<void(TIWApplication&)> OnNewSession;
  // Runs when a page is asked for and the session has no active page: it opens the main page.
  std::function<void(TIWApplication&)> OnOpenMainForm;
  // The page answering a failed page request or a callback of an expired session.
  std::function<std::string(const std::exception& error, const TWebRequest& request)> RenderException;
};

// The HTTP server of the web application:
//   <base>/                   the session's active page (a new session when the cookie names none)
//   <base>/$/callback?callback=<name>   a callback or control event of the active page (POST)
//   <base>/$/upload?control=<name>      files for a file uploader of the active page (POST)
//   <base>/$/cache/<id>[?f=<name>]      a file of the session's application cache
//   <base>/$/kassora.js       the browser script of the web layer
//   <base>/<version>/<name>   static files, gzip-encoded when the client accepts it
//   any other path            the content handler registered for it, or for a folder above it
// Sessions travel in the cookie "KSESSIONID" (HttpOnly, SameSite=Lax, Secure over TLS); callbacks
// and uploads must carry the session's token in the header "X-Kassora-Token", or nothing runs.
class TWebServer {
public:
  explicit TWebServer(TWebServerOptions options);
  ~TWebServer();
  TWebServer(const TWebServer&) = delete;
  TWebServer& operator=(const TWebServer&) = delete;

  // Binds and starts serving on a thread of its own; returns the port. Throws std::runtime_error
  // when the address cannot be bound.
  int Start();
  // Stops serving and waits for the thread; safe to call twice.
  void Stop();
  int Port() const;
  TWebSessions& Sessions();

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};
