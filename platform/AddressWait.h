#pragma once
// Sleeping on a 32-bit word until it may have changed, and waking one sleeper: the futex on Linux,
// the address waits on Windows. Used inside the platform layer only (the message target's sends).
//
// Contract
//   - AddressWait returns at once when `word` no longer holds `expected`; otherwise it sleeps until
//     woken. A return is no promise that the word changed: callers check again.
//   - AddressWake wakes at most one thread sleeping on `word`.
#include <atomic>
#include <cstdint>

namespace platform {

void AddressWait(std::atomic<std::uint32_t>& word, std::uint32_t expected);
void AddressWake(std::atomic<std::uint32_t>& word);

}  // namespace platform
