#include "platform/TypeName.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/Text.h"

namespace platform {
namespace {

// The desktop's file-type database is GIO's. It is loaded on first use, not at start: the
// headless scanner never asks for a type name and then starts without the desktop libraries
// (a dozen of them, a few milliseconds of every run). The window program has them loaded anyway.
struct Gio {
  using Guess = char* (*)(const char* name, const unsigned char* data, std::size_t size,
                          int* uncertain);
  using Describe = char* (*)(const char* type);
  using Free = void (*)(void* memory);
  Guess guess = nullptr;
  Describe describe = nullptr;
  Free free = nullptr;
};

const Gio& LoadGio() {
  static Gio gio;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = ::dlopen("libgio-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;  // no desktop: no type names
    Gio loaded;
    loaded.guess = reinterpret_cast<Gio::Guess>(::dlsym(library, "g_content_type_guess"));
    loaded.describe = reinterpret_cast<Gio::Describe>(::dlsym(library, "g_content_type_get_description"));
    loaded.free = reinterpret_cast<Gio::Free>(::dlsym(library, "g_free"));
    if (loaded.guess && loaded.describe && loaded.free) gio = loaded;
    // The library stays loaded for the life of the process.
  });
  return gio;
}

}  // namespace

std::wstring TypeNameOfExtension(std::wstring_view extension) {
  const Gio& gio = LoadGio();
  if (!gio.guess) return {};
  // One question at a time: GIO's own locks are futexes that the thread sanitizer cannot see,
  // and the window asks from one thread anyway.
  static std::mutex asking;
  const std::lock_guard<std::mutex> lock(asking);
  // A name made of the extension alone ("x.pdf"), so the guess goes by the name's suffix. An empty
  // extension gives a name without a suffix, which the desktop calls a plain or unknown file.
  const std::string name = "x" + ToFsBytes(extension);
  int uncertain = 0;
  char* type = gio.guess(name.c_str(), nullptr, 0, &uncertain);
  if (!type) return {};
  char* description = gio.describe(type);
  gio.free(type);
  if (!description) return {};
  std::wstring result = FromUtf8(description);
  gio.free(description);
  return result;
}

}  // namespace platform
