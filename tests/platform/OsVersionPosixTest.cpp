// The version of the running Linux kernel, as uname gives it.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include "platform/OsVersion.h"

namespace {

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
