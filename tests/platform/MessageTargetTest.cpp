#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageTarget.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::QueueMessageTarget;
using platform::WParam;

TEST(MessageTarget, SendRunsTheHandlerOnTheTargetThreadAndReturnsItsResult) {
  std::thread::id handlerThread;
  QueueMessageTarget target([&](unsigned msg, WParam w, LParam l) -> LResult {
    handlerThread = std::this_thread::get_id();
    return static_cast<LResult>(msg + w) * l;
  });
  auto result = std::async(std::launch::async, [h = target.Handle()] {
    return platform::Send(h, 1000, 5, 3);
  });
  while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    target.PumpWait(std::chrono::milliseconds(20));
  EXPECT_EQ(result.get(), 3015);
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(MessageTarget, SendFromTheTargetsOwnThreadRunsDirectly) {
  int calls = 0;
  QueueMessageTarget target([&](unsigned, WParam, LParam) -> LResult { return ++calls; });
  EXPECT_EQ(platform::Send(target.Handle(), 1, 0, 0), 1);
  EXPECT_EQ(target.PumpPending(), 0u);
}

TEST(MessageTarget, RegistryKnowsLiveTargetsOnly) {
  platform::TargetHandle handle;
  {
    QueueMessageTarget target(nullptr);
    handle = target.Handle();
    EXPECT_TRUE(platform::IsTarget(handle));
    QueueMessageTarget second(nullptr);
    EXPECT_NE(second.Handle(), handle);
  }
  EXPECT_FALSE(platform::IsTarget(handle));
  EXPECT_FALSE(platform::IsTarget(platform::kNoTarget));
  EXPECT_EQ(platform::Send(handle, 1, 0, 0), 0) << "a send to a gone target runs nothing";
  QueueMessageTarget later(nullptr);
  EXPECT_NE(later.Handle(), handle) << "handles are never reused";
}

// Tells the test when a send has reached the queue.
class ObservedTarget : public QueueMessageTarget {
 public:
  using QueueMessageTarget::QueueMessageTarget;
  platform::Event posted;

 protected:
  void Post(std::shared_ptr<platform::PendingSend> send) override {
    QueueMessageTarget::Post(std::move(send));
    posted.Set();
  }
};

TEST(MessageTarget, DestroyingATargetReleasesWaitingSenders) {
  std::atomic<bool> ran{false};
  auto target = std::make_unique<ObservedTarget>([&](unsigned, WParam, LParam) -> LResult {
    ran = true;
    return 7;
  });
  auto sender = std::async(std::launch::async, [h = target->Handle()] {
    return platform::Send(h, 1, 0, 0);
  });
  target->posted.Wait();
  target.reset();  // never pumped
  EXPECT_EQ(sender.get(), 0);
  EXPECT_FALSE(ran.load());
}

TEST(MessageTarget, NestedPumpInsideAHandlerServesOtherSenders) {
  // The first message's handler runs a nested loop (like a modal dialog) that must handle a second
  // sender's message before the first handler returns.
  std::atomic<int> nestedHandled{0};
  std::thread secondSender;
  QueueMessageTarget* self = nullptr;
  QueueMessageTarget target([&](unsigned msg, WParam, LParam) -> LResult {
    if (msg == 1) {
      secondSender = std::thread([h = self->Handle()] { EXPECT_EQ(platform::Send(h, 2, 0, 0), 2); });
      while (nestedHandled.load() == 0) self->PumpWait();
      return 1;
    }
    ++nestedHandled;
    return 2;
  });
  self = &target;
  auto first = std::async(std::launch::async, [h = target.Handle()] { return platform::Send(h, 1, 0, 0); });
  while (first.wait_for(std::chrono::seconds(0)) != std::future_status::ready) target.PumpWait(std::chrono::milliseconds(50));
  EXPECT_EQ(first.get(), 1);
  secondSender.join();
  EXPECT_EQ(nestedHandled.load(), 1);
}

TEST(MessageTarget, ManySendersEachGetTheirOwnAnswer) {
  constexpr int kSenders = 6, kEach = 200;
  QueueMessageTarget target([](unsigned, WParam w, LParam l) -> LResult { return static_cast<LResult>(w) + l; });
  std::atomic<int> done{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s, h = target.Handle()] {
      for (int i = 0; i < kEach; ++i)
        if (platform::Send(h, 1, static_cast<WParam>(s), i) != s + i) ++wrong;
      ++done;
      target.Wake();
    });
  while (done.load() < kSenders) target.PumpWait();
  for (auto& t : senders) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace

namespace {

TEST(MessageTarget, AFailingHandlerStillReleasesItsSender) {
  QueueMessageTarget target([](unsigned, WParam, LParam) -> LResult { throw std::runtime_error("handler failed"); });
  auto sender = std::async(std::launch::async, [h = target.Handle()] { return platform::Send(h, 1, 0, 0); });
  bool thrown = false;
  while (sender.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    try {
      target.PumpWait(std::chrono::milliseconds(20));
    } catch (const std::runtime_error&) {
      thrown = true;  // the failure surfaces on the target's thread, where the handler ran
    }
  }
  EXPECT_EQ(sender.get(), 0);
  EXPECT_TRUE(thrown);
}

}  // namespace
