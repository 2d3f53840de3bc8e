#pragma once

#include "VFD.Protocol.h"

#include <SyncEvent.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

// The thread that owns the pole display's port and writes its pages.
//
// The UI thread hands over text at any time; the thread shows page 0 at once after every change,
// turns the pages every 2 seconds when there are more lines than rows, replaces a temporary
// message by its fallback text when it expires, and writes a page only when it differs from the
// last one written to that port. The port is opened for each write and closed again. A failed
// write (bad settings, missing port, time-out) is kept as LastError and retried about every 2
// seconds until it succeeds or new text or settings arrive.
//
// Submissions cost a lock, a copy and a wake-up; they never wait for the port. The thread and
// TestDisplay write only under FIOLock, always taken before FLock.
class TVFDSerialWorker {
public:
  // Starts the thread; nothing is written before the first submission.
  TVFDSerialWorker();
  // Stops the thread and waits for it (at most one write, which times out after 500 ms).
  ~TVFDSerialWorker();
  TVFDSerialWorker(const TVFDSerialWorker&) = delete;
  TVFDSerialWorker& operator=(const TVFDSerialWorker&) = delete;

  // New text and settings, kept until replaced. The same text with the same settings is dropped
  // unless a temporary message is showing.
  void Submit(const TVFDSettings& ASettings, const TVFDLines& ALines);
  // Text shown for ADurationMS milliseconds, then AFallbackLines. Throws std::out_of_range for a
  // duration of 0 or less.
  void SubmitTemporary(const TVFDSettings& ASettings, const TVFDLines& ALines, int ADurationMS,
                       const TVFDLines& AFallbackLines);
  // Writes a test page with these settings (switched on) on the caller's thread. On any error the
  // display is switched off and the error is thrown to the caller.
  void TestDisplay(const TVFDSettings& ASettings);
  // The last write's error; empty when it succeeded.
  std::string LastError() const;

private:
  void Accept(const TVFDSettings& settings, const TVFDLines& lines, int durationMs, const TVFDLines* fallback);
  void Execute();
  // Writes one page unless the port already shows it. Throws on failure. Under FIOLock.
  void WritePage(const TVFDSettings& settings, const TVFDLines& lines, int page);
  void SetLastError(const std::string& text);

  mutable std::mutex FLock;
  std::mutex FIOLock;
  TEvent FWake{false};
  std::atomic<bool> FTerminated{false};

  // Under FLock.
  TVFDSettings FSettings;
  TVFDLines FLines;
  TVFDLines FFallbackLines;
  std::uint64_t FExpiresAt = 0;  // tick of a temporary message's end; 0: none
  std::uint64_t FRevision = 0;
  std::string FLastError;

  // Under FIOLock.
  std::string FLastPageData;
  std::string FLastPort;

  std::thread FThread;
};

inline constexpr const char* VFDWriteTimedOutText = "The VFD write timed out before all bytes were sent.";
