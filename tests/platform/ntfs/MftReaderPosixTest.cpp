// The file-table reader on a Linux device file laid out here (pread, and the kernel's queue for
// the records read ahead): a table in runs that lie out of order on
// the device, so that chunks of the table span runs, read in order, out of order and past the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/syscall.h>

#include "platform/common/MftReader.h"
#include "platform/posix/NtfsDevice.h"
#include "platform/posix/ReadBatch.h"
#include "tests/platform/WithoutSyscall.h"

namespace {

namespace fs = std::filesystem;
using platform::ntfs::MftReader;
using platform::ntfs::TableExtent;

constexpr std::size_t kRecord = 1024;
constexpr std::size_t kChunk = 256;

// A record whose bytes tell its number, with an update sequence over its two 512-byte strides.
// Before the fixups the last two bytes of each stride hold the check value; after them, the
// record's own bytes `r`, `r + 1`.
std::vector<std::uint8_t> MakeRecord(std::uint32_t number, bool torn = false) {
  std::vector<std::uint8_t> rec(kRecord, 0);
  std::memcpy(rec.data(), "FILE", 4);
  const std::uint16_t usaOffset = 48, usaCount = 3;
  std::memcpy(rec.data() + 4, &usaOffset, 2);
  std::memcpy(rec.data() + 6, &usaCount, 2);
  std::memcpy(rec.data() + 100, &number, 4);
  const std::uint16_t check = static_cast<std::uint16_t>(0x5A00 + (number & 0xFF));
  std::memcpy(rec.data() + usaOffset, &check, 2);
  for (int stride = 1; stride <= 2; ++stride) {
    std::uint8_t* tail = rec.data() + stride * 512 - 2;
    const std::uint8_t saved[2] = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number + 1)};
    std::memcpy(rec.data() + usaOffset + 2 * stride, saved, 2);
    std::memcpy(tail, &check, 2);
  }
  if (torn) rec[1022] ^= 0xFF;  // the second stride was written by another update than the first
  return rec;
}

class MftReaderTest : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quorvex-mftreader-" + std::to_string(::getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    device = dir / "device";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Writes `records` records through `extents` (in records: table start, device start, count).
  std::vector<TableExtent> Lay(std::uint32_t records, std::uint32_t torn,
                               const std::vector<std::array<std::uint64_t, 3>>& runs) {
    std::vector<TableExtent> extents;
    std::fstream out(device, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
    for (const auto& [table, at, count] : runs) {
      extents.push_back({table * kRecord, at * kRecord, count * kRecord});
      for (std::uint64_t i = 0; i < count && table + i < records; ++i) {
        const auto rec = MakeRecord(static_cast<std::uint32_t>(table + i), table + i == torn);
        out.seekp(static_cast<std::streamoff>((at + i) * kRecord));
        out.write(reinterpret_cast<const char*>(rec.data()), kRecord);
      }
    }
    return extents;
  }

  // Writes record r again, now telling r + 1000, where it lies on the device.
  void Rewrite(std::uint32_t r, const std::vector<std::array<std::uint64_t, 3>>& runs) {
    std::fstream out(device, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& [table, at, count] : runs) {
      if (r < table || r >= table + count) continue;
      const auto rec = MakeRecord(r + 1000);
      out.seekp(static_cast<std::streamoff>((at + r - table) * kRecord));
      out.write(reinterpret_cast<const char*>(rec.data()), kRecord);
    }
  }

  std::unique_ptr<MftReader> Open(std::vector<TableExtent> extents, std::uint64_t records) {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    return std::make_unique<MftReader>(platform::ntfs::DeviceOnDescriptor(fd), std::move(extents),
                                       kRecord, records, kChunk);
  }

  // Record `number`, expected intact with its fixups applied.
  static ::testing::AssertionResult Intact(const std::uint8_t* rec, std::uint32_t number) {
    if (rec == nullptr) return ::testing::AssertionFailure() << "record " << number << " refused";
    std::uint32_t said = 0;
    std::memcpy(&said, rec + 100, 4);
    if (said != number) return ::testing::AssertionFailure() << "record " << number << " holds " << said;
    for (int stride = 1; stride <= 2; ++stride) {
      const std::uint8_t* tail = rec + stride * 512 - 2;
      if (tail[0] != static_cast<std::uint8_t>(number) || tail[1] != static_cast<std::uint8_t>(number + 1))
        return ::testing::AssertionFailure() << "record " << number << ": stride " << stride << " not restored";
    }
    return ::testing::AssertionSuccess();
  }

  fs::path dir;
  fs::path device;
};

// Three runs, out of order on the device; chunks 1 and 2 each span two runs, and the last chunk
// is short. Record 300 is torn.
const std::vector<std::array<std::uint64_t, 3>> kRuns = {{0, 900, 300}, {300, 4, 250}, {550, 2000, 150}};
constexpr std::uint32_t kRecords = 700;
constexpr std::uint32_t kTorn = 300;

