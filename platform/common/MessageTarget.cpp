#include "platform/MessageTarget.h"

#include "platform/AddressWait.h"

#include <climits>
#include <stdexcept>
#include <utility>

namespace platform {

namespace {
// A send's states; kSleeping is or-ed in while its sender sleeps on it.
constexpr std::uint32_t kWaiting = 0, kRunning = 1, kDone = 2, kCancelled = 3;
constexpr std::uint32_t kStateMask = 3, kSleeping = 4;

// The registry: a fixed table of slots, so that a send finds its target without a global lock.
// A handle is a serial number (never reused) with the slot's index in its low bits. A sender
// announces itself in the slot's count of users before it checks the handle; a target leaving
// clears the handle first and then waits for the count to drop, so it is never destroyed while a
// sender still hands a send over to it.
constexpr unsigned kSlotBits = 8;
constexpr std::size_t kSlots = std::size_t{1} << kSlotBits;

struct alignas(64) Slot {
  std::atomic<TargetHandle> handle{kNoTarget};
  std::atomic<MessageTarget*> target{nullptr};
  std::atomic<std::uint32_t> users{0};
};

Slot g_slots[kSlots];
std::mutex g_claimMutex;  // taken only when a target is created or destroyed
TargetHandle g_serial = 0;

Slot& SlotOf(TargetHandle handle) { return g_slots[handle & (kSlots - 1)]; }

// A sender's use of a slot: while it lasts, the target it found stays alive.
class SlotUse {
 public:
  explicit SlotUse(TargetHandle handle) : m_slot(&SlotOf(handle)) {
    m_slot->users.fetch_add(1, std::memory_order_seq_cst);
    if (m_slot->handle.load(std::memory_order_seq_cst) == handle)
      m_target = m_slot->target.load(std::memory_order_acquire);
  }
  ~SlotUse() { Release(); }
  SlotUse(const SlotUse&) = delete;
  SlotUse& operator=(const SlotUse&) = delete;

  MessageTarget* Target() const { return m_target; }
  void Release() {
    if (m_slot) m_slot->users.fetch_sub(1, std::memory_order_release);
    m_slot = nullptr;
  }

 private:
  Slot* m_slot;
  MessageTarget* m_target = nullptr;
};

TargetHandle Register(MessageTarget* target) {
  std::lock_guard<std::mutex> lock(g_claimMutex);
  for (std::size_t i = 0; i < kSlots; ++i) {
    Slot& slot = g_slots[i];
    if (slot.target.load(std::memory_order_relaxed) != nullptr) continue;
    const TargetHandle handle = (++g_serial << kSlotBits) | i;
    slot.target.store(target, std::memory_order_release);
    slot.handle.store(handle, std::memory_order_seq_cst);
    return handle;
  }
  throw std::length_error("too many message targets");
}
}  // namespace

// --- PendingSend ---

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

// --- MessageTarget ---

MessageTarget::MessageTarget(Delivery delivery)
    : m_handle(Register(this)), m_thread(std::this_thread::get_id()), m_delivery(delivery) {}

MessageTarget::~MessageTarget() { Unregister(); }

void MessageTarget::Unregister() {
  Slot& slot = SlotOf(m_handle);
  if (slot.handle.load(std::memory_order_relaxed) == m_handle) {
    slot.handle.store(kNoTarget, std::memory_order_seq_cst);
    // Senders that found the target are handing their send over (or, on their own thread,
    // running the handler): moments, not a wait for this thread.
    for (unsigned spins = 0; slot.users.load(std::memory_order_seq_cst) != 0; ++spins) {
      if (spins < 64)
        std::this_thread::yield();
      else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    std::lock_guard<std::mutex> lock(g_claimMutex);
    slot.target.store(nullptr, std::memory_order_relaxed);
  }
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
    waiting->Finish(kCancelled, 0);
    waiting = next;
  }
}

void MessageTarget::Dispatch(PendingSend* send) {
  {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Once unregistered, the queued sends were released and may be gone: do not touch them.
    if (!m_registered) return;
    (send->m_prev ? send->m_prev->m_next : m_first) = send->m_next;
    (send->m_next ? send->m_next->m_prev : m_last) = send->m_prev;
    send->m_prev = send->m_next = nullptr;
    send->m_state.fetch_or(kRunning, std::memory_order_relaxed);
  }
  LResult result = 0;
  try {
    result = HandleMessage(send->m_message);
  } catch (...) {
    // The sender must never stay blocked; the failure is the handler's to report.
    send->Finish(kDone, 0);
    throw;
  }
  send->Finish(kDone, result);
}

LResult Send(TargetHandle target, const Message& message) {
  if (target == kNoTarget) return 0;
  SlotUse use(target);
  MessageTarget* t = use.Target();
  if (!t) return 0;
  if (t->m_delivery == MessageTarget::Delivery::OnSenderThread) {
    // The slot use keeps the target alive while the handler runs here.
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
    // Not owning: the send lives on this stack until it is answered or released.
    t->Post(std::shared_ptr<PendingSend>(std::shared_ptr<PendingSend>(), &send));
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

bool IsTarget(TargetHandle target) {
  if (target == kNoTarget) return false;
  return SlotOf(target).handle.load(std::memory_order_acquire) == target;
}

// --- QueueMessageTarget ---

QueueMessageTarget::QueueMessageTarget(Handler handler) : m_handler(std::move(handler)) {}

QueueMessageTarget::~QueueMessageTarget() { Unregister(); }

LResult QueueMessageTarget::HandleMessage(const Message& message) {
  return m_handler ? m_handler(message) : 0;
}

void QueueMessageTarget::Post(std::shared_ptr<PendingSend> send) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(send.get());
    // One wake-up for a sleeping pump; later sends join the batch it will take.
    wake = std::exchange(m_sleeping, false);
  }
  if (wake) m_queueChanged.notify_one();
}

std::size_t QueueMessageTarget::PumpPending() {
  // The batch is a member, so that a pump nested in a handler goes on where the outer one was.
  std::size_t ran = 0;
  for (;;) {
    if (m_batchNext >= m_batch.size()) {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      if (m_queue.empty()) return ran;
      m_batch.clear();
      m_batchNext = 0;
      m_batch.swap(m_queue);
    }
    Dispatch(m_batch[m_batchNext++]);
    ++ran;
  }
}

std::size_t QueueMessageTarget::PumpWait(std::optional<std::chrono::milliseconds> timeout) {
  {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    const auto until = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    while (m_queue.empty() && !m_woken && m_batchNext >= m_batch.size()) {
      m_sleeping = true;
      if (!timeout) {
        m_queueChanged.wait(lock);
      } else if (m_queueChanged.wait_until(lock, until) == std::cv_status::timeout) {
        break;
      }
    }
    m_sleeping = false;
    m_woken = false;
  }
  return PumpPending();
}

void QueueMessageTarget::Wake() {
  bool wake;
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_woken = true;
    wake = std::exchange(m_sleeping, false);
  }
  if (wake) m_queueChanged.notify_one();
}

// --- LockedMessageTarget ---

LockedMessageTarget::LockedMessageTarget(Handler handler)
    : MessageTarget(Delivery::OnSenderThread), m_handler(std::move(handler)) {}

LockedMessageTarget::~LockedMessageTarget() { Unregister(); }

LResult LockedMessageTarget::HandleMessage(const Message& message) {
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
  return std::exchange(m_wake, false);
}

void LockedMessageTarget::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = true;
  }
  m_woken.notify_all();
}

}  // namespace platform
