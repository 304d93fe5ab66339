#include "platform/Locale.h"

#include <clocale>
#include <locale>

namespace platform {

void UseUserLocale() noexcept {
  try {
    std::locale::global(std::locale(""));
  } catch (...) {
    // The environment names a locale that is not installed, or the C++ library knows only the
    // "C" locale by name (MinGW's): keep the current one.
  }
  std::setlocale(LC_ALL, "");
}

}  // namespace platform
