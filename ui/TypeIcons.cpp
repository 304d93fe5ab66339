#include "ui/TypeIcons.h"

#include <gtk/gtk.h>
#include <wx/image.h>
#include <wx/vector.h>

#include "platform/Text.h"

namespace ui {

namespace {
// A pixbuf's pixels as an image with alpha; the pixbuf stays the caller's.
wxImage ImageOf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3) return wxImage();
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  wxImage image(w, h, false);
  if (alpha) image.InitAlpha();
  for (int y = 0; y < h; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      const guchar* p = row + x * channels;
      image.SetRGB(x, y, p[0], p[1], p[2]);
      if (alpha) image.SetAlpha(x, y, p[3]);
    }
  }
  return image;
}

wxBitmap LoadIcon(GIcon* icon, int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme == nullptr) return wxBitmap();
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (info == nullptr) return wxBitmap();
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (pixbuf == nullptr) return wxBitmap();
  wxImage image = ImageOf(pixbuf);
  g_object_unref(pixbuf);
  return image.IsOk() ? wxBitmap(image) : wxBitmap();
}
}  // namespace

wxBitmapBundle TypeIconOfExtension(std::wstring_view extension) {
  const std::string name = "x" + platform::ToFsBytes(extension);
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (type == nullptr) return wxBitmapBundle();
  GIcon* icon = g_content_type_get_icon(type);
  g_free(type);
  if (icon == nullptr) return wxBitmapBundle();
  wxVector<wxBitmap> sizes;
  for (int size : {16, 32}) {
    wxBitmap bitmap = LoadIcon(icon, size);
    if (!bitmap.IsOk()) break;  // no small icon: none at all, rather than a large one
    sizes.push_back(bitmap);
  }
  g_object_unref(icon);
  return sizes.empty() ? wxBitmapBundle() : wxBitmapBundle::FromBitmaps(sizes);
}

}  // namespace ui
