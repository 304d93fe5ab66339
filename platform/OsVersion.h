#pragma once
// The operating system's version as major.minor, for the start-up's oldest-supported check.
// On Linux: the kernel release ("6.1.0-18-amd64" -> 6.1).
#include <cstdint>
#include <string_view>

namespace platform {

struct OsVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
};

// Fills `version` from the running system. False, with `version` left as it was, when the system
// cannot tell or its answer does not begin with "<digits>.<digits>".
bool QueryOsVersion(OsVersion& version) noexcept;

// The parse used above: the two leading dot-separated numbers of a release text.
bool ParseOsRelease(std::string_view release, OsVersion& version) noexcept;

}  // namespace platform
