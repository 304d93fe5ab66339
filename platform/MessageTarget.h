#pragma once
// Message targets: the receivers of the engine's synchronous messages (a window, or the headless
// scanner's main loop). What a message carries is in Message.h, the handles and the "is a window"
// question in TargetRegistry.h, a send waiting for its target's thread in PendingSend.h.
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
//   - A send to a handle that names no live target returns 0 at once without running anything.
//     When a target is destroyed while sends to it are still waiting, those senders are released
//     with 0 and their messages are never handled.
//
// A concrete target implements HandleMessage and Post: Post hands a waiting send over to the
// target's thread (a queue, the toolkit's event queue), quickly and without sending; that thread
// later calls Dispatch with it. A derived class calls Unregister() first thing in its destructor,
// so that no send reaches a half-destroyed object.
#include <mutex>
#include <thread>

#include "platform/Message.h"
#include "platform/PendingSend.h"
#include "platform/TargetRegistry.h"

namespace platform {

LResult Send(TargetHandle target, const Message& message);
inline LResult Send(TargetHandle target, unsigned id, WParam wParam = 0, LParam lParam = 0) {
  return Send(target, Message{id, wParam, lParam, nullptr});
}
inline LResult Send(TargetHandle target, unsigned id, MessageBody& body) {
  return Send(target, Message{id, 0, 0, &body});
}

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

  // Removes the target from the registry, sleeps until no sender is still handing a send over or
  // running the handler on its own thread, and releases every sender still waiting. After it,
  // Dispatch runs nothing. Idempotent; call it on the target's thread.
  void Unregister();

  // Called on a sender's thread: queue `send` for the target's thread. The send is the sender's
  // (see PendingSend.h for how long a kept pointer to it stays valid). The target stays alive
  // until Post returns.
  virtual void Post(PendingSend& send) = 0;

  // Called on the target's thread with a send that Post queued: runs the handler unless the send
  // was released, and answers its sender.
  void Dispatch(PendingSend& send);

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

}  // namespace platform
