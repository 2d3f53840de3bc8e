/*
 * Passes each event to the live captures and then to the installed sink, all under one
 * process-wide lock, after a lock-free test that drops events nobody listens to. The file sink
 * formats the event as one line, opens its file on first use and rotates it by size. Write errors
 * end in a dropped line and are not reported to the caller.
 */
#include "DeveloperLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Lock guards Sink and Captures. Listeners repeats their number as an atomic so that
// DeveloperLogEnabled needs no lock.
struct TLogState {
  std::mutex Lock;
  TLogSink Sink;
  std::vector<TDeveloperLogCapture*> Captures;
  std::atomic<int> Listeners{0};  // the sink counts as one

  // Call with Lock held after every change to Sink or Captures, or events are dropped or built for
  // nobody.
  void Recount() { Listeners.store((Sink ? 1 : 0) + int(Captures.size()), std::memory_order_release); }
};

TLogState& State() {
  static TLogState state;
  return state;
}

// Continues after partial and interrupted writes. On false, part of the bytes may already be in
// the file.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(std::size_t(n));
  }
  return true;
}

}  // namespace

const char* LogCategoryName(TLogCategory category) {
  switch (category) {
    case TLogCategory::Promotion: return "Promotion";
    case TLogCategory::Http: return "Http";
    case TLogCategory::Serial: return "Serial";
    case TLogCategory::Report: return "Report";
    case TLogCategory::Posting: return "Posting";
    case TLogCategory::EInvoice: return "EInvoice";
    case TLogCategory::Sync: return "Sync";
    case TLogCategory::Payment: return "Payment";
    case TLogCategory::Database: return "Database";
  }
  return "?";
}

std::string LogLineText(const TLogEvent& event) {
  std::string line = "[";
  line += LogCategoryName(event.Category);
  line += "] ";
  // Doubling the backslash keeps a literal \n in a message distinct from an escaped line feed.
  // Tabs and bytes from 0x80 up pass unchanged, so UTF-8 text stays readable.
  for (const char c : event.Message) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\') line += "\\\\";
    else if (c == '\n') line += "\\n";
    else if (c == '\r') line += "\\r";
    else if (byte < 0x20 && c != '\t') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      line += hex;
    } else {
      line += c;
    }
  }
  return line;
}

std::string LogFileLine(const TLogEvent& event) {
  return ToIsoText(UtcToLocal(event.Time)) + " " + OffsetText(LocalOffsetAt(event.Time)) + " " + LogLineText(event);
}

TLogSink SetDeveloperLogSink(TLogSink sink) {
  TLogState& state = State();
  const std::lock_guard lock(state.Lock);
  TLogSink previous = std::exchange(state.Sink, std::move(sink));
  state.Recount();
  return previous;
}

bool DeveloperLogEnabled() { return State().Listeners.load(std::memory_order_acquire) > 0; }

void DeveloperLog(TLogCategory category, std::string_view message) {
  if (!DeveloperLogEnabled()) return;
  // The time is taken before the lock, so events from competing threads can be stored slightly out
  // of time order.
  const TLogEvent event{UtcNow(), category, std::string(message)};
  TLogState& state = State();
  // Held while the sink runs, which is why calls never overlap and why a sink that logs would
  // block on itself.
  const std::lock_guard lock(state.Lock);
  for (TDeveloperLogCapture* capture : state.Captures) capture->Add(event);
  if (state.Sink) state.Sink(event);
}

TDeveloperLogCapture::TDeveloperLogCapture() {
  TLogState& state = State();
  const std::lock_guard lock(state.Lock);
  state.Captures.push_back(this);
  state.Recount();
}

TDeveloperLogCapture::~TDeveloperLogCapture() {
  // Taking the lock waits for an event being delivered, so no thread can still call Add on this
  // object once it is off the list.
  TLogState& state = State();
  const std::lock_guard lock(state.Lock);
  std::erase(state.Captures, this);
  state.Recount();
}

void TDeveloperLogCapture::Add(const TLogEvent& event) {
  const std::lock_guard lock(FLock);
  FEvents.push_back(event);
}

std::vector<TLogEvent> TDeveloperLogCapture::Events() const {
  const std::lock_guard lock(FLock);
  return FEvents;
}

std::vector<std::string> TDeveloperLogCapture::Lines() const {
  std::vector<std::string> lines;
  // Events() returns a copy, so the formatting runs without holding FLock.
  for (const TLogEvent& event : Events()) lines.push_back(LogLineText(event));
  return lines;
}

std::vector<std::string> TDeveloperLogCapture::Lines(TLogCategory category) const {
  std::vector<std::string> lines;
  for (const TLogEvent& event : Events())
    if (event.Category == category) lines.push_back(LogLineText(event));
  return lines;
}

void TDeveloperLogCapture::Clear() {
  const std::lock_guard lock(FLock);
  FEvents.clear();
}

TDeveloperLogFile::TDeveloperLogFile(fs::path folder, std::string fileName, std::uintmax_t maxBytes, int keepOld)
    : FFolder(std::move(folder)), FFileName(std::move(fileName)), FMaxBytes(maxBytes), FKeepOld(std::max(keepOld, 0)) {}

TDeveloperLogFile::~TDeveloperLogFile() {
  if (FFd >= 0) ::close(FFd);
}

bool TDeveloperLogFile::Open() {
  // Write calls this every time; an open file is simply kept.
  if (FFd >= 0) return true;
  std::error_code ec;
  fs::create_directories(FFolder, ec);
  FFd = ::open(CurrentFile().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (FFd < 0) return false;
  struct stat st {};
  // The file may hold lines from an earlier run, and these count toward the cap.
  FSize = ::fstat(FFd, &st) == 0 ? std::uintmax_t(st.st_size) : 0;
  return true;
}

void TDeveloperLogFile::Rotate() {
  ::close(FFd);
  // Marks the file closed so that the next Open starts a new one.
  FFd = -1;
  const std::string base = CurrentFile().string();
  std::error_code ec;
  if (FKeepOld == 0) {
    fs::remove(base, ec);
    return;
  }
  fs::remove(base + "." + std::to_string(FKeepOld), ec);
  // Runs from the oldest down so that no rename overwrites a file still to be moved: with 5 kept,
  // .5 is removed, .4 becomes .5, and so on to .1. Missing files only set ec.
  for (int i = FKeepOld - 1; i >= 1; --i)
    fs::rename(base + "." + std::to_string(i), base + "." + std::to_string(i + 1), ec);
  fs::rename(base, base + ".1", ec);
}

void TDeveloperLogFile::Write(const TLogEvent& event) {
  const std::string line = LogFileLine(event) + "\n";
  if (!Open()) return;
  // An empty file is never rotated, so a line longer than the cap is still written. With a cap of
  // 100 and 90 bytes used, a 10-byte line fits and an 11-byte one rotates.
  if (FSize > 0 && FSize + line.size() > FMaxBytes) {
    Rotate();
    if (!Open()) return;
  }
  if (WriteAll(FFd, line)) FSize += line.size();
}

TLogSink DeveloperLogFileSink(const fs::path& folder) {
  // std::function needs a copyable callable and the file object cannot be copied, so copies of the
  // sink share one; the last to go closes it.
  auto file = std::make_shared<TDeveloperLogFile>(folder);
  return [file](const TLogEvent& event) { file->Write(event); };
}
