// The walk with its pool of fact readers: what it reports, and in which order, is what a plain
// walk on one thread reports (each folder's entries in listing order, a subfolder finished before
// its parent's next entry, each file with the size and time a sequential read gives), and a paused
// walk's pool reads nothing.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "SimpleEnumFixture.h"
#include "platform/Directory.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/testing/DirectoryProbe.h"
#include "platform/testing/EventProbe.h"
#include "scan/ScanEvents.h"
#include "tests/support/HostFiles.h"

namespace {

using fsenum::CSimpleEnum;
using simple_enum_test::kOneFileASend;
using simple_enum_test::SimpleEnumTest;

struct CountedStats {
  CountedStats() { platform::testing::CountEntryStats(true); }
  ~CountedStats() { platform::testing::CountEntryStats(false); }
};

// What a walk on one thread reports below `path` (bytes): pre-order, listing order, each matching
// file read when it is reached. Only ".jpg", ".mp3" and ".doc" files are made by these tests.
void SequentialWalk(const std::string& path, std::vector<scan::FileProperty>& out) {
  platform::Directory dir;
  ASSERT_TRUE(dir.OpenPath(path));
  platform::DirEntry entry;
  while (dir.Next(entry)) {
    const std::string name(entry.name);
    if (name == "." || name == "..") continue;
    const std::string full = path + platform::kPathSeparatorByte + name;
    platform::FileStat st;
    ASSERT_TRUE(dir.StatAt(name, st)) << full;
    if (st.type == platform::EntryType::Directory) {
      SequentialWalk(full, out);
      continue;
    }
    const auto dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    if (ext != ".jpg" && ext != ".mp3" && ext != ".doc") continue;
    out.push_back(scan::FileProperty::FromFile(platform::FromFsBytes(full), st.size,
                                               {st.mtimeSeconds, st.mtimeNanoseconds}));
  }
}

TEST_F(SimpleEnumTest, WithItsPoolTheWalkReportsWhatAWalkOnOneThreadReportsInTheSameOrder) {
  // Folders wider than one listed batch and than the pool's threshold, nested, with files that
  // match nothing among them, each file of its own size and time.
  int n = 0;
  const auto make = [&](const std::string& rel) {
    MakeFile(rel, static_cast<std::size_t>(n % 251));
    std::error_code ec;
    std::filesystem::last_write_time(
        host_files::FsPath(Abs(rel)),
        std::filesystem::file_time_type(std::chrono::seconds(1'500'000'000 + n * 611) + std::chrono::microseconds(n)),
        ec);
    ASSERT_FALSE(ec) << ec.message();
    ++n;
  };
  for (int i = 0; i < 600; ++i) make("f" + std::to_string(i) + (i % 3 ? ".jpg" : ".txt"));
  for (int d = 0; d < 6; ++d) {
    const std::string folder = "s" + std::to_string(d);
    for (int i = 0; i < 120; ++i) make(folder + "/m" + std::to_string(i) + ".mp3");
    for (int i = 0; i < 40; ++i) make(folder + "/deep/d" + std::to_string(i) + ".doc");
  }
  std::vector<scan::FileProperty> expected;
  SequentialWalk(root, expected);
  ASSERT_FALSE(HasFatalFailure());

  std::uint64_t calls = 0;
  {
    CountedStats counting;
    Walk(walker);
    calls = platform::testing::EntryStats();
  }
  // However the walk, its readers and its helpers shared the files, each was asked of the system
  // once (where the listing does not carry the facts).
  if (!platform::Directory::ListingHasFacts()) {
    EXPECT_EQ(calls, expected.size());
  }
  ASSERT_EQ(records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const std::string where = platform::ToFsBytes(expected[i].Path);
    ASSERT_EQ(platform::ToFsBytes(records[i].Path), where) << "report " << i << " out of order";
    EXPECT_EQ(records[i].Size, expected[i].Size) << where;
    EXPECT_TRUE(records[i].Modified == expected[i].Modified) << where;
  }
}

TEST_F(SimpleEnumTest, APausedWalksPoolReadsNothingUntilTheResume) {
  // The walk lists the root's batch (and hands its files to its pool, its folders to its
  // readers) before its gate holds it at the first entry; nothing of the batch may be read, and
  // no folder opened, until the scan resumes.
  CSimpleEnum oneByOne(kOneFileASend);
  AddBuiltInCategories(oneByOne);
  constexpr int kFiles = 200, kFolders = 12, kInFolder = 40;
  for (int i = 0; i < kFiles; ++i) MakeFile("f" + std::to_string(i) + ".jpg", static_cast<std::size_t>(i + 1));
  std::int64_t expectedBytes = static_cast<std::int64_t>(kFiles) * (kFiles + 1) / 2;
  for (int d = 0; d < kFolders; ++d) {
    for (int i = 0; i < kInFolder; ++i) {
      MakeFile("d" + std::to_string(d) + "/g" + std::to_string(i) + ".mp3", static_cast<std::size_t>(d + 1));
      expectedBytes += d + 1;
    }
  }
  const int sleepingBefore = platform::testing::SleepingThreads();
  bool resumed = false;
  std::uint64_t statsWhilePaused = 0, opensWhilePaused = 0;
  CountedStats counting;
  whilePumping = [&] {
    if (!resumed && scan::IsPaused() && platform::testing::SleepingThreads() > sleepingBefore) {
      statsWhilePaused = platform::testing::EntryStats();
      opensWhilePaused = platform::testing::FolderOpens();
      resumed = true;
      scan::ResumeEvent.Set();
    }
  };
  scan::ResumeEvent.Reset();  // paused before the walk begins
  Walk(oneByOne);
  ASSERT_TRUE(resumed);
  EXPECT_EQ(statsWhilePaused, 0u) << "files read while the scan was paused";
  EXPECT_EQ(opensWhilePaused, 0u) << "folders opened while the scan was paused";
  ASSERT_EQ(records.size(), static_cast<std::size_t>(kFiles + kFolders * kInFolder));
  std::int64_t bytes = 0;
  for (const scan::FileProperty& r : records) bytes += r.Size;
  EXPECT_EQ(bytes, expectedBytes) << "each file with its own size";
}

}  // namespace
