#pragma once
// A message target pumped by a plain loop on its thread, for tests and benchmark drivers. Never
// included by the program.
//
// Contract
//   - Sends wait in a queue, in the order they were posted, until PumpPending or PumpWait runs
//     them on the target's thread; both may be called again from inside a handler (a nested
//     loop), which goes on with the sends the outer pump had taken.
//   - A post wakes a sleeping PumpWait once; sends posted while the pump runs join the batch it
//     takes next.
//   - Otherwise a MessageTarget (MessageTarget.h): destroying it releases the senders still queued.
//
// Header only: the platform library's code holds no testing view.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/MessageTarget.h"

namespace platform {

class QueueMessageTarget : public MessageTarget {
 public:
  using Handler = std::function<LResult(const Message& message)>;

  explicit QueueMessageTarget(Handler handler) : m_handler(std::move(handler)) {}
  ~QueueMessageTarget() override { Unregister(); }

  LResult HandleMessage(const Message& message) override {
    return m_handler ? m_handler(message) : 0;
  }

  // Runs every send queued so far; never blocks. Returns how many ran. Target's thread only.
  std::size_t PumpPending() {
    // The batch is a member, so that a pump nested in a handler goes on where the outer one was.
    std::size_t ran = 0;
    for (;;) {
      if (m_batchNext >= m_batch.size()) {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty()) return ran;
        m_batch.clear();
        m_batchNext = 0;
        m_batch.swap(m_queue);
      }
      Dispatch(*m_batch[m_batchNext++]);
      ++ran;
    }
  }

  // Waits until a send is queued, Wake() is called or the timeout (when given) passes, then runs
  // what is queued. Returns how many ran. Target's thread only.
  std::size_t PumpWait(std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    {
      std::unique_lock<std::mutex> lock(m_queueMutex);
      const auto until =
          std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
      while (m_queue.empty() && !m_woken && m_batchNext >= m_batch.size()) {
        m_sleeping = true;
        if (!timeout) {
          m_queueChanged.wait(lock);
        } else if (m_queueChanged.wait_until(lock, until) == std::cv_status::timeout) {
          break;
        }
      }
      m_sleeping = false;
      m_woken = false;
    }
    return PumpPending();
  }

  // Makes a current or the next PumpWait return. Any thread.
  void Wake() {
    bool wake;
    {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      m_woken = true;
      wake = std::exchange(m_sleeping, false);
    }
    if (wake) m_queueChanged.notify_one();
  }

 protected:
  void Post(PendingSend& send) override {
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      m_queue.push_back(&send);
      // One wake-up for a sleeping pump; later sends join the batch it will take.
      wake = std::exchange(m_sleeping, false);
    }
    if (wake) m_queueChanged.notify_one();
  }

 private:
  Handler m_handler;
  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  // Sends are taken in batches: a pump swaps the whole queue out and runs it; both vectors keep
  // their memory. The sends are their senders' (PendingSend.h), pointed at, not owned.
  std::vector<PendingSend*> m_queue;
  std::vector<PendingSend*> m_batch;
  std::size_t m_batchNext = 0;
  bool m_woken = false;
  bool m_sleeping = false;  // a pump waits for the condition: a Post must notify
};

}  // namespace platform
