#include "platform/TargetRegistry.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace platform {

// A fixed table of slots, so that a sender finds its target without a global lock. A handle is a
// serial number (never reused) with the slot's index in its low bits. A sender announces itself in
// the slot's count of users before it checks the handle; a target leaving clears the handle first
// and then sleeps until the count drops, so it is never destroyed while a sender still uses it.
struct alignas(64) TargetSlot {
  std::atomic<TargetHandle> handle{kNoTarget};
  std::atomic<MessageTarget*> target{nullptr};
  std::atomic<std::uint32_t> users{0};
  // Only a target leaving waits here, and only the last user of a leaving slot notifies: a send
  // to a live target never takes this lock.
  std::mutex leaveMutex;
  std::condition_variable usersGone;
};

namespace {
constexpr unsigned kSlotBits = 8;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

// Made on first use and never destroyed (the slots' locks have constructors and destructors): a
// target made while statics are set up, or a send while they are torn down, finds them whole.
TargetSlot* Slots() {
  static TargetSlot* const slots = new TargetSlot[kSlots];
  return slots;
}
std::mutex g_claimMutex;  // taken only when a target is created or destroyed
TargetHandle g_serial = 0;

TargetSlot& SlotOf(TargetHandle handle) { return Slots()[handle & (kSlots - 1)]; }
}  // namespace

TargetUse::TargetUse(TargetHandle target) : m_slot(&SlotOf(target)) {
  // Sequentially consistent with WithdrawTarget's clearing of the handle and reading of the count:
  // either it sees this user, or this user sees the handle cleared.
  m_slot->users.fetch_add(1, std::memory_order_seq_cst);
  if (target != kNoTarget && m_slot->handle.load(std::memory_order_seq_cst) == target)
    m_target = m_slot->target.load(std::memory_order_acquire);
}

void TargetUse::Release() {
  if (!m_slot) return;
  TargetSlot& slot = *std::exchange(m_slot, nullptr);
  // The last user of a slot whose target is leaving wakes the target's thread. When this user
  // does not see the handle cleared, WithdrawTarget's read of the count sees this user gone.
  if (slot.users.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
      slot.handle.load(std::memory_order_seq_cst) == kNoTarget) {
    std::lock_guard<std::mutex> lock(slot.leaveMutex);
    slot.usersGone.notify_all();
  }
}

TargetHandle RegisterTarget(MessageTarget* target) {
  std::lock_guard<std::mutex> lock(g_claimMutex);
  for (std::size_t i = 0; i < kSlots; ++i) {
    TargetSlot& slot = Slots()[i];
    if (slot.target.load(std::memory_order_relaxed) != nullptr) continue;
    const TargetHandle handle = (++g_serial << kSlotBits) | i;
    slot.target.store(target, std::memory_order_release);
    slot.handle.store(handle, std::memory_order_seq_cst);
    return handle;
  }
  throw std::length_error("too many message targets");
}

void WithdrawTarget(TargetHandle target) {
  if (target == kNoTarget) return;
  TargetSlot& slot = SlotOf(target);
  if (slot.handle.load(std::memory_order_relaxed) != target) return;
  slot.handle.store(kNoTarget, std::memory_order_seq_cst);
  {
    std::unique_lock<std::mutex> lock(slot.leaveMutex);
    slot.usersGone.wait(lock, [&] { return slot.users.load(std::memory_order_seq_cst) == 0; });
  }
  std::lock_guard<std::mutex> lock(g_claimMutex);
  slot.target.store(nullptr, std::memory_order_relaxed);
}

bool IsTarget(TargetHandle target) {
  if (target == kNoTarget) return false;
  return SlotOf(target).handle.load(std::memory_order_acquire) == target;
}

}  // namespace platform
