// The real device reading a real volume's file table in segments, a helper thread taking segments
// ahead: whatever the segments, the window, the requests' size or where they start, the records
// and the start numbers handed out are those of one thread reading the table whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/NtfsVolumeJournal.h"
#include "platform/testing/UsnSegmentsProbe.h"
#include "tests/ntfs/Harness.h"

namespace ntfs_test {
namespace {

class TableSegments : public ImageSuite<TableSegments> {
 protected:
  static void SetUpTestSuite() {
    dir = new TempTree;
    image = (dir->root / "volume.img").string();
    MakeNtfsImage(image, (dir->root / "mnt").string(), {}, skip, failure);
  }

  // A helper, when asked for, whatever the machine's cores.
  static std::unique_ptr<platform::IVolumeJournal> Open(const std::string& source,
                                                        platform::ntfs::SegmentSplit split,
                                                        bool helper) {
    split.mindCores = false;
    std::uint32_t error = 0;
    auto device = platform::OpenNtfsVolumeJournal(source, error, split, helper);
    EXPECT_TRUE(device) << error;
    return device;
  }
  // One thread, one segment: the table read whole, in order.
  static std::unique_ptr<platform::IVolumeJournal> Whole(const std::string& source) {
    return Open(source, {std::size_t{1} << 30, 2}, false);
  }

