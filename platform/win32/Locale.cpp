#include "platform/Locale.h"

#include <clocale>
#include <locale>

namespace platform {

void UseUserLocale() noexcept {
  try {
    std::locale::global(std::locale(""));
  } catch (...) {
    // The C++ library of this tool chain knows only the "C" locale by name: keep it.
  }
  std::setlocale(LC_ALL, "");
}

}  // namespace platform
