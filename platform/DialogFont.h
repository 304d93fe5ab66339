#pragma once
// The installed font face that stands in for the Windows dialog faces ("MS Shell Dlg" and kin),
// in which the program's windows were laid out.
#include <string>

namespace platform {

std::wstring DialogFontFace();

}  // namespace platform
