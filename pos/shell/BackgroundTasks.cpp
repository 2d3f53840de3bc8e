/*
 * Keeps one thread per job in a list guarded by FLock, each job raising its own Done flag as its
 * last act, and lets workers hand work to the UI thread with or without waiting for it.
 */
#include "BackgroundTasks.h"

#include <PosDialogs.h>

#include <QCoreApplication>

#include <future>
#include <memory>

TBackgroundTasks::~TBackgroundTasks() {
  // Set before the joins, so a job that polls Cancelled() can end early.
  FCancelled = true;
  TUiThreadWait waiting;
  std::lock_guard lock(FLock);
  for (TJob& job : FJobs) job.Thread.join();
}

void TBackgroundTasks::Run(std::function<void()> work) {
  std::lock_guard lock(FLock);
  // Reap finished jobs only; a job still running is never waited for here.
  for (auto it = FJobs.begin(); it != FJobs.end();) {
    // Done is the thread's last step, so this join hardly waits.
    if (*it->Done) {
      it->Thread.join();
      it = FJobs.erase(it);
    } else {
      ++it;
    }
  }
  auto done = std::make_shared<std::atomic<bool>>(false);
  FJobs.push_back({std::thread([work = std::move(work), done] {
                     work();
                     *done = true;
                   }),
                   done});
}

void PostToUiThread(std::function<void()> work) {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

void RunOnUiThreadAndWait(const std::function<void()>& work) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  // The reference to work stays valid because get() below holds this call until the work has run.
  // The promise is shared because set_value may still be returning when the waiter wakes.
  PostToUiThread([&work, done] {
    try {
      work();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  });
  finished.get();
}
