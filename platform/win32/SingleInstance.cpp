#include "platform/SingleInstance.h"

#include <windows.h>

#include <cstring>

#include "platform/Text.h"

namespace platform {

// The name is a 4-byte file mapping backed by the paging file, holding the main window's handle
// (0 until the window exists). The system deletes the mapping with its last handle, so a copy
// that crashed blocks no later start. A later copy brings the window forward itself: the first
// copy needs no thread to answer it.
namespace {

constexpr DWORD kBlockSize = 4;

HANDLE g_block = nullptr;  // the kept handle: held by the Only copy for its whole life

// Window handles keep their meaning in 32 bits and are sign-extended back (the system's rule for
// handles shared between 32- and 64-bit programs).
std::uint32_t ToStored(std::uintptr_t window) { return static_cast<std::uint32_t>(window); }
HWND FromStored(std::uint32_t value) {
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(value)));
}

bool WriteBlock(HANDLE block, std::uint32_t value) {
  void* view = ::MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, kBlockSize);
  if (view == nullptr) return false;
  std::memcpy(view, &value, sizeof value);
  ::UnmapViewOfFile(view);
  return true;
}

// The copy that holds the block: reads the window it published and brings it forward. A handle
// of 0 (no window yet) or one that is no window any more (the copy is ending) touches nothing.
void BringForward(HANDLE block) {
  std::uint32_t value = 0;
  if (const void* view = ::MapViewOfFile(block, FILE_MAP_READ, 0, 0, kBlockSize)) {
    std::memcpy(&value, view, sizeof value);
    ::UnmapViewOfFile(view);
  }
  const HWND window = FromStored(value);
  if (value == 0 || !::IsWindow(window)) return;
  // A minimised window is restored; a hidden one shown. Then above the others and active: a copy
  // the user has just started may hand the foreground on.
  ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
  ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
  ::SetForegroundWindow(window);
}

}  // namespace

InstanceRole ClaimInstance(const std::string& name) {
  g_block = nullptr;
  const std::wstring wide = FromUtf8(name);
  if (HANDLE other = ::OpenFileMappingW(FILE_MAP_READ, FALSE, wide.c_str())) {
    BringForward(other);
    ::CloseHandle(other);
    return InstanceRole::Second;
  }
  HANDLE block = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kBlockSize, wide.c_str());
  if (block == nullptr) return InstanceRole::Unguarded;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) {
    // Another copy created it between our look and our creation: that copy is the first one, and
    // writing 0 here would hide its window from every later start.
    BringForward(block);
    ::CloseHandle(block);
    return InstanceRole::Second;
  }
  if (!WriteBlock(block, 0)) {
    ::CloseHandle(block);
    return InstanceRole::Unguarded;
  }
  g_block = block;
  return InstanceRole::Only;
}

// The handler is for systems where the first copy is asked to show its window; here the later
// copy does that itself from the published handle.
void PublishInstanceWindow(std::uintptr_t window, std::function<void()>) {
  if (g_block != nullptr) WriteBlock(g_block, ToStored(window));
}

void ReleaseInstance() {
  if (g_block != nullptr) ::CloseHandle(g_block);
  g_block = nullptr;
}

}  // namespace platform
