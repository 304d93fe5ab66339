#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "output/ScanResults.h"

namespace {

using scan::FileProperty;
using output::ScanResults;

FileProperty Record(const wchar_t* path, std::int64_t size) {
  FileProperty p;
  p.Path = path;
  p.Size = size;
  return p;
}

TEST(ScanResults, EmptyStoreFindsNothing) {
  ScanResults r;
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    EXPECT_EQ(r.Find(scan::CategoryName(i)), nullptr);
    EXPECT_EQ(r.CategoryCount(i), 0);
    EXPECT_EQ(r.CategorySize(i), 0);
  }
  EXPECT_EQ(r.TotalCount(), 0);
  EXPECT_EQ(r.TotalSize(), 0);
  EXPECT_FALSE(r.StopRequested());
  EXPECT_FALSE(r.CloseRequested());
}

TEST(ScanResults, ImagesOnlyCreatesOneListAndCountsIt) {
  ScanResults r;
  r.Add(L"Images", Record(L"/a.jpg", 10));
  r.Add(L"Images", Record(L"/b.png", 5000000000));
  ASSERT_NE(r.Find(L"Images"), nullptr);
  EXPECT_EQ(r.Find(L"Images")->size(), 2u);
  for (const wchar_t* other : {L"Documents", L"Music", L"Video", L"images"})
    EXPECT_EQ(r.Find(other), nullptr) << "no list for " << testing::PrintToString(std::wstring(other));
  EXPECT_EQ(r.CategoryCount(1), 2);
  EXPECT_EQ(r.CategorySize(1), 5000000010) << "a 5,000,000,000-byte file adds its full size";
  EXPECT_EQ(r.CategoryCount(0) + r.CategoryCount(2) + r.CategoryCount(3), 0);
  EXPECT_EQ(r.TotalCount(), 2);
  EXPECT_EQ(r.TotalSize(), 5000000010);
}

TEST(ScanResults, RecordsAreKeptInOrderAsIndependentCopiesAtFixedAddresses) {
  ScanResults r;
  FileProperty reported = Record(L"/music/a.mp3", 3);
  r.Add(L"Music", reported);
  const output::Record* first = &r.Find(L"Music")->front();
  reported.Path = L"changed by the reporter";
  for (int i = 0; i < 10000; ++i) r.Add(L"Music", Record(L"/music/b.mp3", 1));
  EXPECT_EQ(first, &r.Find(L"Music")->front()) << "records must not move while the list grows";
  EXPECT_EQ(r.Property(*first).Path, L"/music/a.mp3");
  EXPECT_EQ(r.Property(r.Find(L"Music")->back()).Path, L"/music/b.mp3");
  EXPECT_EQ(r.CategoryCount(2), 10001);
  EXPECT_EQ(r.CategorySize(2), 10003);
}

TEST(ScanResults, TheSamePathTwiceIsKeptAndCountedTwice) {
  ScanResults r;
  r.Add(L"Video", Record(L"/v/clip.mkv", 7));
  r.Add(L"Video", Record(L"/v/clip.mkv", 7));
  EXPECT_EQ(r.Find(L"Video")->size(), 2u);
  EXPECT_EQ(r.CategoryCount(3), 2);
  EXPECT_EQ(r.CategorySize(3), 14);
}

TEST(ScanResults, UnknownNamesGetAListButNoCounter) {
  ScanResults r;
  r.Add(L"documents", Record(L"/a.doc", 1));
  EXPECT_NE(r.Find(L"documents"), nullptr);
  EXPECT_EQ(r.Find(L"Documents"), nullptr);
  EXPECT_EQ(r.TotalCount(), 0);
}

TEST(ScanResults, ResetEmptiesEverything) {
  ScanResults r;
  r.Add(L"Documents", Record(L"/a.doc", 1));
  r.SetStopRequested(true);
  r.SetCloseRequested(true);
  r.Reset();
  EXPECT_EQ(r.Find(L"Documents"), nullptr);
  EXPECT_EQ(r.CategoryCount(0), 0);
  EXPECT_EQ(r.CategorySize(0), 0);
  EXPECT_EQ(r.TotalCount(), 0);
  EXPECT_FALSE(r.StopRequested());
  EXPECT_FALSE(r.CloseRequested());
  r.Add(L"Documents", Record(L"/b.doc", 2));
  EXPECT_EQ(r.Property(r.Find(L"Documents")->front()).Path, L"/b.doc");
}

TEST(ScanResults, AddUnderTheHeldLockDoesNotBlock) {
  // The window's own handler may hold the lock while a nested loop delivers a file.
  ScanResults r;
  std::lock_guard<std::recursive_mutex> held(r.Lock());
  r.Add(L"Images", Record(L"/x.gif", 1));
  EXPECT_EQ(r.CategoryCount(1), 1);
}

// A batch is stored as its files one by one would be: same lists, order, counters and unknown
// names, whatever the runs of categories in it.
TEST(ScanResults, ABatchIsStoredAsItsFilesOneByOne) {
  const std::wstring images = L"Images", docs = L"Documents", other = L"Other";
  const std::pair<const std::wstring*, FileProperty> files[] = {
      {&images, Record(L"/a.jpg", 1)}, {&images, Record(L"/b.jpg", 2)},  {&docs, Record(L"/c.doc", 4)},
      {&other, Record(L"/d.xyz", 8)},  {&images, Record(L"/e.jpg", 16)}, {&docs, Record(L"/f.doc", 5000000000)}};
  ScanResults one, batched;
  scan::FoundBatch batch;
  for (const auto& [category, record] : files) {
    one.Add(*category, record);
    batch.Add(*category, record);
  }
  batched.Add(batch);
  for (const std::wstring* name : {&images, &docs, &other}) {
    ASSERT_NE(batched.Find(*name), nullptr) << *name;
    std::vector<std::wstring> want, got;
    for (const auto& r : *one.Find(*name)) want.push_back(one.Property(r).Path);
    for (const auto& r : *batched.Find(*name)) got.push_back(batched.Property(r).Path);
    EXPECT_EQ(got, want) << *name;
  }
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    EXPECT_EQ(batched.CategoryCount(i), one.CategoryCount(i)) << i;
    EXPECT_EQ(batched.CategorySize(i), one.CategorySize(i)) << i;
  }
  EXPECT_EQ(batched.TotalCount(), 5) << "the unknown name counts in no category";
  EXPECT_EQ(batched.TotalSize(), 5000000023);
}

}  // namespace
