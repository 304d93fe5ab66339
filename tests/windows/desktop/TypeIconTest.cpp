// The shell's type icons as plain pixels: they must be the picture the shell itself draws.
#include "platform/TypeIcon.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The shell's own drawing of its small icon for `extension` onto white, as RGB rows from the
// top; empty when the shell gives no icon.
std::vector<std::uint8_t> ShellDrawingOnWhite(const std::wstring& extension, int width, int height) {
  SHFILEINFOW info{};
  const std::wstring name = L"x" + extension;
  if (!::SHGetFileInfoW(name.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof info,
                        SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON) ||
      info.hIcon == nullptr)
    return {};
  BITMAPINFO bitmapInfo{};
  bitmapInfo.bmiHeader.biSize = sizeof bitmapInfo.bmiHeader;
  bitmapInfo.bmiHeader.biWidth = width;
  bitmapInfo.bmiHeader.biHeight = -height;
  bitmapInfo.bmiHeader.biPlanes = 1;
  bitmapInfo.bmiHeader.biBitCount = 32;
  bitmapInfo.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(dc, &bitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<std::uint8_t> rgb;
  if (bitmap != nullptr) {
    HGDIOBJ old = ::SelectObject(dc, bitmap);
    auto* bgra = static_cast<std::uint8_t*>(bits);
    std::fill(bgra, bgra + width * height * 4, 0xFF);
    ::DrawIconEx(dc, 0, 0, info.hIcon, width, height, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {bgra[4 * i + 2], bgra[4 * i + 1], bgra[4 * i]});
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(dc);
  ::DestroyIcon(info.hIcon);
  return rgb;
}

TEST(TypeIconOnWindows, SmallIconsArePixelsOfTheShellsPicture) {
  for (const std::wstring extension : {L".txt", L".doc", L".jpg", L".mp3", L".avi", L"", L".nosuchtype"}) {
    SCOPED_TRACE(std::string(extension.begin(), extension.end()));
    const std::vector<platform::IconPixels> icons = platform::TypeIconsOfExtension(extension);
    ASSERT_FALSE(icons.empty()) << "the shell gives every name an icon, a generic one at least";
    const platform::IconPixels& small = icons.front();
    EXPECT_EQ(small.width, ::GetSystemMetrics(SM_CXSMICON));
    EXPECT_EQ(small.height, ::GetSystemMetrics(SM_CYSMICON));
    ASSERT_EQ(small.rgba.size(), static_cast<std::size_t>(small.width) * small.height * 4);
    if (icons.size() > 1) {
      EXPECT_EQ(icons.size(), 2u);
      EXPECT_GT(icons[1].width, small.width) << "the second picture is the larger one";
      EXPECT_EQ(icons[1].rgba.size(), static_cast<std::size_t>(icons[1].width) * icons[1].height * 4);
    }

    // A picture: some pixels drawn, some not, more than one colour among those drawn.
    int opaque = 0, clear = 0;
    bool colours = false;
    for (std::size_t i = 0; i < small.rgba.size(); i += 4) {
      if (small.rgba[i + 3] == 0xFF) ++opaque;
      if (small.rgba[i + 3] == 0) ++clear;
      if (small.rgba[i + 3] != 0 && (small.rgba[i] != small.rgba[0] || small.rgba[i + 1] != small.rgba[1] ||
                                     small.rgba[i + 2] != small.rgba[2]))
        colours = true;
    }
    EXPECT_GT(opaque, 0);
    EXPECT_GT(clear, 0);
    EXPECT_TRUE(colours);

    // Laid over white, the pixels are what the shell draws there: same place, same colour.
    const std::vector<std::uint8_t> drawn = ShellDrawingOnWhite(extension, small.width, small.height);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(small.width) * small.height * 3);
    int differing = 0;
    for (std::size_t p = 0; p < drawn.size() / 3; ++p) {
      const int alpha = small.rgba[4 * p + 3];
      for (int c = 0; c < 3; ++c) {
        const int over = (small.rgba[4 * p + c] * alpha + 255 * (255 - alpha) + 127) / 255;
        if (std::abs(over - drawn[3 * p + c]) > 3) ++differing;
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
