/*
 * Holds the state of one web session: its pages, the scripts waiting for the next answer and its
 * downloadable files. A page enters through Adopt, becomes active through Show and leaves through
 * Release, which only parks it until FreeReleasedForms destroys it. Scripts pile up during a
 * request and are taken together by TakePendingScripts. A thread-local pointer, set by a scope
 * object, tells code deep in a request which session it serves.
 */
#include "WebApplication.h"

#include "WebEscape.h"

#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

namespace {
thread_local TIWApplication* Current = nullptr;
}

// Each byte gives two digits, high half first: 0x3f becomes "3f". A failed random source throws,
// so no weaker id is ever returned.
std::string NewRandomId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("No random bytes for a session id");
  static const char* digits = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id += digits[b >> 4];
    id += digits[b & 15];
  }
  return id;
}

std::string& TIWAppCache::NewCacheStream(const std::string& contentType, const TWebComponent* owner,
                                         TCacheType kind, std::string& url) {
  const std::string id = NewRandomId();
  url = FBasePath + "/$/cache/" + id;
  TFile& file = FFiles[id];
  file.ContentType = contentType;
  // References into a std::map survive other insertions, so the caller can go on filling Bytes
  // while more files are added. Fetching a one-time file or releasing its owner ends that.
  file.Owner = owner;
  file.Kind = kind;
  return file.Bytes;
}

std::optional<TIWAppCache::TFile> TIWAppCache::Fetch(const std::string& id) {
  const auto it = FFiles.find(id);
  if (it == FFiles.end()) return std::nullopt;
  // Copied before the erase, which destroys the stored entry.
  TFile file = it->second;
  if (file.Kind == TCacheType::OneTime) FFiles.erase(it);
  return file;
}

void TIWAppCache::ReleaseOwner(const TWebComponent* owner) {
  std::erase_if(FFiles, [owner](const auto& entry) { return entry.second.Owner == owner; });
}

TIWApplication::TIWApplication(std::string sessionId, std::string token, std::string basePath)
    : FSessionId(std::move(sessionId)), FToken(std::move(token)), FBasePath(basePath), FCache(basePath) {}

// Left to themselves, members die in reverse order of declaration, which would destroy FData
// before the pages.
TIWApplication::~TIWApplication() {
  // Pages may refer to the session's data, so they go first.
  FReleased.clear();
  FForms.clear();
}

void TIWApplication::ExecuteJS(const std::string& script) { FPendingScripts.push_back(script); }

void TIWApplication::NewWindow(const std::string& url) {
  ExecuteJS("window.open(" + ScriptString(url) + ", \"_blank\");");
}

// The session's own scripts come first, then those of each page in FForms, in order of adoption.
// Scripts still queued in a released page are not collected.
std::vector<std::string> TIWApplication::TakePendingScripts() {
  std::vector<std::string> scripts;
  scripts.swap(FPendingScripts);
  for (const auto& form : FForms)
    for (std::string& s : form->TakePendingScripts()) scripts.push_back(std::move(s));
  return scripts;
}

// Adopting does not make the page active. The reference stays good when the vector grows, since
// only the owning pointers move.
TIWAppForm& TIWApplication::Adopt(std::unique_ptr<TIWAppForm> form) {
  form->SetWebApplication(this);
  FForms.push_back(std::move(form));
  return *FForms.back();
}

void TIWApplication::Show(TIWAppForm& form) { FActive = &form; }

// A page not held here is ignored. The page object lives on in FReleased, so a handler of that
// page can finish after releasing it. With pages A, B and C and C active, releasing C activates B,
// while releasing A leaves C active.
void TIWApplication::Release(TIWAppForm& form) {
  const auto it = std::find_if(FForms.begin(), FForms.end(), [&](const auto& f) { return f.get() == &form; });
  if (it == FForms.end()) return;
  FCache.ReleaseOwner(&form);
  FReleased.push_back(std::move(*it));
  FForms.erase(it);
  if (FActive == &form) FActive = FForms.empty() ? nullptr : FForms.back().get();
}

void TIWApplication::FreeReleasedForms() { FReleased.clear(); }

// The order matters: Edge and Opera also send "Chrome/", and Chrome also sends "Safari/", so the
// more specific marks are tested first.
std::string BrowserNameFromUserAgent(const std::string& ua) {
  const auto has = [&](const char* s) { return ua.find(s) != std::string::npos; };
  if (has("Edg/")) return "Edge";
  if (has("OPR/")) return "Opera";
  if (has("Firefox/")) return "Firefox";
  if (has("Chrome/") || has("Chromium/") || has("CriOS/")) return "Chrome";
  if (has("Safari/")) return has("Mobile") ? "Safari Mobile" : "Safari";
  return "Unknown";
}

TIWApplication* CurrentWebApplication() { return Current; }

// The former value is kept so that scopes can nest; they must end in reverse order on the thread
// that made them.
TCurrentWebApplicationScope::TCurrentWebApplicationScope(TIWApplication* application) : FPrevious(Current) {
  Current = application;
}

TCurrentWebApplicationScope::~TCurrentWebApplicationScope() { Current = FPrevious; }
