#include "platform/MessageTarget.h"

namespace platform {

MessageTarget::MessageTarget(Delivery delivery)
    : m_handle(RegisterTarget(this)), m_thread(std::this_thread::get_id()), m_delivery(delivery) {}

MessageTarget::~MessageTarget() { Unregister(); }

void MessageTarget::Unregister() {
  // Senders that found the target are handing their send over (or, on their own thread, running
  // the handler): this sleeps until the last of them is through.
  WithdrawTarget(m_handle);
  PendingSend* waiting;
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_registered = false;
    waiting = m_first;
    m_first = m_last = nullptr;
  }
  // Nobody else reaches these sends now; each is released once.
  while (waiting) {
    PendingSend* next = waiting->m_next;
    waiting->Finish(PendingSend::kCancelled, 0);
    waiting = next;
  }
}

void MessageTarget::Dispatch(PendingSend& send) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Once unregistered, the queued sends were released and may be gone: do not touch them.
    if (!m_registered) return;
    (send.m_prev ? send.m_prev->m_next : m_first) = send.m_next;
    (send.m_next ? send.m_next->m_prev : m_last) = send.m_prev;
    send.m_prev = send.m_next = nullptr;
    send.MarkRunning();
  }
  LResult result = 0;
  try {
    result = HandleMessage(send.m_message);
  } catch (...) {
    // The sender must never stay blocked; the failure is the handler's to report.
    send.Finish(PendingSend::kDone, 0);
    throw;
  }
  send.Finish(PendingSend::kDone, result);
}

LResult Send(TargetHandle target, const Message& message) {
  if (target == kNoTarget) return 0;
  TargetUse use(target);
  MessageTarget* t = use.Target();
  if (!t) return 0;
  if (t->m_delivery == MessageTarget::Delivery::OnSenderThread) {
    // The use keeps the target alive while the handler runs here.
    std::lock_guard<std::recursive_mutex> lock(t->m_lock);
    if (!t->m_registered) return 0;
    return t->HandleMessage(message);
  }
  if (t->IsOwnThread()) {
    // The target cannot go away under its own thread's feet (unless the handler destroys it).
    use.Release();
    return t->HandleMessage(message);
  }
  PendingSend send(message);
  {
    std::lock_guard<std::recursive_mutex> lock(t->m_lock);
    if (!t->m_registered) return 0;
    send.m_prev = t->m_last;
    (t->m_last ? t->m_last->m_next : t->m_first) = &send;
    t->m_last = &send;
  }
  try {
    t->Post(send);
  } catch (...) {
    // Not queued after all: take it off the list before this frame (and the send) goes.
    std::lock_guard<std::recursive_mutex> lock(t->m_lock);
    if (t->m_registered && (send.m_prev || t->m_first == &send)) {
      (send.m_prev ? send.m_prev->m_next : t->m_first) = send.m_next;
      (send.m_next ? send.m_next->m_prev : t->m_last) = send.m_prev;
    }
    throw;
  }
  use.Release();
  return send.AwaitResult();
}

}  // namespace platform
