/*
 * Checks the tick timers and the busy window against a fake clock, so their time moves only where
 * a test advances it. The timer tests question the interval and the countdown directly. The dialog
 * tests drive the controller by hand through Poll, then a real form, which needs the running event
 * loop. The last test covers the one slot that ShowLoading, frmLoading and FreeLoading share; it
 * expects the slot empty at the start and leaves it empty.
 */
#include "LoadingDialog.fm.h"
#include "MessageRecorder.h"
#include "TestApp.h"
#include "TickTimers.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "FakeClock.h"

namespace {

using namespace std::chrono_literals;

TEST(TickTimers, IntervalIsDueOncePerPeriodAndNeverCatchesUp) {
  TFakeClock clock;
  TTickInterval interval(clock.TickSource(), 200);
  // The limit is inclusive: 199 ms is one short of the period, and the next millisecond makes it
  // due. Asking uses up the due state, so a second question at the same instant answers false.
  clock.Advance(199ms);
  EXPECT_FALSE(interval.Due());
  clock.Advance(1ms);
  EXPECT_TRUE(interval.Due());
  EXPECT_FALSE(interval.Due());
  clock.Advance(1000ms);  // a late poll: one due, not five
  EXPECT_TRUE(interval.Due());
  EXPECT_FALSE(interval.Due());
}

TEST(TickTimers, CountdownReadsWholeSecondsLeft) {
  TFakeClock clock;
  TTickCountdown countdown(clock.TickSource());
  EXPECT_EQ(countdown.RemainingSeconds(), 0);
  countdown.Start(3);
  std::vector<int> seen;
  // Each sample is taken before its 500 ms step, at 0, 500 and so on to 3500 ms. Part seconds
  // round up: 2500 ms left still reads 3, 2000 reads 2, 500 reads 1.
  for (int step = 0; step < 8; ++step) {
    seen.push_back(countdown.RemainingSeconds());
    clock.Advance(500ms);
  }
  EXPECT_EQ(seen, (std::vector<int>{3, 3, 2, 2, 1, 1, 0, 0}));
  EXPECT_FALSE(countdown.Running());
  countdown.Start(65);
  // 64,999 ms remain here, which still rounds up to 65.
  clock.Advance(1ms);
  EXPECT_EQ(countdown.RemainingSeconds(), 65);
  countdown.Stop();
  EXPECT_EQ(countdown.RemainingSeconds(), 0);
}

TEST(LoadingDialog, LargeCircleMovesEvery200Milliseconds) {
  TFakeClock clock;
  TLoadingDialogController controller(clock.TickSource());
  auto sizes = [&] {
    return std::vector<int>{controller.CircleSize(1), controller.CircleSize(2), controller.CircleSize(3)};
  };
  EXPECT_EQ(controller.CurrentIndex(), 0);
  EXPECT_EQ(sizes(), (std::vector<int>{12, 12, 12}));
  std::vector<int> indexes;
  // Polls fall at 100 to 800 ms and the index moves at 200, 400, 600 and 800. After 3 it returns
  // to 1, so 0 occurs only before the first move.
  for (int step = 0; step < 8; ++step) {
    clock.Advance(100ms);
    controller.Poll();
    indexes.push_back(controller.CurrentIndex());
  }
  EXPECT_EQ(indexes, (std::vector<int>{0, 1, 1, 2, 2, 3, 3, 1}));
  EXPECT_EQ(sizes(), (std::vector<int>{15, 12, 12}));
}

TEST(LoadingDialog, WindowShowsTheMessageAsPlainTextAndPulses) {
  TestApp();
  TMessageRecorder messages;  // pictures may be absent here
  TFakeClock clock;
  TfrmLoading form(nullptr, "HOURGLASS", "<b>Closing Counter</b>", clock.TickSource());
  EXPECT_EQ(form.lblMessage->textFormat(), Qt::PlainText);
  EXPECT_EQ(form.lblMessage->text(), "<b>Closing Counter</b>");
  EXPECT_EQ(form.shpCircle1->width(), 12);
  form.Show();
  EXPECT_TRUE(form.isVisible());
  clock.Advance(200ms);
  // The fake clock has already jumped, but the form reacts from the event loop, so this allows up
  // to 5 seconds of real time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.shpCircle1->width() == 15; }, 5000));
  EXPECT_EQ(form.shpCircle2->width(), 12);
}

TEST(LoadingDialog, OneBusyWindowInTheSlot) {
  TestApp();
  TMessageRecorder messages;
  EXPECT_EQ(frmLoading(), nullptr);
  // QPointer turns null when its object is destroyed, so the test can see the first window go
  // without touching freed memory.
  QPointer<TfrmLoading> first = &ShowLoading(nullptr, "HOURGLASS", "Loading");
  EXPECT_EQ(frmLoading(), first.data());
  EXPECT_TRUE(first->isVisible());
  TfrmLoading& second = ShowLoading(nullptr, "PAYMENT_PROCESSING", "Refunding");
  EXPECT_TRUE(first.isNull());  // freed when the next one took its place
  EXPECT_EQ(frmLoading(), &second);
  FreeLoading();
  EXPECT_EQ(frmLoading(), nullptr);
  FreeLoading();  // an empty slot: nothing

  // A window freed by its owner leaves the slot empty, not dangling.
  auto owner = std::make_unique<QWidget>();
  ShowLoading(owner.get(), "HOURGLASS", "Loading");
  owner.reset();
  EXPECT_EQ(frmLoading(), nullptr);
}

}  // namespace
