#include <gtest/gtest.h>

#include <sys/utsname.h>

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

TEST(OsVersion, TheRunningKernel) {
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  platform::OsVersion want, got;
  ASSERT_TRUE(platform::ParseOsRelease(names.release, want));
  ASSERT_TRUE(platform::QueryOsVersion(got));
  EXPECT_EQ(got.major, want.major);
  EXPECT_EQ(got.minor, want.minor);
  EXPECT_GE(got.major, 3u);
}

}  // namespace
