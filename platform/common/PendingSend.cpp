#include "platform/PendingSend.h"

#include "platform/AddressWait.h"

namespace platform {

void PendingSend::Finish(std::uint32_t state, LResult result) {
  m_result = result;
  // After this exchange the sender may return and its stack frame go away: nothing of the send
  // is touched below but the wake-up, which is harmless on a word that is gone.
  const std::uint32_t old = m_state.exchange(state, std::memory_order_acq_rel);
  if (old & kSleeping) AddressWake(m_state);
}

LResult PendingSend::AwaitResult() {
  std::uint32_t s = m_state.load(std::memory_order_acquire);
  while ((s & kStateMask) < kDone) {
    if (!(s & kSleeping)) {
      if (!m_state.compare_exchange_weak(s, s | kSleeping, std::memory_order_acq_rel)) continue;
      s |= kSleeping;
    }
    AddressWait(m_state, s);
    s = m_state.load(std::memory_order_acquire);
  }
  return (s & kStateMask) == kDone ? m_result : 0;
}

}  // namespace platform
