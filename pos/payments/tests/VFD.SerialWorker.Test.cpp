#include "VFD.SerialWorker.h"

#include "PoleDisplaySink.h"

#include <DeveloperLog.h>
#include <PtyDevice.h>
#include <SocatPair.h>
#include <TestSupport.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

TVFDSettings On(const std::string& port, int rows = 2) {
  TVFDSettings settings;
  settings.Enabled = true;
  settings.Port = port;
  settings.Rows = rows;
  return settings;
}

std::vector<std::string> Rows(std::initializer_list<const char*> texts) {
  std::vector<std::string> rows;
  for (const char* t : texts) rows.push_back(FitVFDText(t, 20));
  return rows;
}

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

// Waits up to `timeoutMs` for `done`.
template <class F>
bool Eventually(F done, int timeoutMs = 3000) {
  const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST(VFDSerialWorker, WritesPageZeroAtOnceAndEqualTextOnlyOnce) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDSerialWorker worker;
  const auto start = TClock::now();
  worker.Submit(On(pty.SlavePath()), {"Coffee", "PCS MYR 4.50"});
  ASSERT_TRUE(sink.WaitForPages(1, 2000));
  EXPECT_LT(Seconds(sink.Pages()[0].At - start), 1.0);
  EXPECT_EQ(sink.Shown(), Rows({"Coffee", "PCS MYR 4.50"}));

  // The same text again, with the port in other letters and other welcome lines: nothing new.
  TVFDSettings again = On(pty.SlavePath());
  again.WelcomeLine1 = "HELLO";
  worker.Submit(again, {"Coffee", "PCS MYR 4.50"});
  // A change of text that builds the same bytes is accepted but not written either.
  worker.Submit(On(pty.SlavePath()), {"Coffee", "PCS MYR 4.50", ""});
  worker.Submit(On(pty.SlavePath()), {"Coffee", "PCS MYR 4.50"});
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(sink.PageCount(), 1u);
  EXPECT_EQ(worker.LastError(), "");

  // Several submissions before the thread wakes: the newest is shown.
  for (const char* item : {"Tea", "Milk", "Bread"}) worker.Submit(On(pty.SlavePath()), {item});
  ASSERT_TRUE(Eventually([&] { return sink.Shown() == Rows({"Bread", ""}); }));
}

TEST(VFDSerialWorker, TurnsThePagesAboutEveryTwoSeconds) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDSerialWorker worker;
  worker.Submit(On(pty.SlavePath()), {"L1", "L2", "L3"});
  ASSERT_TRUE(sink.WaitForPages(3, 6000));
  const auto pages = sink.Pages();
  EXPECT_EQ(pages[0].Rows, Rows({"L1", "L2"}));
  EXPECT_EQ(pages[1].Rows, Rows({"L3", ""}));
  EXPECT_EQ(pages[2].Rows, Rows({"L1", "L2"}));
  for (std::size_t i = 1; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(Seconds(pages[i].At - pages[i - 1].At), 2.0, 0.5);
  }
  // New text starts again at page 0 at once and stops the turning when it fits.
  worker.Submit(On(pty.SlavePath()), {"Total MYR 9.00"});
  ASSERT_TRUE(Eventually([&] { return sink.Shown() == Rows({"Total MYR 9.00", ""}); }, 1000));
  const std::size_t count = sink.PageCount();
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(sink.PageCount(), count);
}

TEST(VFDSerialWorker, ATemporaryMessageFallsBackWhenItExpires) {
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDSerialWorker worker;
  EXPECT_THROW(worker.SubmitTemporary(On(pty.SlavePath()), {"X"}, 0, {}), std::out_of_range);
  const auto start = TClock::now();
  worker.SubmitTemporary(On(pty.SlavePath()), {"Saved"}, 1200, {"Next customer"});
  ASSERT_TRUE(sink.WaitForPages(2, 4000));
  const auto pages = sink.Pages();
  EXPECT_EQ(pages[0].Rows, Rows({"Saved", ""}));
  EXPECT_EQ(pages[1].Rows, Rows({"Next customer", ""}));
  EXPECT_NEAR(Seconds(pages[1].At - start), 1.2, 0.4);
  // While it shows, even the text already current is taken, so a repeat restarts the time.
  worker.Submit(On(pty.SlavePath()), {"Next customer"});
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(sink.PageCount(), 2u);
}

