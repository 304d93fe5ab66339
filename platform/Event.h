#pragma once
// A manual-reset event: once Set, it stays signalled and releases every waiter, now and later,
// until Reset.
//
// Contract
//   - Set, Reset, IsSet, Wait and WaitAny may be called from any thread at any time.
//   - IsSet is the zero-timeout wait: it never blocks.
//   - Wait blocks until the event is signalled (returns at once when it already is).
//   - WaitAny(first, second) blocks until at least one of the two is signalled and answers which:
//     0 for `first`, 1 for `second`. When both are signalled, `first` wins.
//   - A Set is never lost: a waiter that has not yet seen it when Set runs is woken.
//   - Events can be constant-initialised, so a process-wide event at namespace scope exists before
//     any dynamic initialisation runs and lives until the process ends.
#include <atomic>

namespace platform {

class Event {
 public:
  constexpr explicit Event(bool initiallySet = false) noexcept : m_set(initiallySet) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set() noexcept;
  void Reset() noexcept;
  bool IsSet() const noexcept { return m_set.load(std::memory_order_acquire); }
  void Wait() const;

  static int WaitAny(const Event& first, const Event& second);

 private:
  std::atomic<bool> m_set;
};

}  // namespace platform
