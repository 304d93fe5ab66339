#include "platform/TypeIcon.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/Text.h"

namespace platform {

namespace {
// A pixbuf's pixels, with full opacity where it has no alpha; the pixbuf stays the caller's.
IconPixels PixelsOf(GdkPixbuf* pixbuf) {
  IconPixels out;
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || w <= 0 || h <= 0) return out;
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  out.width = w;
  out.height = h;
  out.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  std::uint8_t* to = out.rgba.data();
  for (int y = 0; y < h; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x, to += 4) {
      const guchar* p = row + x * channels;
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
      to[3] = alpha ? p[3] : 0xFF;
    }
  }
  return out;
}

IconPixels LoadIcon(GtkIconTheme* theme, GIcon* icon, int size) {
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (info == nullptr) return {};
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  g_object_unref(info);
  if (pixbuf == nullptr) return {};
  IconPixels pixels = PixelsOf(pixbuf);
  g_object_unref(pixbuf);
  return pixels;
}
}  // namespace

std::vector<IconPixels> TypeIconsOfExtension(std::wstring_view extension) {
  std::vector<IconPixels> sizes;
  // The theme belongs to the display's default screen: none before the toolkit has opened it.
  if (gdk_screen_get_default() == nullptr) return sizes;
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme == nullptr) return sizes;
  const std::string name = "x" + ToFsBytes(extension);
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (type == nullptr) return sizes;
  GIcon* icon = g_content_type_get_icon(type);
  g_free(type);
  if (icon == nullptr) return sizes;
  for (int size : {16, 32}) {
    IconPixels pixels = LoadIcon(theme, icon, size);
    if (pixels.rgba.empty()) break;  // no small icon: none at all, rather than a large one
    sizes.push_back(std::move(pixels));
  }
  g_object_unref(icon);
  return sizes;
}

}  // namespace platform