  static inline std::string image;
};

// What a run of requests handed out: every record's bytes, and before each request's records
// the start number that request gave for the next one.
struct Walk {
  std::vector<std::string> items;
  std::vector<std::uint64_t> starts;  // the start number of each request made
  std::uint32_t end = 0;              // what the last request returned
};

constexpr std::size_t kSmallest = 8 + 60 + 2 * 255 + 8;

Walk WalkFrom(platform::IVolumeJournal& device, std::uint64_t start, std::size_t size,
              int requests = 1 << 20) {
  Walk out;
  std::vector<std::uint8_t> buffer(size);
  platform::MftEnumData in;
  in.StartFileReferenceNumber = start;
  for (int i = 0; i < requests; ++i) {
    std::size_t returned = 0;
    out.starts.push_back(in.StartFileReferenceNumber);
    out.end = device.EnumerateUsnData(in, buffer.data(), buffer.size(), returned);
    if (out.end != 0) break;
    EXPECT_GE(returned, 8u);
    EXPECT_LE(returned, size);
    std::uint64_t next = 0;
    std::memcpy(&next, buffer.data(), 8);
    out.items.push_back("next " + std::to_string(next));
    for (std::size_t at = 8; at + 4 <= returned;) {
      std::uint32_t length = 0;
      std::memcpy(&length, &buffer[at], 4);
      if (length == 0 || at + length > returned) {
        ADD_FAILURE() << "a record runs past what the request returned";
        break;
      }
      out.items.emplace_back(reinterpret_cast<const char*>(&buffer[at]), length);
      at += length;
    }
    in.StartFileReferenceNumber = next;
  }
  return out;
}

TEST_F(TableSegments, AnySplitHandsOutWhatOneThreadReadsWhole) {
  auto whole = Whole(image);
  ASSERT_TRUE(whole);
  struct Case {
    platform::ntfs::SegmentSplit split;
    bool helper;
  };
  for (std::size_t size : {platform::kEnumBufferSize, kSmallest}) {
    const Walk expected = WalkFrom(*whole, 0, size);
    ASSERT_EQ(expected.end, platform::kErrorHandleEof);
    ASSERT_GT(expected.starts.size(), 2u) << "the fixture needs more than one request";
    // The caller reads a segment nobody has taken straight into its buffer; the helper's
    // segments are copied into it. Without the caller reading, the helper reads them all.
    for (const Case& c : {Case{{1, 2}, true}, Case{{3, 2}, true}, Case{{7, 5}, true},
                          Case{{1024, 4}, true}, Case{{3, 2}, false},
                          Case{{1, 2, true, false}, true}, Case{{5, 3, true, false}, true}}) {
      SCOPED_TRACE(testing::Message() << "size " << size << ", " << c.split.records
                                      << " records per segment, window " << c.split.window
                                      << (c.helper ? ", helper" : ", alone")
                                      << (c.split.callerReads ? "" : " reading every segment"));
      auto device = Open(image, c.split, c.helper);
      ASSERT_TRUE(device);
      const Walk got = WalkFrom(*device, 0, size);
      EXPECT_EQ(got.end, platform::kErrorHandleEof);
      EXPECT_EQ(got.starts, expected.starts);
      EXPECT_TRUE(got.items == expected.items) << got.items.size() << " items, expected "
                                               << expected.items.size();
    }
  }
}

// A helper only on a core of its own: once the tables being read fill the cores, a table that
// starts being read gets none, where one alone gets one.
TEST_F(TableSegments, AHelperOnlyWhileACoreIsFree) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  platform::ntfs::SegmentSplit split{1, 2};  // many segments, so that each walk wants a helper
  std::vector<std::unique_ptr<platform::IVolumeJournal>> devices;
  for (std::size_t i = 0; i < cores; ++i) {
    std::uint32_t error = 0;
    devices.push_back(platform::OpenNtfsVolumeJournal(image, error, split, true));
    ASSERT_TRUE(devices.back()) << error;
  }
  // Each device's first request starts a walk that stays open: a table being read.
  const std::size_t before = platform::testing::HelpersStarted();
  WalkFrom(*devices[0], 0, kSmallest, 1);
  EXPECT_EQ(platform::testing::HelpersStarted() - before, cores >= 2 ? 1u : 0u)
      << "a table read alone on " << cores << " cores";
  for (std::size_t i = 1; i < cores; ++i) WalkFrom(*devices[i], 0, kSmallest, 1);
  const std::size_t filled = platform::testing::HelpersStarted();
  std::uint32_t error = 0;
  auto last = platform::OpenNtfsVolumeJournal(image, error, split, true);
  ASSERT_TRUE(last) << error;
  const Walk got = WalkFrom(*last, 0, kSmallest, 1);
  EXPECT_EQ(got.end, 0u);
  EXPECT_EQ(platform::testing::HelpersStarted(), filled) << "the cores are taken: no helper";
}

// A request that does not go on where the last one ended reads afresh from its own start number,
// which may name a record's second name: from every start number of a walk, the requests give
// what that walk gave after it, on one device whose helper is left behind each time.
TEST_F(TableSegments, EveryStartNumberGivesTheRestOfTheTable) {
  auto whole = Whole(image);
  ASSERT_TRUE(whole);
  const Walk all = WalkFrom(*whole, 0, kSmallest);
  ASSERT_EQ(all.end, platform::kErrorHandleEof);
  std::vector<std::uint64_t> starts(all.starts.begin() + 1, all.starts.end());
  ASSERT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t s) { return s >> 48; }))
      << "the fixture's file of many names must end a request between two of its names";
  auto device = Open(image, {2, 2}, true);
  ASSERT_TRUE(device);
  WalkFrom(*device, 0, kSmallest, 2);  // a helper at work when the first jump comes
  for (std::size_t i = starts.size(); i-- > 0;) {
    SCOPED_TRACE(testing::Message() << std::hex << "from " << starts[i]);
    // The request that gave this start number, then what the requests after it gave.
    auto given = std::find(all.items.begin(), all.items.end(), "next " + std::to_string(starts[i]));
    ASSERT_NE(given, all.items.end());
    const auto after = std::find_if(given + 1, all.items.end(), [](const std::string& item) {
      return item.rfind("next ", 0) == 0;
    });
    const std::vector<std::string> expected(after, all.items.end());
    // Two requests, then a jump back, then the whole rest from there.
    WalkFrom(*device, starts[i], kSmallest, 2);
    const Walk got = WalkFrom(*device, starts[i], kSmallest);
    EXPECT_TRUE(got.items == expected)
        << got.items.size() << " items, expected " << expected.size();
    EXPECT_EQ(got.end, platform::kErrorHandleEof);
  }
}

