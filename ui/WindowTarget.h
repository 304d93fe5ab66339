#pragma once
// CWindowTarget: the engine's message target for a window, handled on the window's thread.
//
// A send from a scanning thread is queued and the window's event loop is woken once; the woken
// handler then runs every send queued by that time, one after another, and goes on with sends
// that arrive while it runs or very soon after (it waits for them asleep, briefly), for a bounded
// time, before it gives the loop back for painting and input. It is woken by whatever loop runs
// on the window's thread, also a nested (modal) one started by a handler, so a send never waits
// for an outer handler to return.
//
// Sends still queued when the target is destroyed are released with 0 (MessageTarget), and a
// wake-up queued on the loop is dropped with the target: nothing runs on a closed window.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include <wx/event.h>
#include <wx/timer.h>

#include "platform/MessageTarget.h"

namespace ui {

class CWindowTarget final : public wxEvtHandler, public platform::MessageTarget {
 public:
  using Handler = std::function<platform::LResult(const platform::Message& message)>;

  // Create on the window's thread, with the handler that the window's messages go to.
  explicit CWindowTarget(Handler handler);
  ~CWindowTarget() override;

  platform::LResult HandleMessage(const platform::Message& message) override;

 protected:
  void Post(platform::PendingSend& send) override;

 private:
  void Drain();

  Handler m_handler;
  std::mutex m_mutex;
  std::condition_variable m_posted;
  // The senders' sends, pointed at, not owned: each stays valid until Drain dispatches it or the
  // destructor's Unregister releases it (platform/PendingSend.h).
  std::deque<platform::PendingSend*> m_queue;
  bool m_wakeQueued = false;
  bool m_draining = false;  // Drain waits for the next send: Post wakes it instead of the loop
  wxTimer m_resume;         // goes on with the queue once the loop has had its turn
};

}  // namespace ui
