#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "tools/quorvex-scan/LockedMessageTarget.h"

namespace {

using platform::LResult;
using platform::WParam;
using quorvex_scan::LockedMessageTarget;

TEST(LockedMessageTarget, RunsTheHandlerOnTheSenderThreadInOrderAndOneAtATime) {
  // Several senders; each sender's own messages must arrive in the order sent, the handler must
  // never run twice at once, and a send returns only once its handler has run.
  constexpr int kSenders = 4, kEach = 500;
  std::vector<int> lastSeen(kSenders, -1);
  std::atomic<int> inside{0};
  bool overlap = false, outOfOrder = false, onTargetThread = false;
  const auto targetThread = std::this_thread::get_id();
  LockedMessageTarget target([&](const platform::Message& message) -> LResult {
    const platform::WParam w = message.wParam;
    const platform::LParam l = message.lParam;
    if (inside.fetch_add(1) != 0) overlap = true;
    if (std::this_thread::get_id() == targetThread) onTargetThread = true;
    if (lastSeen[w] != l - 1) outOfOrder = true;
    lastSeen[w] = static_cast<int>(l);
    inside.fetch_sub(1);
    return l + 1;
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s, h = target.Handle()] {
      for (int i = 0; i < kEach; ++i) {
        if (platform::Send(h, 1, static_cast<WParam>(s), i) != i + 1) ++wrong;
        // The handler has already taken this message when the send returns.
        auto lock = target.Lock();
        if (lastSeen[s] != i) ++wrong;
      }
    });
  for (auto& t : senders) t.join();  // no pumping: the target's thread does nothing
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_FALSE(overlap);
  EXPECT_FALSE(outOfOrder);
  EXPECT_FALSE(onTargetThread);
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(lastSeen[s], kEach - 1);
}

TEST(LockedMessageTarget, AHandlerWakesTheOwner) {
  int handled = 0;
  LockedMessageTarget* self = nullptr;
  LockedMessageTarget target([&](const platform::Message& message) -> LResult {
    const unsigned msg = message.id;
    ++handled;
    if (msg == 2) self->Wake();
    return 0;
  });
  self = &target;
  std::thread sender([h = target.Handle()] {
    platform::Send(h, 1, 0, 0);
    platform::Send(h, 2, 0, 0);
  });
  while (!target.Wait(std::chrono::seconds(1))) {
  }
  EXPECT_EQ(target.Lock() ? handled : -1, 2) << "woken only by the second message";
  sender.join();
}

TEST(LockedMessageTarget, AGoneTargetRunsNothing) {
  platform::TargetHandle handle;
  int handled = 0;
  {
    LockedMessageTarget target([&](const platform::Message&) -> LResult { return ++handled; });
    handle = target.Handle();
    EXPECT_EQ(std::async(std::launch::async, [handle] { return platform::Send(handle, 1, 0, 0); }).get(), 1);
  }
  EXPECT_FALSE(platform::IsTarget(handle));
  EXPECT_EQ(platform::Send(handle, 1, 0, 0), 0);
  EXPECT_EQ(handled, 1);
}


TEST(LockedMessageTarget, DestroyingItWaitsForTheHandlerRunningOnASender) {
  // The owner destroys the target while a handler runs on a sender's thread: the destruction
  // sleeps until that handler has returned, the sender gets its answer, and later sends run
  // nothing.
  platform::Event inHandler;
  std::atomic<bool> handlerDone{false};
  std::atomic<int> handled{0};
  platform::TargetHandle handle = platform::kNoTarget;
  auto target = std::make_unique<LockedMessageTarget>([&](const platform::Message&) -> LResult {
    ++handled;
    inHandler.Set();
    // Returns only once the owner has begun to destroy the target.
    while (platform::IsTarget(handle)) std::this_thread::yield();
    handlerDone = true;
    return 5;
  });
  handle = target->Handle();
  auto sender = std::async(std::launch::async, [handle] { return platform::Send(handle, 1, 0, 0); });
  inHandler.Wait();
  target.reset();
  EXPECT_TRUE(handlerDone) << "the target went while its handler still ran";
  EXPECT_EQ(sender.get(), 5);
  EXPECT_EQ(platform::Send(handle, 1, 0, 0), 0);
  EXPECT_EQ(handled, 1);
}

}  // namespace