// The table's device cut short while it is read: the records before the cut come, in order, then
// the read's error, never the end of the table, also when the helper reads the cut part. A read
// takes 256 records: the records of one that spans the cut are lost with it.
TEST_F(TableSegments, AReadThatFailsEndsTheWalkWithItsErrorAfterTheRecordsBefore) {
  const std::string copy = (dir->root / "cut.img").string();
  ASSERT_EQ(Shell("cp " + Quote(image) + " " + Quote(copy)).status, 0);
  auto recordOf = [](const std::string& item) {
    std::uint64_t reference = 0;
    std::memcpy(&reference, item.data() + 8, 8);
    return reference & 0xFFFFFFFFFFFFull;
  };
  // The records a walk gave, without the start numbers.
  auto recordsOf = [](const Walk& walk) {
    std::vector<std::string> out;
    for (const std::string& item : walk.items)
      if (item.rfind("next ", 0) != 0) out.push_back(item);
    return out;
  };
  std::vector<std::string> full;
  {
    auto whole = Whole(copy);
    ASSERT_TRUE(whole);
    full = recordsOf(WalkFrom(*whole, 0, kSmallest));
  }
  ASSERT_FALSE(full.empty());
  const std::uint64_t cutRecord = recordOf(full.back()) * 3 / 4;
  std::uint8_t boot[512];
  FILE* f = std::fopen(copy.c_str(), "rb");
  ASSERT_TRUE(f);
  ASSERT_EQ(std::fread(boot, 1, sizeof boot, f), sizeof boot);
  std::fclose(f);
  std::uint16_t sector = 0;
  std::uint64_t tableCluster = 0;
  std::memcpy(&sector, boot + 11, 2);
  std::memcpy(&tableCluster, boot + 0x30, 8);
  // The fixture's table is one run at the start of the volume, of 1 KB records.
  const off_t cut = static_cast<off_t>(tableCluster * sector * boot[13] + cutRecord * 1024);

  for (const bool helper : {false, true}) {
    SCOPED_TRACE(helper ? "helper" : "alone");
    ASSERT_EQ(Shell("cp " + Quote(image) + " " + Quote(copy)).status, 0);
    // The volume is opened before the cut, as the library needs all of it; a file whose names
    // the library reads from past the cut is lost for both.
    auto whole = Whole(copy);
    auto device = Open(copy, {3, 2}, helper);
    ASSERT_TRUE(whole && device);
    ASSERT_EQ(::truncate(copy.c_str(), cut), 0) << std::strerror(errno);
    const Walk got = WalkFrom(*device, 0, kSmallest);
    const Walk one = WalkFrom(*whole, 0, kSmallest);
    EXPECT_EQ(got.end, static_cast<std::uint32_t>(EIO));
    EXPECT_EQ(one.end, static_cast<std::uint32_t>(EIO));
    const std::vector<std::string> given = recordsOf(got), alone = recordsOf(one);
    EXPECT_TRUE(std::equal(given.begin(), given.begin() + std::min(given.size(), alone.size()),
                           alone.begin()))
        << "what comes is what one thread reading the table whole gives, in order";
    // Every read that ends before the cut is given, but for the request that meets the error: it
    // gives none of its records (at most this many of the shortest).
    const std::size_t perRequest = (kSmallest - 8) / 64;
    const auto sureBefore = static_cast<std::size_t>(
        std::count_if(alone.begin(), alone.end(),
                      [&](const std::string& item) { return recordOf(item) + 256 < cutRecord; }));
    EXPECT_GT(sureBefore, 10u) << "the fixture's table is long enough for the cut to leave records";
    EXPECT_GE(given.size() + perRequest, sureBefore);
    EXPECT_LT(given.size(), full.size());
    for (const std::string& item : given)
      EXPECT_LT(recordOf(item), cutRecord) << "nothing at or past the cut";
  }
}

}  // namespace
}  // namespace ntfs_test
