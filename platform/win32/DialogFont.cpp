#include "platform/DialogFont.h"

namespace platform {

// The system's own alias: GDI's font substitutes resolve it to the dialog face of this Windows
// (Tahoma, or Microsoft Sans Serif before XP); Wine maps it to its Tahoma.
std::wstring DialogFontFace() { return L"MS Shell Dlg"; }

}  // namespace platform
