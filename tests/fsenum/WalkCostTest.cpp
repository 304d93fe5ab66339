// What the walk asks of the system per file, counted at the directory service: files that match no
// category are never looked at; a matching file costs one call for its size and time where the
// listing gives names alone (Linux), however the walk and its helpers share the work, and none
// where the listing itself carries them (Windows).
#include <cstdint>
#include <string>

#include "SimpleEnumFixture.h"
#include "fsenum/StatAhead.h"
#include "platform/Directory.h"
#include "platform/testing/DirectoryProbe.h"

namespace {

using simple_enum_test::SimpleEnumTest;

struct CountedStats {
  CountedStats() { platform::testing::CountEntryStats(true); }
  ~CountedStats() { platform::testing::CountEntryStats(false); }
};

TEST_F(SimpleEnumTest, MatchingFilesCostAtMostOneCallEachAndOthersNone) {
  // One wide folder (more matches than the helper takes, and more entries than one listed batch)
  // and a few small ones, each with far more files that match nothing than files that match.
  constexpr int kWide = 100, kWideOthers = 300, kSmall = 5, kSmallMatches = 3, kSmallOthers = 20;
  static_assert(kWide > static_cast<int>(fsenum::StatAhead::kMinShared));
  static_assert(kWide + kWideOthers > static_cast<int>(fsenum::CSimpleEnum::kListAhead));
  std::int64_t expectedBytes = 0;
  for (int i = 0; i < kWide; ++i) {
    MakeFile("wide/f" + std::to_string(i) + ".jpg", static_cast<std::size_t>(i + 1));
    expectedBytes += i + 1;
  }
  for (int i = 0; i < kWideOthers; ++i) MakeFile("wide/o" + std::to_string(i) + ".txt", 7);
  for (int d = 0; d < kSmall; ++d) {
    for (int i = 0; i < kSmallMatches; ++i) {
      MakeFile("s" + std::to_string(d) + "/f" + std::to_string(i) + ".doc", 10);
      expectedBytes += 10;
    }
    for (int i = 0; i < kSmallOthers; ++i) MakeFile("s" + std::to_string(d) + "/o" + std::to_string(i) + ".c", 3);
  }
  const std::uint64_t matches = kWide + kSmall * kSmallMatches;

  std::uint64_t calls = 0;
  {
    CountedStats counting;
    ASSERT_EQ(Walk(walker).size(), matches);
    calls = platform::testing::EntryStats();
  }
  std::int64_t bytes = 0;
  for (const scan::FileProperty& r : records) bytes += r.Size;
  EXPECT_EQ(bytes, expectedBytes) << "each file with its own size";

  if (platform::Directory::ListingHasFacts()) {
    EXPECT_EQ(calls, 0u) << "the listing brought every size and time, yet the walk asked again";
  } else {
    // Each match is read once, by the walk or by one of its helpers, whichever got to it first;
    // nothing else is looked at.
    EXPECT_EQ(calls, matches) << "files that match nothing were looked at, or a match twice";
  }
}

}  // namespace
