/*
 * Turns the platform's raw icon pixels into a bitmap bundle, asking for 16 pixels and then 32, and
 * stopping at the first size that gives no bitmap.
 */
#include "ui/TypeIcons.h"

#include <cstddef>

#include <wx/image.h>
#include <wx/vector.h>

#include "platform/TypeIcon.h"

namespace ui {

namespace {
wxBitmap BitmapOf(const platform::IconPixels& icon) {
  if (icon.width <= 0 || icon.height <= 0) return wxBitmap();
  wxImage image(icon.width, icon.height, false);
  image.InitAlpha();
  // Pixels are read row after row, four bytes each (red, green, blue, alpha) without padding, so a
  // 16 by 16 icon must supply 1024 bytes.
  const std::uint8_t* p = icon.rgba.data();
  for (int y = 0; y < icon.height; ++y) {
    for (int x = 0; x < icon.width; ++x, p += 4) {
      image.SetRGB(x, y, p[0], p[1], p[2]);
      image.SetAlpha(x, y, p[3]);
    }
  }
  return wxBitmap(image);
}
}  // namespace

wxBitmapBundle TypeIconOfExtension(std::wstring_view extension) {
  wxVector<wxBitmap> sizes;
  for (int size : {16, 32}) {
    wxBitmap bitmap = BitmapOf(platform::TypeIconOfExtension(extension, size));
    if (!bitmap.IsOk()) break;  // no small icon: none at all, rather than a large one
    sizes.push_back(bitmap);
  }
  return sizes.empty() ? wxBitmapBundle() : wxBitmapBundle::FromBitmaps(sizes);
}

}  // namespace ui
