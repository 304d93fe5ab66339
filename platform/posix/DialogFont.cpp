#include "platform/DialogFont.h"

namespace platform {

// Every Debian desktop has DejaVu; the Windows faces are not there.
std::wstring DialogFontFace() { return L"DejaVu Sans"; }

}  // namespace platform
