#pragma once
// Failures inside the scan engine travel as a thrown 32-bit system error code (errno on Linux).
#include <cstdint>
#include <string>

namespace platform {

struct SystemError {
  std::uint32_t code;
};

// The calling thread's last error code (errno).
std::uint32_t LastError();

// Throws SystemError with the calling thread's last error code.
[[noreturn]] void ThrowLastError();

// The system's message text for an error code; empty when the system has none.
std::wstring SystemMessage(std::uint32_t code);

}  // namespace platform
