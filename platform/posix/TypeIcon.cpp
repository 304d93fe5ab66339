/*
 * Turns a file extension into the desktop's icon for it, as tightly packed RGBA pixels. GIO
 * guesses a content type from a made-up name and gives that type's icon, the GTK icon theme
 * renders it at the asked size, and the pixels are copied out. A step that yields nothing ends the
 * chain with an empty IconPixels.
 */
#include "platform/TypeIcon.h"

#include <cstddef>
#include <string>

#include <gtk/gtk.h>

#include "platform/Text.h"

namespace platform {

namespace {
// A pixbuf's pixels; the pixbuf stays the caller's.
IconPixels PixelsOf(GdkPixbuf* pixbuf) {
  const int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3 || w <= 0 || h <= 0) return {};
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  IconPixels icon;
  icon.width = w;
  icon.height = h;
  icon.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  std::uint8_t* out = icon.rgba.data();
  for (int y = 0; y < h; ++y) {
    // Rows lie stride bytes apart, not width times channels: five RGB pixels fill 15 bytes, and
    // their row may be padded to 16.
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < w; ++x, out += 4) {
      const guchar* p = row + x * channels;
      out[0] = p[0];
      out[1] = p[1];
      out[2] = p[2];
      out[3] = alpha ? p[3] : 255;
    }
  }
  return icon;
}

IconPixels LoadIcon(GIcon* icon, int size) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (theme == nullptr) return {};
  GtkIconInfo* info = gtk_icon_theme_lookup_by_gicon(theme, icon, size, GTK_ICON_LOOKUP_FORCE_SIZE);
  if (info == nullptr) return {};
  GdkPixbuf* pixbuf = gtk_icon_info_load_icon(info, nullptr);
  // The info and the pixbuf are references owned here and dropped after use; the default theme is
  // shared and is not.
  g_object_unref(info);
  if (pixbuf == nullptr) return {};
  IconPixels pixels = PixelsOf(pixbuf);
  g_object_unref(pixbuf);
  return pixels;
}
}  // namespace

IconPixels TypeIconOfExtension(std::wstring_view extension, int size) {
  const std::string name = "x" + ToFsBytes(extension);
  gchar* type = g_content_type_guess(name.c_str(), nullptr, 0, nullptr);
  if (type == nullptr) return {};
  GIcon* icon = g_content_type_get_icon(type);
  g_free(type);
  if (icon == nullptr) return {};
  IconPixels pixels = LoadIcon(icon, size);
  g_object_unref(icon);
  return pixels;
}

}  // namespace platform
