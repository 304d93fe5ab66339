// The parse of a release text, the same code on both systems (OsVersionPosixTest: the running
// kernel).
#include <gtest/gtest.h>

#include "platform/OsVersion.h"

namespace {

TEST(OsVersion, ParsesTheLeadingMajorAndMinor) {
  struct Case {
    const char* release;
    bool ok;
    std::uint32_t major, minor;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", true, 6, 1},
      {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15},
      {"4.19", true, 4, 19},
      {"10.0", true, 10, 0},
      {"5.0.0", true, 5, 0},
      {"6", false, 0, 0},
      {"6.", false, 0, 0},
      {".1", false, 0, 0},
      {"", false, 0, 0},
      {"v6.1", false, 0, 0},
      {"99999999999.1", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    platform::OsVersion v;
    EXPECT_EQ(platform::ParseOsRelease(c.release, v), c.ok);
    EXPECT_EQ(v.major, c.major);  // untouched (zero) on failure
    EXPECT_EQ(v.minor, c.minor);
  }
}

}  // namespace