TEST_F(MftReaderTest, ReadsEveryRecordInAnyOrderAcrossRunsAndRefusesOnlyTheTornOne) {
  auto extents = Lay(kRecords, kTorn, kRuns);
  struct Case {
    const char* name;
    std::vector<std::uint32_t> order;
  };
  std::vector<Case> cases = {{"rising, each record twice", {}}, {"falling", {}}, {"jumps", {}}};
  for (std::uint32_t r = 0; r < kRecords; ++r) {
    cases[0].order.insert(cases[0].order.end(), {r, r});  // twice: fixups must not apply again
    cases[1].order.push_back(kRecords - 1 - r);
  }
  cases[2].order = {5, 0, 699, 256, 255, 511, 512, 300, 301, 5, 600, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto reader = Open(extents, kRecords);
    for (std::uint32_t r : c.order) {
      bool readFailed = true;
      const std::uint8_t* rec = reader->FixedRecord(r, readFailed);
      EXPECT_FALSE(readFailed) << "record " << r;
      if (r == kTorn)
        EXPECT_EQ(rec, nullptr);
      else
        EXPECT_TRUE(Intact(rec, r));
    }
  }
}

TEST_F(MftReaderTest, ARunThatEndsBeforeTheTableIsAReadErrorNotAnEmptyRecord) {
  // The runs cover 550 records of a table said to hold 700; the device file also ends early.
  auto extents = Lay(550, kTorn, {{0, 900, 300}, {300, 4, 250}});
  auto reader = Open(extents, kRecords);
  bool readFailed = true;
  EXPECT_TRUE(Intact(reader->FixedRecord(10, readFailed), 10));
  EXPECT_FALSE(readFailed);
  for (std::uint64_t r : {600u, 512u, 700u, 5000u}) {
    EXPECT_EQ(reader->FixedRecord(r, readFailed), nullptr) << r;
    EXPECT_TRUE(readFailed) << r;
    EXPECT_NE(reader->ReadError(), 0) << r;
  }
  // After a failed chunk the reader still serves a chunk it can read whole.
  EXPECT_TRUE(Intact(reader->FixedRecord(20, readFailed), 20));
  EXPECT_FALSE(readFailed);
}

// Records read ahead come from that read until the next one: the device changes after the read
// ahead, and only the records not read ahead show it. Pieces join neighbours, and split where
// a run of the table ends.
TEST_F(MftReaderTest, RecordsReadAheadAreServedFromThatReadUntilTheNext) {
  auto extents = Lay(kRecords, kTorn, kRuns);
  {
    const int fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    const bool queue = platform::ReadBatch(fd).Available();
    ::close(fd);
    if (!queue) GTEST_SKIP() << "no io_uring here: nothing is read ahead";
  }
  auto reader = Open(extents, kRecords);
  const std::vector<std::uint64_t> ahead = {0, 1, 3, 7, 255, 256, 298, 299, 300, 301, 302,
                                            549, 550, 551, 699, 700, 5000};
  reader->Prefetch(ahead.data(), ahead.size());
  for (std::uint32_t r = 0; r < kRecords; ++r) Rewrite(r, kRuns);
  for (std::uint64_t r = 0; r < kRecords; ++r) {
    const bool readAhead = std::find(ahead.begin(), ahead.end(), r) != ahead.end() ||
                           r == 2 || r == 4 || r == 5 || r == 6;  // joined into pieces
    if (!readAhead && r != 2 && r != 257 && r != 400) continue;
    bool readFailed = true;
    const std::uint8_t* rec = reader->FixedRecord(r, readFailed, 1);
    EXPECT_FALSE(readFailed) << r;
    if (readAhead && r == kTorn)
      EXPECT_EQ(rec, nullptr);
    else
      EXPECT_TRUE(Intact(rec, static_cast<std::uint32_t>(readAhead ? r : r + 1000)));
  }
  const std::uint64_t again[] = {3, 300};
  reader->Prefetch(again, 2);
  bool readFailed = true;
  EXPECT_TRUE(Intact(reader->FixedRecord(3, readFailed, 1), 1003));
  EXPECT_TRUE(Intact(reader->FixedRecord(300, readFailed, 1), 1300)) << "no longer torn";
}

// Where the kernel refuses the queue, nothing is read ahead and every record is read when asked.
TEST_F(MftReaderTest, WithoutTheKernelsQueueRecordsAreReadWhenAsked) {
  auto extents = Lay(kRecords, kTorn, kRuns);
  test_support::ExpectWithoutSyscall(SYS_io_uring_setup, [&] {
    auto reader = Open(extents, kRecords);
    const std::uint64_t ahead[] = {10, 11, 300, 600};
    reader->Prefetch(ahead, 4);
    for (std::uint32_t r = 0; r < kRecords; ++r) Rewrite(r, kRuns);
    bool fine = true;
    for (std::uint64_t r : ahead) {
      bool readFailed = true;
      const auto got = Intact(reader->FixedRecord(r, readFailed, 1), static_cast<std::uint32_t>(r + 1000));
      if (readFailed || !got) {
        fprintf(stderr, "record %llu: %s\n", static_cast<unsigned long long>(r), got.message());
        fine = false;
      }
    }
    return fine;
  });
}

}  // namespace
