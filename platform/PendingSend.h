#pragma once
// One synchronous send waiting for its target's thread.
//
// Contract
//   - A pending send lives on the sender's stack for the length of its send and belongs to that
//     frame alone: nothing is allocated for it, and nobody else owns it.
//   - A target's Post gets it by reference and may keep a pointer to it until it hands it back to
//     Dispatch on the target's thread. The send stays valid until Dispatch has answered it or the
//     target's Unregister has released it; once unregistered, a kept pointer must not be touched
//     (Dispatch then ignores it).
//   - A send is answered exactly once: with the handler's result, or with 0 when it is released
//     without being handled. The answer wakes its sender, which sleeps (never spins) until then.
#include <atomic>
#include <cstdint>

#include "platform/Message.h"
#include "platform/TargetRegistry.h"

namespace platform {

class PendingSend {
 public:
  explicit PendingSend(const Message& message) : m_message(message) {}
  PendingSend(const PendingSend&) = delete;
  PendingSend& operator=(const PendingSend&) = delete;

 private:
  friend class MessageTarget;
  friend LResult Send(TargetHandle, const Message&);

  // m_state holds one of these, with kSleeping or-ed in while the sender sleeps on it.
  static constexpr std::uint32_t kWaiting = 0, kRunning = 1, kDone = 2, kCancelled = 3;
  static constexpr std::uint32_t kStateMask = 3, kSleeping = 4;

  void MarkRunning() { m_state.fetch_or(kRunning, std::memory_order_relaxed); }
  void Finish(std::uint32_t state, LResult result);  // kDone or kCancelled; wakes the sender
  LResult AwaitResult();

  const Message m_message;
  std::atomic<std::uint32_t> m_state{kWaiting};
  LResult m_result = 0;
  // The target's list of sends not yet taken, guarded by the target's lock.
  PendingSend* m_prev = nullptr;
  PendingSend* m_next = nullptr;
};

}  // namespace platform
