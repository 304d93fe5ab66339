/*
 * Carries blocking messages from one thread to another by handle. Send looks the handle up in a
 * process-wide registry, notes the send in the target's outstanding set, posts it and waits; the
 * target's thread later passes it to Dispatch, which claims it, runs HandleMessage and completes
 * it. A send ends either as completed or, if the target unregisters before the claim, as
 * cancelled. Locks nest in one order: registry, outstanding set or queue, and no handler runs
 * under any of them.
 */
#include "platform/MessageTarget.h"

#include <atomic>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

namespace {
// A send is usually answered within microseconds, far sooner than a sleeping thread can be
// woken. Both sides therefore watch for a short while before they block, which spares the two
// sleeps and wake-ups per message on an idle machine; the bound keeps a busy machine from
// losing more than that while the other side is not running.
constexpr auto kSpin = std::chrono::microseconds(30);

template <typename Ready>
void SpinBriefly(Ready ready) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  unsigned n = 0;
  while (!ready()) {
    // The clock is read on every 64th round, since it costs more than testing the flag. Returning
    // on time does not mean ready, so callers must test again under their lock.
    if ((++n & 63) == 0 && std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

struct Registry {
  std::mutex mutex;
  // Borrowed pointers: an entry is usable only under the mutex, which a target must take to erase
  // itself before it goes.
  std::unordered_map<TargetHandle, MessageTarget*> targets;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

TargetHandle NextHandle() {
  static std::atomic<TargetHandle> next{1};
  // Relaxed order is enough, as only the uniqueness of the number matters and no other data is
  // published through it.
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

// --- PendingSend ---

bool PendingSend::Claim() {
  // Claim and Cancel both demand Waiting under the mutex, so just one of them wins. Once Running,
  // a send can no longer be cancelled and its sender waits for Complete.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_state != State::Waiting) return false;
  m_state = State::Running;
  return true;
}

void PendingSend::Complete(LResult result) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_result = result;
    m_state = State::Done;
    m_finished.store(true, std::memory_order_release);
  }
  m_changed.notify_all();
}

void PendingSend::Cancel() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != State::Waiting) return;
    m_state = State::Cancelled;
    m_finished.store(true, std::memory_order_release);
  }
  m_changed.notify_all();
}

LResult PendingSend::AwaitResult() {
  SpinBriefly([this] { return m_finished.load(std::memory_order_acquire); });
  std::unique_lock<std::mutex> lock(m_mutex);
  // The spin only saves a sleep; the state read under the lock decides. A cancelled send gives 0,
  // which the sender cannot tell from a handler's 0.
  m_changed.wait(lock, [this] { return m_state == State::Done || m_state == State::Cancelled; });
  return m_state == State::Done ? m_result : 0;
}

// --- MessageTarget ---

MessageTarget::MessageTarget() : m_handle(NextHandle()), m_thread(std::this_thread::get_id()) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.targets.emplace(m_handle, this);
}

MessageTarget::~MessageTarget() { Unregister(); }

// Leaving the registry first stops new sends, and waits out a Send that is still posting, because
// Send holds that mutex through Post. A second call finds nothing left to do.
void MessageTarget::Unregister() {
  {
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.targets.erase(m_handle);
  }
  std::unordered_set<std::shared_ptr<PendingSend>> waiting;
  {
    std::lock_guard<std::mutex> lock(m_outstandingMutex);
    m_registered = false;
    waiting.swap(m_outstanding);
  }
  for (const auto& send : waiting) send->Cancel();
}

void MessageTarget::Dispatch(const std::shared_ptr<PendingSend>& send) {
  {
    std::lock_guard<std::mutex> lock(m_outstandingMutex);
    m_outstanding.erase(send);
  }
  if (!send->Claim()) return;
  LResult result = 0;
  try {
    result = HandleMessage(send->m_message, send->m_wParam, send->m_lParam);
  } catch (...) {
    // The sender must never stay blocked; the failure is the handler's to report.
    send->Complete(0);
    throw;
  }
  send->Complete(result);
}

LResult Send(TargetHandle target, unsigned message, WParam wParam, LParam lParam) {
  if (target == kNoTarget) return 0;
  std::shared_ptr<PendingSend> send;
  {
    Registry& r = TheRegistry();
    std::unique_lock<std::mutex> lock(r.mutex);
    auto it = r.targets.find(target);
    if (it == r.targets.end()) return 0;
    MessageTarget* t = it->second;
    // Posting to the own thread would make it wait for itself, so the handler is called directly.
    // The registry lock is dropped first because the handler may send or create targets, which
    // take the same non-recursive mutex.
    if (t->IsOwnThread()) {
      // The target cannot go away under its own thread's feet.
      lock.unlock();
      return t->HandleMessage(message, wParam, lParam);
    }
    send = std::make_shared<PendingSend>(message, wParam, lParam);
    {
      std::lock_guard<std::mutex> own(t->m_outstandingMutex);
      if (!t->m_registered) return 0;
      t->m_outstanding.insert(send);
    }
    // Still under the registry lock, so the target cannot finish unregistering between the lookup
    // and the post.
    t->Post(send);
  }
  return send->AwaitResult();
}

bool IsTarget(TargetHandle target) {
  if (target == kNoTarget) return false;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.targets.count(target) != 0;
}

// --- QueueMessageTarget ---

QueueMessageTarget::QueueMessageTarget(Handler handler) : m_handler(std::move(handler)) {}

// Needed here although the base destructor does it too: by then the queue and handler are
// destroyed, and a Send could still post into them.
QueueMessageTarget::~QueueMessageTarget() { Unregister(); }

LResult QueueMessageTarget::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
  return m_handler ? m_handler(message, wParam, lParam) : 0;
}

void QueueMessageTarget::Post(std::shared_ptr<PendingSend> send) {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(std::move(send));
    m_ready.store(true, std::memory_order_release);
  }
  m_queueChanged.notify_all();
}

// Counts the sends taken from the queue, including cancelled ones that Dispatch drops, and also
// runs those that arrive while it pumps.
std::size_t QueueMessageTarget::PumpPending() {
  std::size_t ran = 0;
  for (;;) {
    std::shared_ptr<PendingSend> send;
    {
      std::lock_guard<std::mutex> lock(m_queueMutex);
      if (m_queue.empty()) return ran;
      send = std::move(m_queue.front());
      m_queue.pop_front();
      // A pending Wake keeps the flag up, so that the next PumpWait does not spin in vain.
      if (m_queue.empty() && !m_woken) m_ready.store(false, std::memory_order_relaxed);
    }
    // The queue is unlocked while the handler runs, so the handler may pump again.
    Dispatch(send);
    ++ran;
  }
}

std::size_t QueueMessageTarget::PumpWait(std::optional<std::chrono::milliseconds> timeout) {
  // The spin comes before the timeout starts to count, so even a zero timeout can take the spin's
  // length.
  SpinBriefly([this] { return m_ready.load(std::memory_order_acquire); });
  {
    std::unique_lock<std::mutex> lock(m_queueMutex);
    auto ready = [this] { return !m_queue.empty() || m_woken; };
    if (timeout)
      m_queueChanged.wait_for(lock, *timeout, ready);
    else
      m_queueChanged.wait(lock, ready);
    // One return uses up the wake; several Wake calls before it count as one.
    m_woken = false;
    if (m_queue.empty()) m_ready.store(false, std::memory_order_relaxed);
  }
  return PumpPending();
}

void QueueMessageTarget::Wake() {
  {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_woken = true;
    m_ready.store(true, std::memory_order_release);
  }
  m_queueChanged.notify_all();
}

}  // namespace platform
