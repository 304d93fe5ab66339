#include "platform/OsVersion.h"

namespace platform {

namespace {

// Reads digits at `at`; false when there are none or the number does not fit 32 bits.
bool ReadNumber(std::string_view text, std::size_t& at, std::uint32_t& value) {
  const std::size_t start = at;
  std::uint64_t v = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    v = v * 10 + static_cast<std::uint64_t>(text[at] - '0');
    if (v > 0xFFFFFFFFu) return false;
    ++at;
  }
  value = static_cast<std::uint32_t>(v);
  return at > start;
}

}  // namespace

bool ParseOsRelease(std::string_view release, OsVersion& version) noexcept {
  std::size_t at = 0;
  OsVersion parsed;
  if (!ReadNumber(release, at, parsed.major)) return false;
  if (at >= release.size() || release[at] != '.') return false;
  ++at;
  if (!ReadNumber(release, at, parsed.minor)) return false;
  version = parsed;
  return true;
}

}  // namespace platform
