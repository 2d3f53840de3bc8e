#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// Worker threads for short background jobs (network probes). Destruction asks running jobs to stop
// (Cancelled() turns true) and waits for them.
class TBackgroundTasks {
public:
  TBackgroundTasks() = default;
  ~TBackgroundTasks();
  TBackgroundTasks(const TBackgroundTasks&) = delete;
  TBackgroundTasks& operator=(const TBackgroundTasks&) = delete;

  void Run(std::function<void()> work);
  const std::atomic<bool>& Cancelled() const { return FCancelled; }

private:
  std::atomic<bool> FCancelled{false};
  std::mutex FLock;
  struct TJob {
    std::thread Thread;
    std::shared_ptr<std::atomic<bool>> Done;
  };
  std::list<TJob> FJobs;
};

// Queues work to the UI thread (the thread of the application object).
void PostToUiThread(std::function<void()> work);
// From a worker thread: runs `work` on the UI thread and waits for it; what it throws is thrown
// here. The UI thread must keep processing events meanwhile (a modal window, not a join).
void RunOnUiThreadAndWait(const std::function<void()>& work);
