/*
 * Tests the developer log from event to file. Events go to an optional sink and to the captures
 * alive at that moment, and logging counts as enabled while there is at least one such listener.
 * Further tests cover the one-line text form, writes from several threads, and a log file that
 * rotates by size. The listeners are shared by the process, so a test that sets a sink has to put
 * the old one back.
 */
#include "DeveloperLog.h"

#include <TestSupport.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives no lines.
std::vector<std::string> FileLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(DeveloperLog, CapturesSeeEveryEventWhileTheyLiveAndNothingIsDoneWithoutListeners) {
  // Holds only if earlier tests left no sink or capture behind.
  ASSERT_FALSE(DeveloperLogEnabled());
  {
    TDeveloperLogCapture outer;
    EXPECT_TRUE(DeveloperLogEnabled());
    DeveloperLog(TLogCategory::Http, "GET /status");
    {
      // Captures nest: the inner one gets only what is logged during its life, and the outer one
      // receives those events too.
      TDeveloperLogCapture inner;
      DeveloperLog(TLogCategory::Promotion, "Selected rule=A.");
      EXPECT_EQ(inner.Lines(), std::vector<std::string>{"[Promotion] Selected rule=A."});
    }
    DeveloperLog(TLogCategory::EInvoice, "done");
    EXPECT_EQ(outer.Lines(), (std::vector<std::string>{"[Http] GET /status", "[Promotion] Selected rule=A.",
                                                       "[EInvoice] done"}));
    EXPECT_EQ(outer.Lines(TLogCategory::Http), std::vector<std::string>{"[Http] GET /status"});
    outer.Clear();
    EXPECT_TRUE(outer.Events().empty());
  }
  EXPECT_FALSE(DeveloperLogEnabled());
}

TEST(DeveloperLog, TheSinkAndCapturesBothReceiveAndTheOldSinkComesBack) {
  std::vector<std::string> seen;
  // The sink writes to `seen` by reference, so it must be taken out before that vector goes away.
  const TLogSink previous = SetDeveloperLogSink([&](const TLogEvent& e) { seen.push_back(LogLineText(e)); });
  EXPECT_FALSE(previous);
  EXPECT_TRUE(DeveloperLogEnabled());
  {
    TDeveloperLogCapture capture;
    DeveloperLog(TLogCategory::Serial, "-> 02 41 03");
    EXPECT_EQ(capture.Lines(), std::vector<std::string>{"[Serial] -> 02 41 03"});
  }
  // Setting a sink hands back the one it replaces. `previous` is empty, so this also switches the
  // log off, and "unheard" reaches nobody.
  const TLogSink mine = SetDeveloperLogSink(previous);
  EXPECT_TRUE(mine);
  EXPECT_FALSE(DeveloperLogEnabled());
  DeveloperLog(TLogCategory::Serial, "unheard");
  EXPECT_EQ(seen, std::vector<std::string>{"[Serial] -> 02 41 03"});
}

TEST(DeveloperLog, OneEventIsAlwaysOneLine) {
  struct TCase { const char* Name; std::string Message; const char* Want; };
  // Backslashes are doubled so that a written \n can be told from an escaped line break. The
  // literal with control characters is split after \x01 because the "c" would otherwise be read as
  // another hex digit; its length of 6 counts a, tab, b, 0x01, c and 0x1B.
  const TCase cases[] = {
      {"plain", "reply 200", "[Sync] reply 200"},
      {"line breaks", "{\r\n  \"a\": 1\n}", "[Sync] {\\r\\n  \"a\": 1\\n}"},
      {"backslash kept readable", "C:\\x\\n", "[Sync] C:\\\\x\\\\n"},
      {"tab kept, other controls as hex", std::string("a\tb\x01" "c\x1b", 6), "[Sync] a\tb\\x01c\\x1B"},
      {"UTF-8 untouched", "caf\xC3\xA9", "[Sync] caf\xC3\xA9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LogLineText({UtcNow(), TLogCategory::Sync, c.Message}), c.Want);
  }
}

TEST(DeveloperLog, FileLinesCarryTheLocalTimeWithItsOffset) {
  // Must be in place before LocalToUtc, as the conversion and the line's offset both depend on the
  // zone.
  TScopedTimeZone zone("Asia/Kuala_Lumpur");
  const TUtcTime at = LocalToUtc(MakeDateTime(2026, 12, 17, 15, 50, 4, 123));
  EXPECT_EQ(LogFileLine({at, TLogCategory::Payment, "approved"}), "2026-12-17 15:50:04.123 +08:00 [Payment] approved");
}

TEST(DeveloperLog, EventsFromManyThreadsArriveWhole) {
  TDeveloperLogCapture capture;
  constexpr int Threads = 8, PerThread = 500;
  std::vector<std::thread> writers;
  for (int t = 0; t < Threads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < PerThread; ++i)
        DeveloperLog(TLogCategory::Posting, "thread " + std::to_string(t) + " event " + std::to_string(i));
    });
  // All writers have to finish before the lines are counted: 8 threads with 500 events make 4000.
  for (std::thread& w : writers) w.join();
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_EQ(lines.size(), std::size_t(Threads * PerThread));
  std::vector<int> next(Threads, 0);  // each thread's events stay in its order
  // The thread number is matched as a single digit, so the test can use at most ten threads.
  const std::regex shape(R"(\[Posting\] thread (\d) event (\d+))");
  for (const std::string& line : lines) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    // Each thread must show its events as 0, 1, 2 and so on; a lost, doubled or swapped one breaks
    // the count.
    EXPECT_EQ(std::stoi(m[2]), next[std::stoi(m[1])]++);
  }
}

