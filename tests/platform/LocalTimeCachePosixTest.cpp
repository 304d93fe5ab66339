#include <gtest/gtest.h>

#include <time.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/LocalTime.h"
#include "tests/support/HostFiles.h"

namespace {

// Sets TZ for the test's length and gives the old one back.
class Zone {
 public:
  explicit Zone(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    host_files::SetEnvironment("TZ", zone.c_str());
    tzset();
  }
  ~Zone() {
    if (m_old)
      host_files::SetEnvironment("TZ", m_old->c_str());
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> m_old;
};

std::string Text(const platform::CalendarTime& t) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                t.second, t.milliseconds);
  return buf;
}

// The times a scan might meet, in the order it might meet them: several in each day of two years
// (the days the offset changes among them, and in 2016 a leap second), every 61 seconds around
// the spring change in Europe and in the northern winter's change of Lord Howe, and times
// scattered over three centuries, each asked twice.
std::vector<std::int64_t> Times() {
  std::vector<std::int64_t> times;
  for (const std::int64_t yearStart : {std::int64_t{1451606400}, std::int64_t{1704067200}})  // 2016, 2024
    for (std::int64_t day = 0; day < 366; ++day)
      for (const std::int64_t at : {0, 1, 7201, 43213, 80000, 86399})
        times.push_back(yearStart + day * 86400 + at);
  for (std::int64_t t = 1711846800 - 86400; t < 1711846800 + 86400; t += 61) times.push_back(t);  // 2024-03-31 01:00 UTC
  for (std::int64_t t = 1712412000 - 43200; t < 1712412000 + 43200; t += 61) times.push_back(t);  // 2024-04-06 14:00 UTC
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::int64_t> any(-2208988800, 7258118400);  // 1900 .. 2200
  for (int i = 0; i < 4000; ++i) {
    const std::int64_t t = any(random);
    times.push_back(t);
    times.push_back(t + 17);
    times.push_back(t - 3600);
  }
  times.push_back(-(std::int64_t{1} << 41));
  times.push_back(std::int64_t{1} << 41);
  return times;
}

// Whatever the zone (daylight saving, offsets of half and quarter hours, half an hour's daylight
// saving, leap seconds), a time made local through the cache is what UtcToLocal makes of it.
TEST(LocalTimeCache, GivesWhatTheSystemGivesInEveryZone) {
  const char* const zones[] = {"UTC",           "Europe/Berlin",     "America/New_York", "Asia/Kolkata",
                               "Asia/Kathmandu", "Australia/Lord_Howe", "Pacific/Chatham", "America/St_Johns",
                               "right/UTC",     "right/Europe/Berlin"};
  const std::vector<std::int64_t> times = Times();
  int zonesSeen = 0;
  for (const char* zone : zones) {
    if (!std::filesystem::exists(std::filesystem::path("/usr/share/zoneinfo") / zone)) continue;
    ++zonesSeen;
    const Zone in(zone);
    platform::LocalTimeCache cache;
    int differences = 0;
    for (std::size_t i = 0; i < times.size() && differences < 5; ++i) {
      const std::int32_t nanoseconds = static_cast<std::int32_t>(i * 7919 % 1000000000);
      platform::CalendarTime want, got;
      const bool wantOk = platform::UtcToLocal(times[i], nanoseconds, want);
      const bool gotOk = cache.UtcToLocal(times[i], nanoseconds, got);
      EXPECT_EQ(gotOk, wantOk) << zone << " at " << times[i];
      if (wantOk && gotOk && Text(got) != Text(want)) {
        ++differences;
        ADD_FAILURE() << zone << " at " << times[i] << ": " << Text(got) << ", the system says " << Text(want);
      }
    }
  }
  if (zonesSeen == 0) GTEST_SKIP() << "no zone files under /usr/share/zoneinfo";
}

}  // namespace
