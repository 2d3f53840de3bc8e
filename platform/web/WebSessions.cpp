/*
 * Keeps the sessions in a map behind one mutex and measures idle time as the difference of two
 * tick values. The tick source must count milliseconds, as FTimeout does, and must not run
 * backwards, since the subtraction is unsigned. Erasing an entry drops only the map's shared_ptr,
 * so a request still holding the session can finish with it.
 */
#include "WebSessions.h"

#include "WebContent.h"

TWebSessions::TWebSessions(std::chrono::milliseconds timeout, TTickSource ticks, std::string basePath,
                           std::function<void(TIWApplication&)> onNewSession)
    : FTimeout(timeout), FTicks(std::move(ticks)), FBasePath(std::move(basePath)), FOnNewSession(std::move(onNewSession)) {}

std::shared_ptr<TIWApplication> TWebSessions::Create() {
  auto application = std::make_shared<TIWApplication>(NewRandomId(), NewRandomId(), FBasePath);
  // Runs before the lock and before the entry exists: no request can find a half-prepared session,
  // and the callback may itself use this class without a deadlock.
  if (FOnNewSession) FOnNewSession(*application);
  std::lock_guard lock(FLock);
  const std::uint64_t now = FTicks();
  // Sessions nobody asks for again would otherwise stay for the life of the server.
  std::erase_if(FEntries, [&](const auto& e) { return now - e.second.LastUse > std::uint64_t(FTimeout.count()); });
  FEntries[application->SessionId()] = {application, now};
  return application;
}

std::shared_ptr<TIWApplication> TWebSessions::Find(const std::string& id) {
  std::lock_guard lock(FLock);
  const auto it = FEntries.find(id);
  if (it == FEntries.end()) throw EInvalidSession("The session has expired or does not exist.");
  const std::uint64_t now = FTicks();
  // With a time-out of 1000, an idle time of 1000 still counts as live and 1001 does not.
  if (now - it->second.LastUse > std::uint64_t(FTimeout.count())) {
    FEntries.erase(it);
    throw EInvalidSession("The session has expired or does not exist.");
  }
  it->second.LastUse = now;
  return it->second.Application;
}

void TWebSessions::Remove(const std::string& id) {
  std::lock_guard lock(FLock);
  FEntries.erase(id);
}

std::size_t TWebSessions::Sweep() {
  std::lock_guard lock(FLock);
  const std::uint64_t now = FTicks();
  return std::erase_if(FEntries,
                       [&](const auto& e) { return now - e.second.LastUse > std::uint64_t(FTimeout.count()); });
}

std::size_t TWebSessions::Count() const {
  std::lock_guard lock(FLock);
  return FEntries.size();
}