TEST(VFDSerialWorker, RetriesUntilThePortAppears) {
  TIsolatedFolders folders;  // the COM name is registered in machine settings of this test's own
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDSerialWorker worker;
  TDeveloperLogCapture log;
  worker.Submit(On("COM241"), {"Hello"});
  ASSERT_TRUE(Eventually([&] { return !worker.LastError().empty(); }));
  EXPECT_EQ(worker.LastError(), "Opening COM241: Device Not Found");
  pty.RegisterAs("COM241");
  ASSERT_TRUE(sink.WaitForPages(1, 3500)) << worker.LastError();
  EXPECT_EQ(sink.Shown(), Rows({"Hello", ""}));
  EXPECT_TRUE(Eventually([&] { return worker.LastError().empty(); }));
  // The error went to the developer log once, though it was met on every retry.
  const auto lines = log.Lines(TLogCategory::Serial);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Serial] VFD: Opening COM241: Device Not Found"), 1);

  // Invalid settings are an error of the write, retried like the port.
  TVFDSettings wide = On(pty.SlavePath());
  wide.Columns = 40;
  worker.Submit(wide, {"Hello"});
  EXPECT_TRUE(Eventually([&] { return worker.LastError() == "Use 16 to 20 columns and one or two rows."; }));
  // Switched off: nothing is written and the error clears.
  TVFDSettings off = On(pty.SlavePath());
  off.Enabled = false;
  worker.Submit(off, {"Hidden"});
  EXPECT_TRUE(Eventually([&] { return worker.LastError().empty(); }));
  EXPECT_EQ(sink.PageCount(), 1u);
}

TEST(VFDSerialWorker, TestDisplayWritesAtOnceOrSwitchesTheDisplayOff) {
  TIsolatedFolders folders;
  TPtyPair pty;
  TPoleDisplaySink sink(pty.MasterFd());
  TVFDSerialWorker worker;
  worker.TestDisplay(On(pty.SlavePath()));
  ASSERT_TRUE(sink.WaitForPages(1, 1000));
  EXPECT_EQ(sink.Shown(), Rows({"VFD TEST", "RM 123.45"}));

  TVFDSettings bad = On(pty.SlavePath());
  bad.Rows = 3;
  EXPECT_THROW(worker.TestDisplay(bad), std::invalid_argument);

  try {
    worker.TestDisplay(On("COM242"));
    FAIL() << "a missing port passed the test";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Opening COM242: Device Not Found");
  }
  // The display is off now: a port that turns up later gets nothing.
  pty.RegisterAs("COM242");
  std::this_thread::sleep_for(2500ms);
  EXPECT_EQ(sink.PageCount(), 1u);
  EXPECT_EQ(worker.LastError(), "");
}

TEST(VFDSerialWorker, ADisplayThatReadsNothingNeitherBlocksTheCallerNorTheEnd) {
  TPtyPair pty;  // nobody reads the far end
  auto worker = std::make_unique<TVFDSerialWorker>();
  const auto start = TClock::now();
  for (int i = 0; i < 200; ++i) worker->Submit(On(pty.SlavePath()), {"Item " + std::to_string(i)});
  std::this_thread::sleep_for(200ms);
  worker.reset();
  EXPECT_LT(Seconds(TClock::now() - start), 5.0);
}

TEST(VFDSerialWorker, DrivesADisplayAtTheFarEndOfASocatPair) {
  TSocatPair socat;
  ASSERT_EQ(socat.FEnds.size(), 2u);
  const int display = ::open(socat.FEnds[1].c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(display, 0);
  {
    TPoleDisplaySink sink(display);
    TVFDSerialWorker worker;
    worker.Submit(On(socat.FEnds[0]), {"Coffee", "PCS MYR 4.50"});
    ASSERT_TRUE(sink.WaitForPages(1, 2000)) << worker.LastError();
    worker.Submit(On(socat.FEnds[0]), {"Total MYR 4.50"});
    ASSERT_TRUE(sink.WaitForPages(2, 2000)) << worker.LastError();
    EXPECT_EQ(sink.Pages()[0].Rows, Rows({"Coffee", "PCS MYR 4.50"}));
    EXPECT_EQ(sink.Shown(), Rows({"Total MYR 4.50", ""}));
  }
  ::close(display);
}

}  // namespace
