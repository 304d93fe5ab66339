#include "platform/Module.h"

#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/Text.h"
#include "res/Settings.h"

namespace platform {

namespace {

// The load address of the object that contains `address`, or nullptr.
ModuleHandle BaseOf(const void* address) noexcept {
  Dl_info info{};
  if (::dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

std::wstring ExecutablePath() {
  char buf[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf);
  // A result that fills the buffer may have been cut short.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) return {};
  std::string_view path(buf, static_cast<size_t>(n));
  // The kernel names an executable that was replaced or removed while it runs (an upgrade) with
  // " (deleted)" after its path. That is no part of the name, unless the file really is called so.
  constexpr std::string_view kDeleted = " (deleted)";
  if (path.ends_with(kDeleted)) {
    struct stat running {}, named {};
    const std::string asIs(path);
    const bool realName = ::stat("/proc/self/exe", &running) == 0 && ::stat(asIs.c_str(), &named) == 0 &&
                          running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!realName) path.remove_suffix(kDeleted.size());
  }
  return FromFsBytes(path);
}

}  // namespace

ModuleHandle OwnModule() noexcept {
  static const ModuleHandle own = BaseOf(reinterpret_cast<const void*>(&OwnModule));
  return own;
}

std::wstring ModuleFileName(ModuleHandle module) {
  // Our code lives in the executable; another loaded object is named by the dynamic loader.
  if (module == nullptr || module == OwnModule()) return ExecutablePath();
  Dl_info info{};
  if (::dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fbase != module) return {};
  char resolved[PATH_MAX];
  if (::realpath(info.dli_fname, resolved) == nullptr) return {};
  return FromFsBytes(resolved);
}

std::optional<FileVersion> ModuleFileVersion(ModuleHandle module) {
  if (module != nullptr && module != OwnModule()) return std::nullopt;
  // A project version of three parts leaves the fourth empty: it counts as 0.
  return FileVersion{{QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR, QUORVEX_VERSION_PATCH, QUORVEX_VERSION_TWEAK + 0}};
}

}  // namespace platform
