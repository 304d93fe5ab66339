#pragma once
// The banner's link rules, apart from any window so that they are tested without a display.
#include <cstdint>
#include <string>

namespace ui {

// The gigabyte count of a byte total: 0 stays 0; any other total v gives v / 1024 / 1024 / 1024
// (whole-number division each time) + 1. So 1 byte gives 1, 1,073,741,824 bytes give 2.
std::int64_t GigabyteCount(std::int64_t bytes);

// The gigabyte counts a link is built from.
struct GigabyteCounts {
  std::int64_t documents = 0;
  std::int64_t images = 0;
  std::int64_t music = 0;
  std::int64_t video = 0;
};

// `linkTemplate` with every occurrence (exact case) of "{documents}", "{images}", "{music}",
// "{video}" and "{total}" (the sum of the four), replaced in that order, by the decimal number
// without separators. A template without placeholders comes back unchanged.
std::wstring BuildBannerLink(const std::wstring& linkTemplate, const GigabyteCounts& counts);

}  // namespace ui
