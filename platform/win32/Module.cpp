#include "platform/Module.h"

#include <windows.h>

#include <vector>

namespace platform {

ModuleHandle OwnModule() noexcept {
  HMODULE own = nullptr;
  ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&OwnModule), &own);
  return own;
}

std::wstring ModuleFileName(ModuleHandle module) {
  HMODULE m = static_cast<HMODULE>(const_cast<void*>(module));
  // A path may be longer than MAX_PATH: grow the buffer until it holds the whole name.
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    std::vector<wchar_t> buf(size);
    const DWORD n = ::GetModuleFileNameW(m, buf.data(), size);
    if (n == 0) return {};
    if (n < size) return std::wstring(buf.data(), n);
  }
  return {};
}

// Read from the loaded image, not from its file: the file may have been replaced or removed since
// it was loaded, or have a name the version functions cannot open (Wine's names for a folder
// outside its drives).
std::optional<FileVersion> ModuleFileVersion(ModuleHandle module) {
  HMODULE m = module ? static_cast<HMODULE>(const_cast<void*>(module)) : ::GetModuleHandleW(nullptr);
  if (!m) return std::nullopt;
  HRSRC info = ::FindResourceW(m, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16) /* RT_VERSION */);
  if (!info) return std::nullopt;
  const DWORD size = ::SizeofResource(m, info);
  HGLOBAL loaded = ::LoadResource(m, info);
  const void* data = loaded ? ::LockResource(loaded) : nullptr;
  if (!data || size == 0) return std::nullopt;
  // VerQueryValueW may write into the block it reads: it gets a copy, never the image itself.
  std::vector<unsigned char> block(static_cast<const unsigned char*>(data),
                                   static_cast<const unsigned char*>(data) + size);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || !fixed ||
      length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD)
    return std::nullopt;
  return FileVersion{{HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                      HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS)}};
}

}  // namespace platform
