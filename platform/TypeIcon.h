#pragma once
// The desktop's small icon for a file extension, as file managers show it.
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// An icon's pixels: `width` x `height`, row by row from the top, 4 bytes a pixel (red, green,
// blue, alpha; alpha not premultiplied). Empty (0 x 0) when there is no icon.
struct IconPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// The icon of the type that a file named "x<extension>" has, `size` pixels square. Decided from
// the name alone: nothing on disk is read. Call on the window thread, once the display is open.
IconPixels TypeIconOfExtension(std::wstring_view extension, int size);

}  // namespace platform
