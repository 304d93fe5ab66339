#pragma once
// Message targets: the receivers of the engine's synchronous messages (a window, or the headless
// scanner's main loop).
//
// Contract
//   - A target is created and destroyed on one thread, its own thread. Creating it registers it
//     under a handle that is never reused; destroying it unregisters it.
//   - Send(handle, message) runs the target's HandleMessage on the target's own thread and
//     returns its result, blocking the sending thread until then. A send from the
//     target's own thread calls HandleMessage directly. Sends from several threads are handled one
//     at a time, in the order the target's thread picks them up.
//   - A target made with Delivery::OnSenderThread (a handler that is safe on any thread) instead
//     runs HandleMessage right on the sender's thread, one send at a time under the target's lock;
//     an exception of that handler reaches the sender.
//   - A send costs no memory allocation and no global lock; a sender sleeps until its send is
//     answered and is woken once, the target's thread is woken at most once per batch of sends.
//   - The target's thread handles sends whenever it pumps, also from a nested loop inside a
//     handler (a modal dialog), so a send never waits for an outer handler to return.
//   - IsTarget(handle) asks the registry whether the handle names a live target. The registry
//     holds up to 256 live targets; creating one more throws std::length_error.
//   - A send to a handle that names no live target returns 0 at once without running anything.
//     When a target is destroyed while sends to it are still waiting, those senders are released
//     with 0 and their messages are never handled.
//   - A message is its number, two plain integers, and optionally a typed body (MessageBody) that
//     the sender owns: the body is valid only during the send, and the handler takes what it keeps
//     out of it (it may move from it). The handler reads the body through Message::Body<T>(), which
//     answers nullptr for a message without a body or with a body of another type, so no pointer
//     ever travels through an integer.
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
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// WM_USER of Windows: the first message number a program may define for its own messages. Named
// apart from it, as Windows headers define WM_USER as a macro.
constexpr unsigned kWmUser = 0x0400;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Names a target. 0 names none.
using TargetHandle = std::uint64_t;
constexpr TargetHandle kNoTarget = 0;

// The typed part of a message. A send's body belongs to the sender and lives for the length of
// the send.
class MessageBody {
 public:
  virtual ~MessageBody() = default;
};

struct Message {
  unsigned id = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  MessageBody* body = nullptr;

  template <class T>
  T* Body() const {
    return dynamic_cast<T*>(body);
  }
};

LResult Send(TargetHandle target, const Message& message);
inline LResult Send(TargetHandle target, unsigned id, WParam wParam = 0, LParam lParam = 0) {
  return Send(target, Message{id, wParam, lParam, nullptr});
}
inline LResult Send(TargetHandle target, unsigned id, MessageBody& body) {
  return Send(target, Message{id, 0, 0, &body});
}
bool IsTarget(TargetHandle target);

// One send waiting for its target's thread. It lives on the sender's stack for the length of the
// send; what Post hands over is a non-owning pointer to it (no allocation per send).
class PendingSend {
 public:
  explicit PendingSend(const Message& message) : m_message(message) {}
  PendingSend(const PendingSend&) = delete;
  PendingSend& operator=(const PendingSend&) = delete;

 private:
  friend class MessageTarget;
  friend LResult Send(TargetHandle, const Message&);

  void Finish(std::uint32_t state, LResult result);  // Done or Cancelled; wakes the sender
  LResult AwaitResult();

  const Message m_message;
  // Waiting, Running, Done or Cancelled, plus a bit that says the sender sleeps on it.
  std::atomic<std::uint32_t> m_state{0};
  LResult m_result = 0;
  // The target's list of sends not yet taken, guarded by the target's lock.
  PendingSend* m_prev = nullptr;
  PendingSend* m_next = nullptr;
};

class MessageTarget {
 public:
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  TargetHandle Handle() const { return m_handle; }
  bool IsOwnThread() const { return std::this_thread::get_id() == m_thread; }

  // Runs on the target's thread for every message sent to it (on the sender's thread for a target
  // made with Delivery::OnSenderThread).
  virtual LResult HandleMessage(const Message& message) = 0;

 protected:
  enum class Delivery {
    OnOwnThread,     // sends are posted to the target's thread (Post, then Dispatch)
    OnSenderThread,  // the handler is safe on any thread: a send runs it right on the sender's
                     // thread, one send at a time under the target's lock; Post is never called
  };

  explicit MessageTarget(Delivery delivery = Delivery::OnOwnThread);
  virtual ~MessageTarget();

  // Removes the target from the registry, waits until no sender is still handing a send over or
  // running the handler on its own thread, and releases every sender still waiting. After it,
  // Dispatch runs nothing. Idempotent; call it on the target's thread.
  void Unregister();

  // Called on a sender's thread: queue `send` for the target's thread. The target stays alive
  // until Post returns.
  virtual void Post(std::shared_ptr<PendingSend> send) = 0;

  // Called on the target's thread with a send that Post queued: runs the handler unless the send
  // was cancelled, and releases its sender.
  void Dispatch(const std::shared_ptr<PendingSend>& send) { Dispatch(send.get()); }
  void Dispatch(PendingSend* send);

  // The lock of the list of waiting sends; with Delivery::OnSenderThread also the handler's.
  std::recursive_mutex& TargetLock() { return m_lock; }

 private:
  friend LResult Send(TargetHandle, const Message&);

  const TargetHandle m_handle;
  const std::thread::id m_thread;
  const Delivery m_delivery;
  std::recursive_mutex m_lock;  // the sends not yet taken; the handler of OnSenderThread
  PendingSend* m_first = nullptr;
  PendingSend* m_last = nullptr;
  bool m_registered = true;
};

// A target pumped by a plain loop on its thread (the tests, the tools). Sends wait in a queue until
// PumpPending or PumpWait runs them; both may be called again from inside a handler.
class QueueMessageTarget : public MessageTarget {
 public:
  using Handler = std::function<LResult(const Message& message)>;

  explicit QueueMessageTarget(Handler handler);
  ~QueueMessageTarget() override;

  LResult HandleMessage(const Message& message) override;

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
  // Sends are taken in batches: a pump swaps the whole queue out and runs it; both vectors keep
  // their memory.
  std::vector<PendingSend*> m_queue;
  std::vector<PendingSend*> m_batch;
  std::size_t m_batchNext = 0;
  bool m_woken = false;
  bool m_sleeping = false;  // a pump waits for the condition: a Post must notify
};

// A target whose handler may run on any thread (the headless scanner's): a send runs it at once
// on the sender's thread, under the target's lock, with no thread switch. The owner reads what the
// handler keeps under Lock(), and sleeps in Wait() until a handler (or anyone) calls Wake().
class LockedMessageTarget : public MessageTarget {
 public:
  using Handler = std::function<LResult(const Message& message)>;

  explicit LockedMessageTarget(Handler handler);
  ~LockedMessageTarget() override;

  LResult HandleMessage(const Message& message) override;

  // The lock the handler runs under.
  std::unique_lock<std::recursive_mutex> Lock();

  // Waits until Wake() is called (since the last Wait) or the timeout passes. True when woken.
  bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Any thread, also from the handler.
  void Wake();

 protected:
  void Post(std::shared_ptr<PendingSend>) override {}  // never called: sends run on the sender

 private:
  Handler m_handler;
  std::mutex m_wakeMutex;
  std::condition_variable m_woken;
  bool m_wake = false;
};

}  // namespace platform
