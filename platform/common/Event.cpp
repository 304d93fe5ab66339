#include "platform/Event.h"
#include "platform/testing/EventProbe.h"

#include <condition_variable>
#include <mutex>

namespace platform {

namespace {
// Waiting is rare (a paused scan, a worker before its start) while testing the state is frequent
// (before every directory entry), so the state is an atomic flag and all events share one place to
// sleep. A waiter may be woken by another event's Set; it then checks its own events again.
struct Sleepers {
  std::mutex mutex;
  std::condition_variable wake;
  int sleeping = 0;  // guarded by mutex
};

Sleepers& Shared() {
  static Sleepers sleepers;
  return sleepers;
}
}  // namespace

void Event::Set() noexcept {
  m_set.store(true, std::memory_order_release);
  // Taking the mutex orders this Set after any waiter's check of the flag under the same mutex,
  // so the notification cannot fall between that check and the waiter's sleep.
  Sleepers& s = Shared();
  { std::lock_guard<std::mutex> lock(s.mutex); }
  s.wake.notify_all();
}

void Event::Reset() noexcept { m_set.store(false, std::memory_order_release); }

void Event::Wait() const {
  if (IsSet()) return;
  Sleepers& s = Shared();
  std::unique_lock<std::mutex> lock(s.mutex);
  ++s.sleeping;
  s.wake.wait(lock, [this] { return IsSet(); });
  --s.sleeping;
}

int Event::WaitAny(const Event& first, const Event& second) {
  for (;;) {
    if (first.IsSet()) return 0;
    if (second.IsSet()) return 1;
    Sleepers& s = Shared();
    std::unique_lock<std::mutex> lock(s.mutex);
    ++s.sleeping;
    s.wake.wait(lock, [&] { return first.IsSet() || second.IsSet(); });
    --s.sleeping;
  }
}

namespace testing {

int SleepingThreads() {
  Sleepers& s = Shared();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.sleeping;
}

}  // namespace testing

}  // namespace platform
