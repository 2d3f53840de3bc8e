#pragma once

#include "WebApplication.h"

#include <TickSource.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

// The live web sessions of the server by id. A session not used for the time-out is gone: asking
// for it raises EInvalidSession, as for an id that never existed. Thread-safe.
class TWebSessions {
public:
  // `onNewSession` runs for each new session before it is handed out (the web core attaches its
  // page list there).
  TWebSessions(std::chrono::milliseconds timeout, TTickSource ticks, std::string basePath,
               std::function<void(TIWApplication&)> onNewSession = {});

  // A new session; expired ones are dropped on the way.
  std::shared_ptr<TIWApplication> Create();
  // The session of the id, its time-out restarted. Throws EInvalidSession when it is unknown or
  // has expired (an expired one is removed).
  std::shared_ptr<TIWApplication> Find(const std::string& id);
  void Remove(const std::string& id);
  // Removes every expired session; returns how many went.
  std::size_t Sweep();
  std::size_t Count() const;

private:
  struct TEntry {
    std::shared_ptr<TIWApplication> Application;
    std::uint64_t LastUse = 0;
  };

  std::chrono::milliseconds FTimeout;
  TTickSource FTicks;
  std::string FBasePath;
  std::function<void(TIWApplication&)> FOnNewSession;
  mutable std::mutex FLock;
  std::map<std::string, TEntry> FEntries;
};
