/*
 * Checks both kinds of event with real threads, counting in an atomic how many waits succeeded,
 * and checks that shared ownership keeps an event alive.
 */
#include "SyncEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

TEST(SyncEvent, ManualResetStaysSetUntilResetAndReleasesEveryWaiter) {
  const TEventPtr event = MakeManualResetEvent();
  EXPECT_FALSE(event->WaitFor(0));
  EXPECT_FALSE(event->WaitFor(20));
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([event, &released] { released += event->WaitFor(5000) ? 1 : 0; });
  // The threads may or may not be waiting yet; the flag stays set, so late ones pass as well.
  event->Set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released, 3);
  EXPECT_TRUE(event->IsSet());
  event->Reset();
  EXPECT_FALSE(event->WaitFor(0));
}

TEST(SyncEvent, AutoResetLetsOneWaiterThroughPerSet) {
  const TEventPtr event = MakeAutoResetEvent();
  event->Set();
  EXPECT_TRUE(event->WaitFor(0));
  EXPECT_FALSE(event->WaitFor(0));
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i)
    waiters.emplace_back([event, &released] { released += event->WaitFor(300) ? 1 : 0; });
  // Lets both threads reach their wait. One takes the Set, and the other runs into its 300 ms
  // time-out and adds 0.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  event->Set();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(released, 1);
}

TEST(SyncEvent, AWorkerKeepsItsEventAfterTheOwnerLetGo) {
  TEventPtr owner = MakeManualResetEvent();
  // Watches the event without keeping it alive.
  std::weak_ptr<TEvent> watch = owner;
  std::thread worker([event = owner] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event->Set();
    EXPECT_TRUE(event->WaitFor(0));
  });
  owner.reset();  // the window is gone while the worker still runs
  worker.join();
  // The worker's captured copy was the last owner, so the event goes with it.
  EXPECT_TRUE(watch.expired());
}
