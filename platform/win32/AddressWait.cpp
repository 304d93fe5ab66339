/*
 * Sleeps while a 32-bit word still holds the expected value; a wait may end early, so callers
 * recheck it.
 */
#include "platform/AddressWait.h"

#include <windows.h>

namespace platform {

void AddressWait(std::atomic<std::uint32_t>& word, std::uint32_t expected) {
  ::WaitOnAddress(reinterpret_cast<volatile void*>(&word), &expected, sizeof expected, INFINITE);
}

void AddressWake(std::atomic<std::uint32_t>& word) { ::WakeByAddressSingle(reinterpret_cast<void*>(&word)); }

}  // namespace platform
