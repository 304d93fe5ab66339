#include "platform/TypeIcon.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "platform/win32/ComScope.h"

namespace platform {

namespace {

// The pixels of an icon handle, read through its bitmaps: 32-bit colour with its own alpha where
// the icon has one, else the colour made opaque where the mask says so.
IconPixels PixelsOf(HICON icon) {
  IconPixels out;
  ICONINFO parts{};
  if (!::GetIconInfo(icon, &parts)) return out;
  BITMAP mask{};
  const bool colour = parts.hbmColor != nullptr;
  if (::GetObjectW(parts.hbmMask, sizeof mask, &mask) == 0) {
    if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
    ::DeleteObject(parts.hbmMask);
    return out;
  }
  // A monochrome icon's mask holds the AND half above the XOR half.
  const int w = mask.bmWidth, h = colour ? mask.bmHeight : mask.bmHeight / 2;
  auto read = [&](HBITMAP bitmap, int height, std::vector<std::uint8_t>& bgra) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -height;  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    bgra.assign(static_cast<std::size_t>(w) * height * 4, 0);
    HDC dc = ::GetDC(nullptr);
    const int rows = ::GetDIBits(dc, bitmap, 0, height, bgra.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    return rows == height;
  };
  std::vector<std::uint8_t> pixels, andMask;
  bool ok = w > 0 && h > 0 && read(parts.hbmMask, colour ? h : 2 * h, andMask);
  if (ok && colour) ok = read(parts.hbmColor, h, pixels);
  if (parts.hbmColor) ::DeleteObject(parts.hbmColor);
  ::DeleteObject(parts.hbmMask);
  if (!ok) return out;

  const std::size_t count = static_cast<std::size_t>(w) * h;
  bool ownAlpha = false;
  if (colour)
    for (std::size_t i = 0; i < count && !ownAlpha; ++i) ownAlpha = pixels[4 * i + 3] != 0;
  out.width = w;
  out.height = h;
  out.rgba.resize(count * 4);
  for (std::size_t i = 0; i < count; ++i) {
    // The mask read as 32 bits: white (transparent) or black (drawn).
    const bool transparent = andMask[4 * i] != 0;
    std::uint8_t b, g, r, a;
    if (colour) {
      b = pixels[4 * i], g = pixels[4 * i + 1], r = pixels[4 * i + 2];
      a = ownAlpha ? pixels[4 * i + 3] : (transparent ? 0 : 0xFF);
    } else {
      const std::uint8_t* x = &andMask[4 * (count + i)];  // the XOR half
      b = x[0], g = x[1], r = x[2];
      a = transparent ? 0 : 0xFF;
    }
    out.rgba[4 * i] = r;
    out.rgba[4 * i + 1] = g;
    out.rgba[4 * i + 2] = b;
    out.rgba[4 * i + 3] = a;
  }
  return out;
}

IconPixels ShellIcon(const std::wstring& name, UINT size) {
  SHFILEINFOW info{};
  if (!::SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | size) ||
      info.hIcon == nullptr)
    return {};
  IconPixels pixels = PixelsOf(info.hIcon);
  ::DestroyIcon(info.hIcon);
  return pixels;
}

}  // namespace

// The shell's icons, decided from the extension alone: SHGFI_USEFILEATTRIBUTES makes it look at
// no file. Its large icon is twice the small one on every usual screen.
std::vector<IconPixels> TypeIconsOfExtension(std::wstring_view extension) {
  std::vector<IconPixels> sizes;
  const ComScope com;
  const std::wstring name = L"x" + std::wstring(extension);
  IconPixels smallIcon = ShellIcon(name, SHGFI_SMALLICON);
  if (smallIcon.rgba.empty()) return sizes;
  IconPixels largeIcon = ShellIcon(name, SHGFI_LARGEICON);
  sizes.push_back(std::move(smallIcon));
  if (!largeIcon.rgba.empty() && largeIcon.width > sizes[0].width) sizes.push_back(std::move(largeIcon));
  return sizes;
}

}  // namespace platform
