/*
 * Runs the handler on the sender's thread and lets the owner sleep on a separate flag with its own
 * mutex, so a wake doesn't need the target's lock.
 */
#include "tools/quorvex-scan/LockedMessageTarget.h"

#include <utility>

namespace quorvex_scan {

LockedMessageTarget::LockedMessageTarget(Handler handler)
    : MessageTarget(Delivery::OnSenderThread), m_handler(std::move(handler)) {}

// Unregisters while m_handler still exists; the base destructor runs after the members are gone.
LockedMessageTarget::~LockedMessageTarget() { Unregister(); }

platform::LResult LockedMessageTarget::HandleMessage(const platform::Message& message) {
  return m_handler ? m_handler(message) : 0;
}

std::unique_lock<std::recursive_mutex> LockedMessageTarget::Lock() {
  return std::unique_lock<std::recursive_mutex>(TargetLock());
}

bool LockedMessageTarget::Wait(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock<std::mutex> lock(m_wakeMutex);
  if (timeout)
    m_woken.wait_for(lock, *timeout, [this] { return m_wake; });
  else
    m_woken.wait(lock, [this] { return m_wake; });
  // Clearing the flag makes several wakes count as one.
  return std::exchange(m_wake, false);
}

void LockedMessageTarget::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = true;
  }
  m_woken.notify_all();
}

}  // namespace quorvex_scan
