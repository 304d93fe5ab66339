#pragma once
// Message targets: the receivers of the engine's synchronous messages (a window, or the headless
// scanner's main loop).
//
// Contract
//   - A target is created and destroyed on one thread, its own thread. Creating it registers it
//     under a handle that is never reused; destroying it unregisters it.
//   - Send(handle, message, wParam, lParam) runs the target's HandleMessage on the target's own
//     thread and returns its result, blocking the sending thread until then. A send from the
//     target's own thread calls HandleMessage directly. Sends from several threads are handled one
//     at a time, in the order the target's thread picks them up.
//   - The target's thread handles sends whenever it pumps, also from a nested loop inside a
//     handler (a modal dialog), so a send never waits for an outer handler to return.
//   - IsTarget(handle) asks the registry whether the handle names a live target.
//   - A send to a handle that names no live target returns 0 at once without running anything.
//     When a target is destroyed while sends to it are still waiting, those senders are released
//     with 0 and their messages are never handled.
//   - Pointers carried in wParam/lParam are valid only during the send; the handler copies what it
//     keeps.
//
// A concrete target implements HandleMessage and Post: Post hands a waiting send over to the
// target's thread (a queue, the toolkit's event queue), quickly and without sending; that thread
// later calls Dispatch with it. A derived class calls Unregister() first thing in its destructor,
// so that no send reaches a half-destroyed object.
#include <cstddef>
#include <cstdint>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

namespace platform {

constexpr unsigned WM_USER = 0x0400;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Names a target. 0 names none.
using TargetHandle = std::uint64_t;
constexpr TargetHandle kNoTarget = 0;

LResult Send(TargetHandle target, unsigned message, WParam wParam, LParam lParam);
bool IsTarget(TargetHandle target);

// One send waiting for its target's thread.
class PendingSend {
 public:
  PendingSend(unsigned message, WParam wParam, LParam lParam)
      : m_message(message), m_wParam(wParam), m_lParam(lParam) {}

 private:
  friend class MessageTarget;
  friend LResult Send(TargetHandle, unsigned, WParam, LParam);
  enum class State { Waiting, Running, Done, Cancelled };

  bool Claim();                 // Waiting -> Running; false when cancelled
  void Complete(LResult result);
  void Cancel();                // Waiting -> Cancelled; a running send finishes normally
  LResult AwaitResult();

  const unsigned m_message;
  const WParam m_wParam;
  const LParam m_lParam;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::Waiting;
  LResult m_result = 0;
  // Mirrors "Done or Cancelled" so the sender can watch for the answer without the lock.
  std::atomic<bool> m_finished{false};
};

class MessageTarget {
 public:
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  TargetHandle Handle() const { return m_handle; }
  bool IsOwnThread() const { return std::this_thread::get_id() == m_thread; }

  // Runs on the target's thread for every message sent to it.
  virtual LResult HandleMessage(unsigned message, WParam wParam, LParam lParam) = 0;

 protected:
  MessageTarget();
  virtual ~MessageTarget();

  // Removes the target from the registry and releases every sender still waiting. Idempotent.
  void Unregister();

  // Called on a sender's thread with the registry locked: queue `send` for the target's thread.
  virtual void Post(std::shared_ptr<PendingSend> send) = 0;

  // Called on the target's thread with a send that Post queued: runs the handler unless the send
  // was cancelled, and releases its sender.
  void Dispatch(const std::shared_ptr<PendingSend>& send);

 private:
  friend LResult Send(TargetHandle, unsigned, WParam, LParam);

  const TargetHandle m_handle;
  const std::thread::id m_thread;
  std::mutex m_outstandingMutex;
  std::unordered_set<std::shared_ptr<PendingSend>> m_outstanding;
  bool m_registered = true;
};

// A target pumped by a plain loop on its thread (the headless scanner). Sends wait in a queue until
// PumpPending or PumpWait runs them; both may be called again from inside a handler.
class QueueMessageTarget : public MessageTarget {
 public:
  using Handler = std::function<LResult(unsigned message, WParam wParam, LParam lParam)>;

  explicit QueueMessageTarget(Handler handler);
  ~QueueMessageTarget() override;

  LResult HandleMessage(unsigned message, WParam wParam, LParam lParam) override;

  // Runs every send queued so far; never blocks. Returns how many ran. Target's thread only.
  std::size_t PumpPending();

  // Waits until a send is queued, Wake() is called or the timeout (when given) passes, then runs
  // what is queued. Returns how many ran. Target's thread only.
  std::size_t PumpWait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Makes a current or the next PumpWait return. Any thread.
  void Wake();

 protected:
  void Post(std::shared_ptr<PendingSend> send) override;

 private:
  Handler m_handler;
  std::mutex m_queueMutex;
  std::condition_variable m_queueChanged;
  std::deque<std::shared_ptr<PendingSend>> m_queue;
  bool m_woken = false;
  // Mirrors "queue not empty or woken" so the pump can watch for work without the lock.
  std::atomic<bool> m_ready{false};
};

}  // namespace platform
