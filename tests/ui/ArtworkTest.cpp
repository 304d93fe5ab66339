#include "res/Artwork.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/Skin.h"

namespace {

struct PngSize {
  unsigned width = 0, height = 0;
};

// Width and height from a PNG's header chunk; zero when the bytes are no PNG.
PngSize ReadPngSize(std::span<const unsigned char> png) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin())) return {};
  auto be32 = [&](size_t at) {
    return (unsigned{png[at]} << 24) | (unsigned{png[at + 1]} << 16) | (unsigned{png[at + 2]} << 8) | png[at + 3];
  };
  return {be32(16), be32(20)};
}

TEST(Artwork, EveryBitmapHasItsSize) {
  struct Case {
    unsigned first, last;  // a run of ids of one size
    unsigned width, height;
  } cases[] = {
      {129, 129, 349, 518},  // main window
      {135, 150, 86, 28},    // Start, Stop, Cancel, Pause faces
      {151, 153, 322, 74},   // main window banner
      {154, 157, 26, 35},    // details button faces
      {162, 162, 359, 200},  // unsupported platform
      {163, 166, 86, 28},    // Continue faces
      {168, 168, 415, 340},  // scan result
      {169, 169, 317, 70},   // result banner, hover
      {171, 172, 317, 70},   // result banner, normal and pressed
      {174, 181, 86, 28},    // Close and Resume faces
      {182, 183, 9, 5},      // header arrows
  };
  std::set<unsigned> expected;
  for (const auto& c : cases) {
    for (unsigned id = c.first; id <= c.last; ++id) {
      expected.insert(id);
      const PngSize size = ReadPngSize(res::FindBitmap(id));
      EXPECT_EQ(size.width, c.width) << "bitmap " << id;
      EXPECT_EQ(size.height, c.height) << "bitmap " << id;
    }
  }
  for (unsigned id = 100; id < 300; ++id) {
    if (!expected.count(id)) {
      EXPECT_TRUE(res::FindBitmap(id).empty()) << "unexpected bitmap " << id;
    }
  }
}

TEST(Artwork, IconComesInSeveralSquareSizes) {
  auto sizes = res::FindIcon(res::IDI_APP);
  ASSERT_GE(sizes.size(), 3u);
  std::set<unsigned> widths;
  for (auto png : sizes) {
    const PngSize size = ReadPngSize(png);
    EXPECT_EQ(size.width, size.height);
    widths.insert(size.width);
  }
  EXPECT_TRUE(widths.count(16) && widths.count(32) && widths.count(48));
  EXPECT_TRUE(res::FindIcon(999).empty());
}

TEST(Artwork, UnknownBitmapLoadsAsInvalid) {
  EXPECT_FALSE(ui::LoadResourceBitmap(0).IsOk());
  EXPECT_FALSE(ui::LoadResourceBitmap(9999).IsOk());
}

TEST(DialogUnits, UseTheDialogFontsBaseUnits) {
  EXPECT_EQ(ui::DialogUnitsToPixels(wxSize(316, 183)), wxSize(474, 297));
  EXPECT_EQ(ui::DialogUnitsToPixels(wxSize(62, 8)), wxSize(93, 13));
  EXPECT_EQ(ui::DialogUnitsToPixels(wxSize(0, 0)), wxSize(0, 0));
}

TEST(FontFace, DialogFacesBecomeDejaVuSans) {
  EXPECT_EQ(ui::FontFace(L"MS Shell Dlg"), "DejaVu Sans");
  EXPECT_EQ(ui::FontFace(L"ms shell dlg 2"), "DejaVu Sans");
  EXPECT_EQ(ui::FontFace(L"Liberation Serif"), "Liberation Serif");
}

}  // namespace
