#include "platform/CaseFold.h"

#include <windows.h>

namespace platform {

wchar_t FoldCaseSlow(wchar_t c) {
  // Surrogates (escaped or lone) and other non-characters stay as they are.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  wchar_t out = c;
  // The invariant locale's simple lower-casing: the same answer whatever the user's locale is.
  if (::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, &c, 1, &out, 1, nullptr, nullptr, 0) != 1)
    return c;
  return out;
}

}  // namespace platform
