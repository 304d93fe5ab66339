#pragma once
// Waiting in tests for what another thread or process brings about: `done` is asked every `poll`
// until it holds or `timeout` has passed. Deadlines are generous and no test sleeps to let
// something settle, so a busy machine only makes a test slower, never wrong.
#include <chrono>
#include <thread>

namespace test_support {

inline constexpr std::chrono::seconds kPatience{60};

// True once `done()` held; false when `timeout` passed first. `done` may do work of its own (pump
// a message queue, read a pipe) before it answers.
template <class Done>
bool WaitUntil(Done&& done, std::chrono::steady_clock::duration timeout = kPatience,
               std::chrono::steady_clock::duration poll = std::chrono::milliseconds(1)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (poll.count() > 0) std::this_thread::sleep_for(poll);
  }
}

// The same with the timeout in seconds, as the window tests give their patience.
template <class Done>
bool WaitUntil(Done&& done, double seconds,
               std::chrono::steady_clock::duration poll = std::chrono::milliseconds(1)) {
  return WaitUntil(done,
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(seconds)),
                   poll);
}

}  // namespace test_support
