/*
 * Checks that message boxes asked for on a worker thread are shown and answered on the UI thread,
 * and that the worker gets the answer back. A hook stands in for the real box in some tests and
 * records the request. The UI thread must keep handling events while a worker waits for its
 * answer, either through PumpUntil or inside a modal dialog. The last two tests block the UI
 * thread on purpose and expect the request to fail or the process to abort.
 */
#include "PosDialogs.h"

#include "BaseForm.h"
#include "MainForm.h"
#include "TestApp.h"

#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

class PosDialogsTest : public ::testing::Test {
protected:
  void SetUp() override { TestApp(); }
  // The hook and the main form outlive a test, while the hooks capture test locals by reference
  // and one main form lives on the stack. Both are cleared so that the next test does not reach
  // dead objects.
  void TearDown() override {
    SetPosMessageHook({});
    SetApplicationMainForm(nullptr);
  }
};

// Runs the UI event loop until the future is ready.
template <typename T>
T PumpUntil(std::future<T>& f) {
  // A plain get() would block the thread that has to answer the worker, and neither would finish.
  // Each round waits at most 5 ms and then handles events. The future must come from a task that
  // really started: a deferred one never becomes ready.
  while (f.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return f.get();
}

TEST_F(PosDialogsTest, WorkerMessageIsAnsweredOnTheUiThread) {
  std::atomic<bool> onUi{false};
  TPosMessage seen;
  SetPosMessageHook([&](const TPosMessage& m) {
    onUi = QThread::currentThread() == qApp->thread();
    seen = m;
    return int(mrNo);
  });
  auto result = std::async(std::launch::async, [] {
    return PosMessageDlg("Discard changes?", mtWarning, mbYes | mbNo, 0);
  });
  EXPECT_EQ(PumpUntil(result), mrNo);
  EXPECT_TRUE(onUi);
  EXPECT_TRUE(seen.FromWorker);
  EXPECT_EQ(seen.Text, "Discard changes?");
  EXPECT_EQ(seen.Buttons, unsigned(mbYes | mbNo));
}

TEST_F(PosDialogsTest, MessageBoxFlagsBecomeButtonsAndType) {
  TPosMessage seen;
  SetPosMessageHook([&](const TPosMessage& m) { seen = m; return int(IDRETRY); });
  // This call comes from the test's own thread, so no pumping is needed, and the hook's answer
  // comes back unchanged.
  EXPECT_EQ(PosMessageBox("Printer offline", "Print", MB_RETRYCANCEL | MB_ICONWARNING), IDRETRY);
  EXPECT_EQ(seen.Buttons, unsigned(mbRetry | mbCancel));
  EXPECT_EQ(seen.Type, mtWarning);
  EXPECT_EQ(seen.Caption, "Print");
}

// The real box, called from a worker, opens over the modal dialog that is showing and returns the
// button the user pressed.
TEST_F(PosDialogsTest, RealBoxFromWorkerShowsOverActiveModalDialog) {
  QWidget main;
  main.resize(800, 600);
  main.show();
  SetApplicationMainForm(&main);
  TBaseForm dialog;
  dialog.resize(300, 200);
  QWidget* boxParent = nullptr;
  QString boxText;
  std::future<int> worker;
  // ShowModal blocks until the dialog closes, so the work is queued first and starts once the
  // dialog's event loop runs.
  QTimer::singleShot(0, [&] {
    worker = std::async(std::launch::async, [] { return PosMessageDlg("Paper low", mtWarning, mbYes | mbNo); });
    auto poll = new QTimer(&dialog);
    // The box appears at an unknown moment and runs its own event loop, in which this timer still
    // fires. It is stopped at the first hit so that the box is handled once.
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        poll->stop();
        // Parent and text are read before the click, because the click ends the box.
        boxParent = box->parentWidget();
        boxText = box->text();
        box->button(QMessageBox::Yes)->click();
        // Closing the dialog is put off to a later event, so this handler and the click return
        // first.
        QTimer::singleShot(0, &dialog, [&] { dialog.SetModalResult(mrOk); });
        return;
      }
    });
    poll->start(10);
  });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(PumpUntil(worker), mrYes);
  EXPECT_EQ(boxParent, &dialog);
  EXPECT_EQ(boxText, "Paper low");
}

// The UI thread blocks on a worker that asks for a box: without detection both would wait forever.
TEST_F(PosDialogsTest, WorkerBoxWhileUiThreadWaitsFailsInsteadOfHanging) {
  SetDeadlockIsFatal(false);
  bool hookCalled = false;
  SetPosMessageHook([&](const TPosMessage&) { hookCalled = true; return int(mrOk); });
  int result = -1;
  {
    // The object marks the UI thread as blocked for as long as it lives, so the join must lie
    // inside its scope. The join also makes the worker's write to result visible to the check
    // below.
    TUiThreadWait waiting;
    std::thread worker([&] { result = PosMessageDlg("Sale saved", mtInformation, mbOK); });
    worker.join();
  }
  EXPECT_EQ(result, mrNone);
  // The abandoned request must not show later either.
  QCoreApplication::processEvents();
  EXPECT_FALSE(hookCalled);
}

TEST_F(PosDialogsTest, WorkerBoxWhileUiThreadWaitsAbortsInDebugMode) {
  // The "threadsafe" style runs the test binary afresh for the dying child instead of only
  // forking, which matters in a process that may already have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        SetDeadlockIsFatal(true);
        TUiThreadWait waiting;
        std::thread worker([] { PosMessageDlg("Sale saved", mtInformation, mbOK); });
        worker.join();
      },
      "UI thread waits for workers");
}

}  // namespace
