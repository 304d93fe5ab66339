#include "platform/SystemError.h"

#include <windows.h>

namespace platform {

std::uint32_t LastError() { return ::GetLastError(); }

void ThrowLastError() { throw SystemError{LastError()}; }

std::wstring SystemMessage(std::uint32_t code) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0,
      nullptr);
  std::wstring out;
  if (n != 0 && text != nullptr) out.assign(text, n);
  if (text != nullptr) ::LocalFree(text);
  // The system's texts end in a line break, which has no place inside a record.
  while (!out.empty() && (out.back() == L'\n' || out.back() == L'\r' || out.back() == L' '))
    out.pop_back();
  return out;
}

}  // namespace platform
