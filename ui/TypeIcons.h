#pragma once
// The desktop's small icon for a file extension, as file managers show it.
#include <string_view>

#include <wx/bmpbndl.h>

namespace ui {

// The icon of the content type that the name "x<extension>" suggests, from the desktop's icon
// theme, 16 pixels and 32 for a doubled screen. Decided from the name alone: nothing on disk is
// read. An empty bundle when the theme has none.
wxBitmapBundle TypeIconOfExtension(std::wstring_view extension);

}  // namespace ui
