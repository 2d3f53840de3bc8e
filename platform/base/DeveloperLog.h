#pragma once

#include "DateTime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The developer log: one line per event for the people who support the program (protocol traces,
// service replies, the promotion engine's choices). Secrets (keys, tokens, passwords, PINs) never
// go here; callers leave them out of the message.
//
// Each event has a category, shown as "[Category] " before the message. Events go to the one sink
// the program sets (normally a TDeveloperLogFile) and to every live TDeveloperLogCapture. With
// neither, nothing is done, and callers that build a costly message test DeveloperLogEnabled()
// first. All functions may be called from any thread.
enum class TLogCategory { Promotion, Http, Serial, Report, Posting, EInvoice, Sync, Payment, Database };

// "Promotion", "Http", "EInvoice", ...
const char* LogCategoryName(TLogCategory category);

struct TLogEvent {
  TUtcTime Time;
  TLogCategory Category;
  std::string Message;
};

// "[Category] message" with CR, LF and other control characters of the message written as "\r",
// "\n" or "\xNN" (and "\" as "\\"), so that one event is always one line.
std::string LogLineText(const TLogEvent& event);
// The line a file holds: local time with its offset, a blank and LogLineText
// ("2026-12-17 15:50:04.123 +08:00 [Http] GET https://...").
std::string LogFileLine(const TLogEvent& event);

// Called for each event, one event at a time (calls never overlap). A sink must not write to the
// developer log itself.
using TLogSink = std::function<void(const TLogEvent& event)>;

// Installs the program's sink (an empty one removes it) and returns the one it replaces.
TLogSink SetDeveloperLogSink(TLogSink sink);

// True when a sink or a capture listens. One atomic read.
bool DeveloperLogEnabled();
// Writes one event with the current time; does nothing (not even copy the message) when nobody
// listens.
void DeveloperLog(TLogCategory category, std::string_view message);

// Collects the events written while it lives, in every thread, besides the program's sink. For
// tests; captures may nest.
class TDeveloperLogCapture {
public:
  TDeveloperLogCapture();
  ~TDeveloperLogCapture();
  TDeveloperLogCapture(const TDeveloperLogCapture&) = delete;
  TDeveloperLogCapture& operator=(const TDeveloperLogCapture&) = delete;

  std::vector<TLogEvent> Events() const;
  // LogLineText of each event, in order; with a category, only that category's.
  std::vector<std::string> Lines() const;
  std::vector<std::string> Lines(TLogCategory category) const;
  void Clear();

  // Called by the log.
  void Add(const TLogEvent& event);

private:
  mutable std::mutex FLock;
  std::vector<TLogEvent> FEvents;
};

// A log file that is rotated by size: when a line would take `Kassora.log` past the size cap, the
// file becomes `Kassora.log.1`, `.1` becomes `.2` and so on, the oldest beyond `keepOld` is
// removed, and a new file is started. The folder is created when missing; files are readable by
// their owner only. A line that cannot be written (disk full, folder removed) is dropped: the log
// never stops the program. Not thread-safe on its own; the developer log serialises its sink.
class TDeveloperLogFile {
public:
  TDeveloperLogFile(std::filesystem::path folder, std::string fileName = "Kassora.log",
                    std::uintmax_t maxBytes = 5 * 1024 * 1024, int keepOld = 5);
  ~TDeveloperLogFile();
  TDeveloperLogFile(const TDeveloperLogFile&) = delete;
  TDeveloperLogFile& operator=(const TDeveloperLogFile&) = delete;

  void Write(const TLogEvent& event);
  std::filesystem::path CurrentFile() const { return FFolder / FFileName; }

private:
  bool Open();
  void Rotate();

  std::filesystem::path FFolder;
  std::string FFileName;
  std::uintmax_t FMaxBytes;
  int FKeepOld;
  int FFd = -1;
  std::uintmax_t FSize = 0;
};

// A sink writing to a TDeveloperLogFile in `folder` with the default name and limits.
TLogSink DeveloperLogFileSink(const std::filesystem::path& folder);
