#pragma once
// The desktop's small icon for a file extension, as file managers show it, in plain pixels.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// One picture of an icon: `width` × `height` pixels, rows from the top, 4 bytes a pixel (red,
// green, blue, alpha; the colour not multiplied by the alpha).
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The icon of the type that the name "x<extension>" suggests (`extension` with its dot, or
// empty): the system's small size first, then, where the desktop has it, twice that size for a
// doubled screen. Decided from the name alone: nothing on disk is read. Empty when the desktop
// has no small icon for it. Call it on the window's thread, once the toolkit is up (Linux asks
// the icon theme of the display's default screen).
std::vector<IconPixels> TypeIconsOfExtension(std::wstring_view extension);

}  // namespace platform
