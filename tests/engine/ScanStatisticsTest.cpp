#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/ScanStatistics.h"

namespace {

// Workers of several drives add at once: nothing is lost, and the paths kept are the first few in
// byte order, whichever thread came first.
TEST(ScanStatistics, CountsEveryFolderAndKeepsTheFirstPathsInOrder) {
  engine::ScanStatistics stats;
  std::vector<std::thread> workers;
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&stats, w] {
      for (int i = 0; i < 50; ++i) {
        stats.AddUnreadableFolder(L"/d" + std::to_wstring(w) + L"/f" + std::to_wstring(100 + i));
        if (i % 10 == 0) stats.AddExcludedFolders(2);
        if (i % 25 == 0) stats.AddLeftOutMount();
      }
    });
  }
  for (auto& t : workers) t.join();
  const engine::ScanSummary s = stats.Summary();
  EXPECT_EQ(s.unreadableFolders, 200u);
  EXPECT_EQ(s.excludedFolders, 40u);
  EXPECT_EQ(s.leftOutMounts, 8u);
  std::vector<std::wstring> want;
  for (int i = 0; i < 10; ++i) want.push_back(L"/d0/f" + std::to_wstring(100 + i));
  EXPECT_EQ(s.unreadablePaths, want);
}

TEST(ScanStatistics, StartsEmpty) {
  const engine::ScanSummary s = engine::ScanStatistics().Summary();
  EXPECT_EQ(s.unreadableFolders, 0u);
  EXPECT_TRUE(s.unreadablePaths.empty());
  EXPECT_EQ(s.excludedFolders, 0u);
  EXPECT_EQ(s.leftOutMounts, 0u);
}

}  // namespace
