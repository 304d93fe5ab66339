/*
 * Exercises an event that stays set until it is reset, first on one thread and then between
 * threads, including the wait on two events that returns the position of the one set. The threaded
 * tests have no time limit, so a missed wake-up shows as a hang in join, not as a failed
 * expectation.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Event.h"

namespace {

using platform::Event;

TEST(Event, ManualResetStaysSignalledUntilReset) {
  Event e;
  EXPECT_FALSE(e.IsSet());
  e.Set();
  EXPECT_TRUE(e.IsSet());
  e.Wait();  // returns at once
  EXPECT_TRUE(e.IsSet()) << "a wait must not consume a manual-reset event";
  e.Reset();
  EXPECT_FALSE(e.IsSet());
  Event initially(true);
  EXPECT_TRUE(initially.IsSet());
}

TEST(Event, WaitAnyReportsWhichAndFirstWinsWhenBoth) {
  Event a, b;
  b.Set();
  EXPECT_EQ(Event::WaitAny(a, b), 1);
  a.Set();
  EXPECT_EQ(Event::WaitAny(a, b), 0);
  EXPECT_EQ(Event::WaitAny(b, a), 0) << "the first argument wins, whichever event it is";
  b.Reset();
  EXPECT_EQ(Event::WaitAny(a, b), 0);
  EXPECT_EQ(Event::WaitAny(b, a), 1);
}

TEST(Event, OneSetReleasesEveryWaiter) {
  Event go;
  Event other;
  constexpr int kWaiters = 8;
  std::atomic<int> released{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i)
    threads.emplace_back([&, i] {
      // Odd threads use Wait and even ones WaitAny, four of each, so one Set must release both
      // kinds.
      if (i % 2)
        go.Wait();
      else
        EXPECT_EQ(Event::WaitAny(other, go), 1);
      ++released;
    });
  go.Set();
  for (auto& t : threads) t.join();
  EXPECT_EQ(released.load(), kWaiters);
}

TEST(Event, NoSetIsLostAgainstARacingWaiter) {
  // Many rounds of set-after-wait-began; a lost wake-up would hang the join.
  for (int round = 0; round < 500; ++round) {
    Event a, b;
    // Even rounds set a and expect 0, odd rounds set b and expect 1.
    std::thread waiter([&] { EXPECT_EQ(Event::WaitAny(a, b), round % 2); });
    (round % 2 ? b : a).Set();
    waiter.join();
  }
}

}  // namespace
