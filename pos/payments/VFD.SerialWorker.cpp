/*
 * Writes pages to the display from a background thread that holds only the latest submission, not
 * a queue. Callers replace the settings and lines under FLock, raise FRevision and set FWake; the
 * thread wakes, copies that state and writes the page. Without a wake it times out, which drives
 * page turning, retries after a failure and the return from a temporary message. FIOLock covers
 * the port and the last-page record, and is taken before FLock wherever both are held.
 */
#include "VFD.SerialWorker.h"

#include <AsciiText.h>
#include <DeveloperLog.h>
#include <SerialPort.h>
#include <TickSource.h>

#include <cerrno>
#include <stdexcept>

namespace {

constexpr int PageIntervalMs = 2000;

// Equal for the writer: the welcome lines do not take part, the port ignores letter case.
bool SameSubmission(const TVFDSettings& a, const TVFDLines& aLines, const TVFDSettings& b, const TVFDLines& bLines) {
  return a.Enabled == b.Enabled && SameTextAscii(a.Port, b.Port) && a.Columns == b.Columns && a.Rows == b.Rows &&
         aLines == bLines;
}

}  // namespace

// Started in the body, when all members are already constructed and the thread can use them.
TVFDSerialWorker::TVFDSerialWorker() { FThread = std::thread([this] { Execute(); }); }

TVFDSerialWorker::~TVFDSerialWorker() {
  // The flag is set before the wake, so the woken thread sees it and leaves; the join then waits
  // for any write in progress.
  FTerminated = true;
  FWake.Set();
  FThread.join();
}

void TVFDSerialWorker::Submit(const TVFDSettings& ASettings, const TVFDLines& ALines) {
  Accept(ASettings, ALines, 0, nullptr);
}

void TVFDSerialWorker::SubmitTemporary(const TVFDSettings& ASettings, const TVFDLines& ALines, int ADurationMS,
                                       const TVFDLines& AFallbackLines) {
  if (ADurationMS <= 0) throw std::out_of_range("The temporary VFD message duration must be greater than zero.");
  Accept(ASettings, ALines, ADurationMS, &AFallbackLines);
}

void TVFDSerialWorker::Accept(const TVFDSettings& settings, const TVFDLines& lines, int durationMs,
                              const TVFDLines* fallback) {
  {
    const std::lock_guard guard(FLock);
    const bool temporary = fallback != nullptr;
    // Repeating the current text would only send the display back to its first page. While a
    // temporary message runs, even equal lines are accepted, because they must cancel its expiry
    // and fallback.
    if (!temporary && FExpiresAt == 0 && SameSubmission(settings, lines, FSettings, FLines)) return;
    FSettings = settings;
    FLines = lines;
    FFallbackLines = temporary ? *fallback : TVFDLines{};
    // Zero means no expiry, which is how the rest of the class recognises a lasting message.
    FExpiresAt = temporary ? SteadyTicks() + static_cast<std::uint64_t>(durationMs) : 0;
    ++FRevision;
  }
  FWake.Set();
}

void TVFDSerialWorker::Execute() {
  std::uint64_t seenRevision = 0;
  int page = 0;
  bool lastWriteFailed = false;
  while (!FTerminated) {
    int timeoutMs = PageIntervalMs;
    {
      const std::lock_guard guard(FLock);
      if (FExpiresAt != 0) {
        const std::uint64_t now = SteadyTicks();
        const std::uint64_t left = FExpiresAt > now ? FExpiresAt - now : 0;
        // A temporary message with 700 ms left shortens the wait to 700 ms, so its fallback
        // appears on time and not at the next 2000 ms step.
        if (left < static_cast<std::uint64_t>(timeoutMs)) timeoutMs = static_cast<int>(left);
      }
    }
    const bool woken = FWake.WaitFor(timeoutMs);
    if (FTerminated) break;

    const std::lock_guard io(FIOLock);
    TVFDSettings settings;
    TVFDLines lines;
    {
      const std::lock_guard guard(FLock);
      // The fallback becomes the lasting text, and the raised revision makes the code below show
      // it from page 0.
      if (FExpiresAt != 0 && SteadyTicks() >= FExpiresAt) {
        FLines = std::move(FFallbackLines);
        FFallbackLines.clear();
        FExpiresAt = 0;
        ++FRevision;
      }
      settings = FSettings;
      lines = FLines;
      if (FRevision != seenRevision) {
        seenRevision = FRevision;
        page = 0;
      } else if (!lastWriteFailed) {
        const int pages = VFDPageCount(settings, lines);
        // Pages turn only on a timeout. A wake whose revision has already been handled must not
        // advance the page early.
        if (!settings.Enabled || pages <= 1 || woken) continue;
        page = (page + 1) % pages;
      }
      // After a failed write the same page is tried again.
    }
    if (!settings.Enabled) {
      // Forgetting the last page makes the next enabled submission write again, even if its bytes
      // are the same.
      FLastPageData.clear();
      lastWriteFailed = false;
      SetLastError({});
      continue;
    }
    try {
      WritePage(settings, lines, page);
      lastWriteFailed = false;
      SetLastError({});
    } catch (const std::exception& e) {
      lastWriteFailed = true;
      SetLastError(e.what());
    } catch (...) {
      lastWriteFailed = true;
      SetLastError("The VFD write failed.");
    }
  }
}

