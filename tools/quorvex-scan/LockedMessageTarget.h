#pragma once
// The headless scanner's message target: its handler may run on any thread, so a send runs it at
// once on the sender's thread, under the target's lock, with no thread switch.
//
// Contract
//   - Sends are handled one at a time under the target's lock, in the order the senders take it;
//     an exception of the handler reaches its sender.
//   - The owner reads what the handler keeps under Lock(), and sleeps in Wait() until a handler (or
//     anyone) calls Wake().
//   - Otherwise a MessageTarget (platform/MessageTarget.h): once destroyed, a send runs nothing.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/MessageTarget.h"

namespace quorvex_scan {

class LockedMessageTarget : public platform::MessageTarget {
 public:
  using Handler = std::function<platform::LResult(const platform::Message& message)>;

  explicit LockedMessageTarget(Handler handler);
  ~LockedMessageTarget() override;

  platform::LResult HandleMessage(const platform::Message& message) override;

  // The lock the handler runs under.
  std::unique_lock<std::recursive_mutex> Lock();

  // Waits until Wake() is called (since the last Wait) or the timeout passes. True when woken.
  bool Wait(std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // Any thread, also from the handler.
  void Wake();

 protected:
  void Post(platform::PendingSend&) override {}  // never called: sends run on the sender

 private:
  Handler m_handler;
  std::mutex m_wakeMutex;
  std::condition_variable m_woken;
  bool m_wake = false;
};

}  // namespace quorvex_scan
