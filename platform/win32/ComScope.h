#pragma once
// COM on the calling thread for the length of a shell call, as the shell asks; a thread that
// already has it (the window's thread) keeps it as it was.
#include <objbase.h>

namespace platform {

class ComScope {
 public:
  ComScope() : m_result(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    if (SUCCEEDED(m_result)) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT m_result;
};

}  // namespace platform