void TVFDSerialWorker::WritePage(const TVFDSettings& settings, const TVFDLines& lines, int page) {
  const std::string bytes = BuildVFDPage(settings, lines, page);
  // An unchanged page on the same port is not sent again, which spares the display a needless
  // clear.
  if (SameTextAscii(settings.Port, FLastPort) && bytes == FLastPageData) return;
  // Cleared before the port is opened, so a failure part way leaves no record and the retry really
  // writes.
  FLastPageData.clear();
  TSerialSettings line;
  line.BaudRate = 9600;
  line.Dtr = true;
  line.Rts = true;
  line.Timeouts.WriteTotalConstantMs = 500;
  TSerialPort port;
  if (!port.Open(settings.Port, line)) throw std::runtime_error("Opening " + settings.Port + ": " + port.LastError());
  if (DeveloperLogEnabled()) DeveloperLog(TLogCategory::Serial, "VFD " + settings.Port + " <- " + bytes);
  if (!port.Write(bytes)) {
    if (port.LastErrno() == ETIMEDOUT) throw std::runtime_error(VFDWriteTimedOutText);
    throw std::runtime_error("Writing " + settings.Port + ": " + port.LastError());
  }
  FLastPageData = bytes;
  FLastPort = settings.Port;
}

void TVFDSerialWorker::TestDisplay(const TVFDSettings& ASettings) {
  TVFDSettings settings = ASettings;
  settings.Validate();
  settings.Enabled = true;
  const TVFDLines lines{"VFD TEST", "RM 123.45"};
  // Held from before the new state is published until the test page is written, so the worker
  // cannot use the port in between.
  std::unique_lock io(FIOLock);
  {
    const std::lock_guard guard(FLock);
    FSettings = settings;
    FLines = lines;
    FFallbackLines.clear();
    FExpiresAt = 0;
    ++FRevision;
  }
  // Forces a real write even when the test page is what was sent last; otherwise a dead port could
  // pass the test.
  FLastPageData.clear();
  try {
    WritePage(settings, lines, 0);
    SetLastError({});
  } catch (const std::exception& e) {
    // Submitting disabled settings stops the worker from retrying a port that has just failed.
    // Submit takes only FLock, so it can be called while FIOLock is held.
    TVFDSettings off = settings;
    off.Enabled = false;
    Submit(off, {});
    SetLastError(e.what());
    // Released before the wake so that the worker can take the lock at once.
    io.unlock();
    FWake.Set();
    throw;
  }
  io.unlock();
  FWake.Set();
}

std::string TVFDSerialWorker::LastError() const {
  const std::lock_guard guard(FLock);
  return FLastError;
}

void TVFDSerialWorker::SetLastError(const std::string& text) {
  const std::lock_guard guard(FLock);
  // Logged only when the text changes, so a port that stays dead does not add a log entry at every
  // retry. This method takes FLock itself, so it is called after that lock has been released.
  if (!text.empty() && text != FLastError) DeveloperLog(TLogCategory::Serial, "VFD: " + text);
  FLastError = text;
}
