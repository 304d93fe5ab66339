#pragma once
// The desktop's small icon for a file extension, as file managers show it.
#include <string_view>

#include <wx/bmpbndl.h>

namespace ui {

// The icon of the type that the name "x<extension>" suggests, as the platform gives it: the small
// size, and twice that for a doubled screen where the desktop has it. Decided from the name alone:
// nothing on disk is read. An empty bundle when the desktop has none.
wxBitmapBundle TypeIconOfExtension(std::wstring_view extension);

}  // namespace ui