TEST(DeveloperLog, TheFileIsRotatedBySizeAndKeepsOnlyTheNewestOldFiles) {
  TTempFolder temp;
  const fs::path folder = temp.Path() / "Logs";  // created by the first line
  // Has the same length as the lines written below, so the limit of 4 * line.size() holds exactly
  // four of them.
  const std::string line = LogFileLine({UtcNow(), TLogCategory::Report, std::string(60, 'x')}) + "\n";
  TDeveloperLogFile log(folder, "Kassora.log", 4 * line.size(), 2);
  // The last letter numbers the lines from a to r. They fill abcd, efgh, ijkl and mnop, with q and
  // r in the current file, so .1 starts with m and .2 with i.
  for (int i = 0; i < 18; ++i) log.Write({UtcNow(), TLogCategory::Report, std::string(59, 'x') + char('a' + i)});

  EXPECT_EQ(log.CurrentFile(), folder / "Kassora.log");
  // 18 lines at 4 a file: 4 full files and 2 lines; the oldest two files are gone.
  const std::vector<std::string> current = FileLines(folder / "Kassora.log");
  const std::vector<std::string> first = FileLines(folder / "Kassora.log.1");
  const std::vector<std::string> second = FileLines(folder / "Kassora.log.2");
  EXPECT_FALSE(fs::exists(folder / "Kassora.log.3"));
  ASSERT_EQ(current.size(), 2u);
  ASSERT_EQ(first.size(), 4u);
  ASSERT_EQ(second.size(), 4u);
  EXPECT_TRUE(current.back().ends_with("[Report] " + std::string(59, 'x') + 'r'));
  EXPECT_TRUE(first.front().ends_with('m'));
  EXPECT_TRUE(second.front().ends_with('i'));
  for (const char* name : {"Kassora.log", "Kassora.log.1"}) {
    struct stat st {};
    ASSERT_EQ(::stat((folder / name).c_str(), &st), 0);
    // Only the owner may read or write the log, and a rotated file keeps that mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }

  // A new writer appends to the current file and counts what is already there.
  TDeveloperLogFile again(folder, "Kassora.log", 4 * line.size(), 2);
  // The current file already holds q and r, so s and t fill it and u starts a new one. That leaves
  // one line in the current file and t at the end of .1.
  again.Write({UtcNow(), TLogCategory::Report, std::string(59, 'x') + 's'});
  again.Write({UtcNow(), TLogCategory::Report, std::string(59, 'x') + 't'});
  again.Write({UtcNow(), TLogCategory::Report, std::string(59, 'x') + 'u'});
  EXPECT_EQ(FileLines(folder / "Kassora.log").size(), 1u);
  EXPECT_TRUE(FileLines(folder / "Kassora.log.1").back().ends_with('t'));
}

TEST(DeveloperLog, AFileSinkThatCannotWriteDropsLinesQuietly) {
  TTempFolder temp;
  std::ofstream(temp.File("taken")) << "a file where the folder should be";
  // The folder cannot be created because its parent "taken" is a regular file.
  const TLogSink previous = SetDeveloperLogSink(DeveloperLogFileSink(temp.Path() / "taken" / "Logs"));
  EXPECT_NO_THROW(DeveloperLog(TLogCategory::Http, "lost"));
  // Without this the failing sink would stay active for later tests.
  SetDeveloperLogSink(previous);
}

}  // namespace
