#include "ui/WindowTarget.h"

namespace ui {

namespace {
// How long one wake-up may keep handling sends before the loop gets its turn: short enough that
// the window repaints many times a second during a fast scan.
constexpr auto kDrainBudget = std::chrono::milliseconds(8);
// A scanning thread may send its next batch soon after the previous one was answered (a pause or
// a quiet stretch sends small ones). Waiting this long for it (asleep, not spinning) spares a
// trip through the toolkit's loop.
constexpr auto kNextSendWait = std::chrono::microseconds(500);
}  // namespace

CWindowTarget::CWindowTarget(Handler handler) : m_handler(std::move(handler)), m_resume(this) {
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Drain(); });
}

CWindowTarget::~CWindowTarget() {
  // No sender may reach a half-destroyed target; the queued wake-up dies with wxEvtHandler.
  Unregister();
}

platform::LResult CWindowTarget::HandleMessage(const platform::Message& message) {
  return m_handler ? m_handler(message) : 0;
}

void CWindowTarget::Post(platform::PendingSend& send) {
  std::lock_guard lock(m_mutex);
  m_queue.push_back(&send);
  if (m_draining) {
    m_posted.notify_one();
    return;
  }
  if (m_wakeQueued) return;
  m_wakeQueued = true;
  CallAfter(&CWindowTarget::Drain);
}

void CWindowTarget::Drain() {
  const auto until = std::chrono::steady_clock::now() + kDrainBudget;
  {
    // From here on a new send queues a new wake-up, which a nested loop inside a handler
    // below would run.
    std::lock_guard lock(m_mutex);
    m_wakeQueued = false;
  }
  for (;;) {
    platform::PendingSend* send = nullptr;
    {
      std::unique_lock lock(m_mutex);
      if (m_queue.empty()) {
        m_draining = true;
        const auto deadline = std::min(until, std::chrono::steady_clock::now() + kNextSendWait);
        m_posted.wait_until(lock, deadline, [this] { return !m_queue.empty(); });
        m_draining = false;
        if (m_queue.empty()) return;
      }
      if (std::chrono::steady_clock::now() >= until) {
        if (!m_wakeQueued) {
          // Not through the event queue: the toolkit runs queued calls until none is left, so a
          // call that queues itself again would keep painting and input out. A timer comes after
          // them.
          m_wakeQueued = true;
          m_resume.StartOnce(1);
        }
        return;
      }
      send = m_queue.front();
      m_queue.pop_front();
    }
    Dispatch(*send);
  }
}

}  // namespace ui
