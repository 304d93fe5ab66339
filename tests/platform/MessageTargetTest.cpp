/*
 * Runs message targets on the test's own thread and sends to them, mostly from other threads. A
 * send blocks its caller until the target's thread pumps and the handler returns, or until the
 * target goes away and the send comes back with 0. The tests therefore start a sender, pump until
 * its future or counter says it is finished, and only then check the answers. Small subclasses
 * override Post to signal when a send is queued, or to hold it back, so that the order of events
 * across threads is fixed rather than left to timing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Event.h"
#include "platform/MessageTarget.h"
#include "platform/testing/QueueMessageTarget.h"

namespace {

using platform::LParam;
using platform::LResult;
using platform::QueueMessageTarget;
using platform::WParam;

TEST(MessageTarget, SendRunsTheHandlerOnTheTargetThreadAndReturnsItsResult) {
  std::thread::id handlerThread;
  QueueMessageTarget target([&](const platform::Message& message) -> LResult {
    const unsigned msg = message.id;
    const platform::WParam w = message.wParam;
    const platform::LParam l = message.lParam;
    handlerThread = std::this_thread::get_id();
    // For id 1000, wParam 5 and lParam 3 this gives (1000 + 5) * 3 = 3015, so a lost or swapped
    // argument changes the answer.
    return static_cast<LResult>(msg + w) * l;
  });
  auto result = std::async(std::launch::async, [h = target.Handle()] {
    return platform::Send(h, 1000, 5, 3);
  });
  // The future becomes ready slightly after the handler has returned, when no further message may
  // come. The pump's time limit lets the loop look at the future again instead of sleeping on.
  while (result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    target.PumpWait(std::chrono::milliseconds(20));
  EXPECT_EQ(result.get(), 3015);
  EXPECT_EQ(handlerThread, std::this_thread::get_id());
}

TEST(MessageTarget, ABodyReachesTheHandlerOnlyAsItsOwnTypeAndWhatTheHandlerTakesIsGone) {
  struct Numbers : platform::MessageBody {
    std::vector<int> values;
  };
  struct Other : platform::MessageBody {};
  // Each outcome has its own answer: -1 for a body of type Other, -2 for no Numbers body,
  // otherwise the sum of the values.
  QueueMessageTarget target([](const platform::Message& message) -> LResult {
    if (message.Body<Other>() != nullptr) return -1;
    auto* numbers = message.Body<Numbers>();
    if (numbers == nullptr) return -2;
    LResult sum = 0;
    for (int v : numbers->values) sum += v;
    // The body is the sender's own object, not a copy, so clearing it here is what the sender sees
    // as an empty vector after the send.
    numbers->values.clear();  // the handler keeps what it takes
    return sum;
  });
  Numbers numbers;
  numbers.values = {1, 2, 3};
  // The lambda borrows numbers by reference. The test thread leaves it alone until get() has
  // returned, so the handler and the checks don't touch it at the same time.
  auto sent = std::async(std::launch::async, [&numbers, h = target.Handle()] { return platform::Send(h, 7, numbers); });
  while (sent.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    target.PumpWait(std::chrono::milliseconds(10));
  EXPECT_EQ(sent.get(), 6);
  EXPECT_TRUE(numbers.values.empty());
  // This send comes from the target's own thread and needs no pump. Both Body calls give null,
  // which leads to -2.
  EXPECT_EQ(platform::Send(target.Handle(), 7), -2) << "a message without a body";
  Other other;
  EXPECT_EQ(platform::Send(target.Handle(), 7, other), -1);
}

TEST(MessageTarget, SendFromTheTargetsOwnThreadRunsDirectly) {
  int calls = 0;
  QueueMessageTarget target([&](const platform::Message&) -> LResult { return ++calls; });
  EXPECT_EQ(platform::Send(target.Handle(), 1, 0, 0), 1);
  // The send above was answered without passing through the queue, so nothing is left to pump.
  EXPECT_EQ(target.PumpPending(), 0u);
}

TEST(MessageTarget, RegistryKnowsLiveTargetsOnly) {
  platform::TargetHandle handle;
  {
    // A null handler is enough here, because no message is delivered to these targets.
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
  void Post(platform::PendingSend& send) override {
    // The base class queues the send first and the event is set afterwards. The other way round,
    // the test could wake and destroy the target before the send was in the queue.
    QueueMessageTarget::Post(send);
    posted.Set();
  }
};

TEST(MessageTarget, DestroyingATargetReleasesWaitingSenders) {
  std::atomic<bool> ran{false};
  auto target = std::make_unique<ObservedTarget>([&](const platform::Message&) -> LResult {
    ran = true;
    return 7;
  });
  // The sender holds only the handle, by value, so the unique_ptr stays with the test thread,
  // which can destroy the target while the send waits.
  auto sender = std::async(std::launch::async, [h = target->Handle()] {
    return platform::Send(h, 1, 0, 0);
  });
  target->posted.Wait();
  target.reset();  // never pumped
  // The handler would have answered 7, so 0 shows that the send was released by the destruction.
  EXPECT_EQ(sender.get(), 0);
  EXPECT_FALSE(ran.load());
}

TEST(MessageTarget, DestroyingATargetWaitsForASendBeingHandedOverAndReleasesIt) {
  // The target's thread destroys the target while a sender is still inside Post: the destruction
  // sleeps until Post is through, then releases that sender with 0 without running its message.
  platform::Event inPost;
  std::atomic<bool> postDone{false};
  class SlowPostTarget : public QueueMessageTarget {
   public:
    SlowPostTarget(Handler handler, platform::Event& entered, std::atomic<bool>& done)
        : QueueMessageTarget(std::move(handler)), m_entered(entered), m_done(done) {}
    // Unregistering has to happen in this destructor. Once it ends, the members and this class's
    // Post override are gone, while a sender could still be running in them.
    ~SlowPostTarget() override { Unregister(); }  // Post uses this class's members

   protected:
    void Post(platform::PendingSend& send) override {
      // Lets the test thread go on to destroy the target. Without this signal it would keep
      // waiting, the handle would stay registered and the loop below would not end.
      m_entered.Set();
      // Hands the send over only once the target's thread has begun to leave.
      while (platform::IsTarget(Handle())) std::this_thread::yield();
      QueueMessageTarget::Post(send);
      // Set only after the base class has taken the send, so finding it true right after reset()
      // proves that the destruction waited for Post.
      m_done = true;
    }

   private:
    platform::Event& m_entered;
    std::atomic<bool>& m_done;
  };
  std::atomic<bool> ran{false};
  auto target = std::make_unique<SlowPostTarget>(
      [&](const platform::Message&) -> LResult {
        ran = true;
        return 7;
      },
      inPost, postDone);
  // Copied out beforehand because the last check still needs the handle after the target is gone.
  const platform::TargetHandle handle = target->Handle();
  auto sender = std::async(std::launch::async, [handle] { return platform::Send(handle, 1, 0, 0); });
  inPost.Wait();
  target.reset();
  EXPECT_TRUE(postDone) << "the target went while a sender was still handing its send over";
  EXPECT_EQ(sender.get(), 0);
  EXPECT_FALSE(ran);
  EXPECT_EQ(platform::Send(handle, 1, 0, 0), 0);
}

TEST(MessageTarget, NestedPumpInsideAHandlerServesOtherSenders) {
  // The first message's handler runs a nested loop (like a modal dialog) that must handle a second
  // sender's message before the first handler returns.
  std::atomic<int> nestedHandled{0};
  // Declared outside the handler so that the thread outlives the handler's call and can be joined
  // after the first send is answered.
  std::thread secondSender;
  QueueMessageTarget* self = nullptr;
  QueueMessageTarget target([&](const platform::Message& message) -> LResult {
    const unsigned msg = message.id;
    if (msg == 1) {
      // Started from inside the first handler, so message 2 can only arrive while that handler is
      // still running. Only the nested pump can serve it, and its handler call ends the nested
      // loop by raising nestedHandled.
      secondSender = std::thread([h = self->Handle()] { EXPECT_EQ(platform::Send(h, 2, 0, 0), 2); });
      while (nestedHandled.load() == 0) self->PumpWait();
      return 1;
    }
    ++nestedHandled;
    return 2;
  });
  // Must be set before the first send, since the handler reaches the target through this pointer.
  self = &target;
  auto first = std::async(std::launch::async, [h = target.Handle()] { return platform::Send(h, 1, 0, 0); });
  while (first.wait_for(std::chrono::seconds(0)) != std::future_status::ready) target.PumpWait(std::chrono::milliseconds(50));
  EXPECT_EQ(first.get(), 1);
  secondSender.join();
  EXPECT_EQ(nestedHandled.load(), 1);
}

TEST(MessageTarget, ManySendersEachGetTheirOwnAnswer) {
  constexpr int kSenders = 6, kEach = 200;
  QueueMessageTarget target([](const platform::Message& message) -> LResult {
    const platform::WParam w = message.wParam;
    const platform::LParam l = message.lParam;
    // Sender 3 in its round 40 expects 3 + 40 = 43.
    return static_cast<LResult>(w) + l;
  });
  std::atomic<int> done{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&, s, h = target.Handle()] {
      // A sender waits for each answer before sending again, so at most kSenders sends are
      // outstanding at once.
      for (int i = 0; i < kEach; ++i)
        if (platform::Send(h, 1, static_cast<WParam>(s), i) != s + i) ++wrong;
      // Count first, then wake. PumpWait has no time limit here, so after the last answer the loop
      // would sleep on without the wake-up, and a wake-up before the count could find the old
      // value.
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
  QueueMessageTarget target([](const platform::Message&) -> LResult { throw std::runtime_error("handler failed"); });
  auto sender = std::async(std::launch::async, [h = target.Handle()] { return platform::Send(h, 1, 0, 0); });
  bool thrown = false;
  // The loop goes on after the exception, because the sender's thread may need a moment more to
  // return from Send.
  while (sender.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    try {
      target.PumpWait(std::chrono::milliseconds(20));
    } catch (const std::runtime_error&) {
      thrown = true;  // the failure surfaces on the target's thread, where the handler ran
    }
  }
  // A handler that throws has no result to give, so its sender gets 0, as with a target that is
  // gone.
  EXPECT_EQ(sender.get(), 0);
  EXPECT_TRUE(thrown);
}

TEST(MessageTarget, OneWakeUpServesEveryQueuedSendInOrder) {
  // Sends queued while the target's thread is busy are all handled by the next pump, in the order
  // they were queued, and each sender gets its own answer.
  constexpr int kSenders = 5;
  std::vector<int> order;
  platform::Event posted[kSenders];
  // A plain int is enough: one sender at a time gets here, since the next starts only after the
  // previous one's event is set, and the increment comes before that Set.
  int postedCount = 0;
  class CountingTarget : public QueueMessageTarget {
   public:
    using QueueMessageTarget::QueueMessageTarget;
    // Must be assigned before the first send, because calling an empty std::function throws.
    std::function<void()> onPost;

   protected:
    void Post(platform::PendingSend& send) override {
      QueueMessageTarget::Post(send);
      onPost();
    }
  };
  CountingTarget target([&](const platform::Message& message) -> LResult {
    const platform::WParam w = message.wParam;
    order.push_back(static_cast<int>(w));
    return static_cast<LResult>(w) * 10;
  });
  target.onPost = [&] { posted[postedCount++].Set(); };
  std::vector<std::future<LResult>> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.push_back(std::async(std::launch::async, [s, h = target.Handle()] {
      return platform::Send(h, 1, static_cast<WParam>(s), 0);
    }));
    posted[s].Wait();  // queued before the next sender starts
  }
  // The count returned is the number of sends handled, so all five were served by this single
  // call.
  EXPECT_EQ(target.PumpWait(), static_cast<std::size_t>(kSenders));
  for (int s = 0; s < kSenders; ++s) EXPECT_EQ(senders[s].get(), s * 10);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

}  // namespace
