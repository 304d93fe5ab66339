#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace platform {

std::uint32_t LastError() { return static_cast<std::uint32_t>(errno); }

void ThrowLastError() { throw SystemError{LastError()}; }

std::wstring SystemMessage(std::uint32_t code) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not live in buf.
  const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);
  return text ? FromFsBytes(text) : std::wstring();
}

}  // namespace platform
