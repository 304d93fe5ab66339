/*
 * Turns byte totals into whole gigabyte counts and writes such counts into a link template.
 */
#include "ui/BannerLink.h"

namespace ui {

namespace {
// The search resumes behind the inserted value, so a value holding the placeholder is not replaced
// again. The placeholder must not be empty, or the loop never ends.
void ReplaceAll(std::wstring& text, const std::wstring& placeholder, const std::wstring& value) {
  for (std::size_t at = text.find(placeholder); at != std::wstring::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}
}  // namespace

std::int64_t GigabyteCount(std::int64_t bytes) {
  if (bytes == 0) return 0;
  return bytes / 1024 / 1024 / 1024 + 1;
}

std::wstring BuildBannerLink(const std::wstring& linkTemplate, const GigabyteCounts& counts) {
  std::wstring link = linkTemplate;
  // Sums counts already rounded up: four categories of 1 byte each give 4, though 4 bytes counted
  // together give 1.
  const std::int64_t total = counts.documents + counts.images + counts.music + counts.video;
  ReplaceAll(link, L"{documents}", std::to_wstring(counts.documents));
  ReplaceAll(link, L"{images}", std::to_wstring(counts.images));
  ReplaceAll(link, L"{music}", std::to_wstring(counts.music));
  ReplaceAll(link, L"{video}", std::to_wstring(counts.video));
  ReplaceAll(link, L"{total}", std::to_wstring(total));
  return link;
}

}  // namespace ui
