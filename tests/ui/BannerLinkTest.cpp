#include "ui/BannerLink.h"

#include <gtest/gtest.h>

#include <optional>

#include "ui/Links.h"

namespace ui {
namespace {

constexpr std::int64_t GiB = 1024LL * 1024 * 1024;

TEST(GigabyteCount, CountsStartedGigabytes) {
  const struct {
    std::int64_t bytes, count;
  } cases[] = {
      {0, 0},           {1, 1},           {GiB - 1, 1},  {GiB, 2},
      {GiB + 1, 2},     {3 * GiB, 4},     {5000000000LL, 5},
      {INT64_MAX, INT64_MAX / GiB + 1},
  };
  for (const auto& c : cases) EXPECT_EQ(GigabyteCount(c.bytes), c.count) << c.bytes << " bytes";
}

// The link a banner click builds from a template and the four byte totals, and whether the click
// opens it (captured instead of starting a browser).
TEST(BannerLink, ReplacesEveryPlaceholderAndOpensOnlyAUrl) {
  const struct {
    const wchar_t* linkTemplate;
    std::int64_t documents, images, music, video;  // byte totals
    const wchar_t* link;                           // what is built, and opened when it is a URL
    bool opened;
  } cases[] = {
      // 3 GiB of documents and nothing else.
      {L"https://e.example/?d={documents}&i={images}&m={music}&v={video}&t={total}", 3 * GiB, 0, 0, 0,
       L"https://e.example/?d=4&i=0&m=0&v=0&t=4", true},
      // Before any scan every count is 0.
      {L"https://e.example/{total}/{documents}", 0, 0, 0, 0, L"https://e.example/0/0", true},
      // Each category in its own place, and the sum.
      {L"x:{video}-{music}-{images}-{documents}={total}", 1, GiB, 5000000000LL, 2 * GiB,
       L"x:3-5-2-1=11", true},
      {L"https://e.example/?a={total}&b={total}", 1, 1, 0, 0, L"https://e.example/?a=2&b=2", true},
      {L"https://e.example/plain", GiB, GiB, GiB, GiB, L"https://e.example/plain", true},
      // Exact case only; an unknown or broken placeholder stays as it is.
      {L"https://e.example/{Documents}{doc}{total", 1, 0, 0, 0, L"https://e.example/{Documents}{doc}{total", true},
      // Not a URL: built, but nothing is opened.
      {L"{documents}", GiB, 0, 0, 0, L"2", false},
      {L"", 1, 1, 1, 1, L"", false},
      {L"www.example.com/{total}", 1, 0, 0, 0, L"www.example.com/1", false},
  };
  std::optional<std::wstring> opened;
  const LinkOpener capture = [&](const std::wstring& url) { opened = url; };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.linkTemplate)));
    const GigabyteCounts counts{GigabyteCount(c.documents), GigabyteCount(c.images), GigabyteCount(c.music),
                                GigabyteCount(c.video)};
    const std::wstring link = BuildBannerLink(c.linkTemplate, counts);
    EXPECT_EQ(link, c.link);
    opened.reset();
    OpenLink(link, capture);
    EXPECT_EQ(opened.has_value(), c.opened);
    if (opened) {
      EXPECT_EQ(*opened, link);
    }
  }
}

}  // namespace
}  // namespace ui
