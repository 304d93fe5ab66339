/*
 * Lowercases one character by a fixed locale, whatever the process's own locale is.
 */
#include "platform/CaseFold.h"

#include <locale.h>
#include <wctype.h>

namespace platform {

wchar_t FoldCaseSlow(wchar_t c) {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    // Where C.UTF-8 is not installed, plain C still folds ASCII.
    return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }();
  if (!loc) return c;
  return static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc));
}

}  // namespace platform
