#pragma once

#include "WebForm.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

// How long a file of the application cache is kept.
enum class TCacheType {
  OneTime,  // until it has been fetched once (or its owner is released)
  Session,  // as long as the session
};

// Files made for one session to download (a generated PDF, an export), each under an address
// only that session can fetch.
class TIWAppCache {
public:
  struct TFile {
    std::string ContentType;
    std::string Bytes;
    const TWebComponent* Owner = nullptr;
    TCacheType Kind = TCacheType::OneTime;
  };

  explicit TIWAppCache(std::string basePath) : FBasePath(std::move(basePath)) {}

  // A new empty file; `url` receives the address the browser fetches it under. The bytes are
  // filled by the caller through the returned reference, valid until the file goes.
  std::string& NewCacheStream(const std::string& contentType, const TWebComponent* owner, TCacheType kind,
                              std::string& url);
  // The file of the id (the last segment of its address); a one-time file is taken out.
  std::optional<TFile> Fetch(const std::string& id);
  // Drops the files the component owns.
  void ReleaseOwner(const TWebComponent* owner);

private:
  std::string FBasePath;
  std::map<std::string, TFile> FFiles;
};

// One web session: its pages, the script to send with the current answer, its download cache and
// the browser it talks to. Requests of one session are served one at a time (RequestLock); the
// objects it holds are used only by the thread holding that lock.
class TIWApplication : public IWebFormHost {
public:
  TIWApplication(std::string sessionId, std::string token, std::string basePath);
  ~TIWApplication() override;

  const std::string& SessionId() const { return FSessionId; }
  // The anti-forgery token every callback of the session must carry.
  const std::string& Token() const { return FToken; }
  const std::string& BasePath() const { return FBasePath; }

  // The browser's name as told by its User-Agent ("Chrome", "Safari", "Safari Mobile", ...).
  std::string Browser;

  // Script run in the browser after the current request.
  void ExecuteJS(const std::string& script);
  // Opens the address in a new browser window.
  void NewWindow(const std::string& url);
  // The script of the session and of its active page queued for this answer, emptied.
  std::vector<std::string> TakePendingScripts();

  TIWAppCache& Cache() { return FCache; }

  // IWebFormHost
  TIWAppForm& Adopt(std::unique_ptr<TIWAppForm> form) override;
  void Show(TIWAppForm& form) override;
  void Release(TIWAppForm& form) override;
  TIWAppForm* ActiveForm() const { return FActive; }
  // Destroys the pages released during the request; called once the request is done with them.
  void FreeReleasedForms();

  std::mutex& RequestLock() { return FRequestLock; }

  // Objects other layers keep per session (the web core's page list), one per type.
  template <class T>
  T* Data() const {
    const auto it = FData.find(std::type_index(typeid(T)));
    return it == FData.end() ? nullptr : static_cast<T*>(it->second.get());
  }
  template <class T>
  T& SetData(std::shared_ptr<T> data) {
    T& result = *data;
    FData[std::type_index(typeid(T))] = std::move(data);
    return result;
  }

private:
  std::string FSessionId;
  std::string FToken;
  std::string FBasePath;
  std::vector<std::string> FPendingScripts;
  TIWAppCache FCache;
  std::vector<std::unique_ptr<TIWAppForm>> FForms;
  std::vector<std::unique_ptr<TIWAppForm>> FReleased;
  TIWAppForm* FActive = nullptr;
  std::mutex FRequestLock;
  std::map<std::type_index, std::shared_ptr<void>> FData;
};

// The browser's name from a User-Agent header: "Edge", "Opera", "Chrome", "Firefox",
// "Safari Mobile", "Safari", or "Unknown".
std::string BrowserNameFromUserAgent(const std::string& userAgent);

// The session of the request the calling thread serves, or null outside one.
TIWApplication* CurrentWebApplication();
// Sets it for the calling thread for the lifetime of the object.
class TCurrentWebApplicationScope {
public:
  explicit TCurrentWebApplicationScope(TIWApplication* application);
  ~TCurrentWebApplicationScope();
  TCurrentWebApplicationScope(const TCurrentWebApplicationScope&) = delete;
  TCurrentWebApplicationScope& operator=(const TCurrentWebApplicationScope&) = delete;

private:
  TIWApplication* FPrevious;
};

// 128 random bits as 32 lower-case hex digits, from the system's random source.
std::string NewRandomId();
