#include "ui/TypeIcons.h"

#include <wx/image.h>
#include <wx/vector.h>

#include "platform/TypeIcon.h"

namespace ui {

wxBitmapBundle TypeIconOfExtension(std::wstring_view extension) {
  wxVector<wxBitmap> sizes;
  for (const platform::IconPixels& icon : platform::TypeIconsOfExtension(extension)) {
    const std::size_t count = static_cast<std::size_t>(icon.width) * icon.height;
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != count * 4) continue;
    wxImage image(icon.width, icon.height, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    for (std::size_t i = 0; i < count; ++i) {
      rgb[3 * i] = icon.rgba[4 * i];
      rgb[3 * i + 1] = icon.rgba[4 * i + 1];
      rgb[3 * i + 2] = icon.rgba[4 * i + 2];
      alpha[i] = icon.rgba[4 * i + 3];
    }
    sizes.push_back(wxBitmap(image));
  }
  return sizes.empty() ? wxBitmapBundle() : wxBitmapBundle::FromBitmaps(sizes);
}

}  // namespace ui
