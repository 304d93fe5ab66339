/*
 * Checks the store that takes each found file under a category name and keeps a list per name,
 * counters per category number and a shared tree of folders. Lists are looked up by name and
 * counters by number, while a record gives its path only through the store that holds it. The
 * later tests turn the folder figures into the largest folders of each category. They write paths
 * with "/" and convert them to the system's separator before adding them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output/ScanOutput.h"
#include "output/ScanResults.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "tests/support/HostFiles.h"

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
    // A category without files has no list at all: Find gives null, not an empty list, so callers
    // must check before they use the result.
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
  // More than 32 bits can hold (4,294,967,295), so both the record's size and the sums must be 64
  // bits wide.
  r.Add(L"Images", Record(L"/b.png", 5000000000));
  ASSERT_NE(r.Find(L"Images"), nullptr);
  EXPECT_EQ(r.Find(L"Images")->size(), 2u);
  // Names are matched by exact case: "images" is not "Images".
  for (const wchar_t* other : {L"Documents", L"Music", L"Video", L"images"})
    EXPECT_EQ(r.Find(other), nullptr) << "no list for " << testing::PrintToString(std::wstring(other));
  // The counters go by number: 0 is Documents, 1 Images, 2 Music and 3 Video.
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
  // This pointer is held across 10,000 more adds. A container that moves its elements when it
  // grows, as std::vector does, would leave it dangling.
  const output::Record* first = &r.Find(L"Music")->front();
  reported.Path = L"changed by the reporter";
  for (int i = 0; i < 10000; ++i) r.Add(L"Music", Record(L"/music/b.mp3", 1));
  EXPECT_EQ(first, &r.Find(L"Music")->front()) << "records must not move while the list grows";
  EXPECT_EQ(r.Property(*first).Path, L"/music/a.mp3");
  EXPECT_EQ(r.Property(r.Find(L"Music")->back()).Path, L"/music/b.mp3");
  EXPECT_EQ(r.CategoryCount(2), 10001);
  // One file of 3 bytes and 10,000 of 1 byte make 10,003.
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

// A name in the wrong case counts as unknown. Its files can still be found under that very name,
// but the totals leave them out, so a total can be smaller than the lengths of the lists together.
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
  // The store can be used again after Reset, and the first record is the new one, read through
  // folders built anew.
  r.Add(L"Documents", Record(L"/b.doc", 2));
  EXPECT_EQ(r.Property(r.Find(L"Documents")->front()).Path, L"/b.doc");
}

TEST(ScanResults, AddUnderTheHeldLockDoesNotBlock) {
  // The window's own handler may hold the lock while a nested loop delivers a file.
  ScanResults r;
  // A recursive mutex lets the thread that holds it lock it again. With a plain std::mutex a
  // second lock by the same thread would be undefined behaviour and could hang.
  std::lock_guard<std::recursive_mutex> held(r.Lock());
  r.Add(L"Images", Record(L"/x.gif", 1));
  EXPECT_EQ(r.CategoryCount(1), 1);
}

// A batch is stored as its files one by one would be: same lists, order, counters and unknown
// names, whatever the runs of categories in it.
TEST(ScanResults, ABatchIsStoredAsItsFilesOneByOne) {
  const std::wstring images = L"Images", docs = L"Documents", other = L"Other";
  // Images and Documents each come back after another category, so a batch must append to the list
  // it began earlier and keep its order.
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
    // A record names its folder by a number of its own store, so each side is read through its own
    // store and the paths are compared, not the records.
    for (const auto& r : *one.Find(*name)) want.push_back(one.Property(r).Path);
    for (const auto& r : *batched.Find(*name)) got.push_back(batched.Property(r).Path);
    EXPECT_EQ(got, want) << *name;
  }
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    EXPECT_EQ(batched.CategoryCount(i), one.CategoryCount(i)) << i;
    EXPECT_EQ(batched.CategorySize(i), one.CategorySize(i)) << i;
  }
  EXPECT_EQ(batched.TotalCount(), 5) << "the unknown name counts in no category";
  // 1 + 2 + 4 + 16 + 5,000,000,000; the 8 bytes under "Other" are left out.
  EXPECT_EQ(batched.TotalSize(), 5000000023);
}

}  // namespace

namespace {

// A path written with "/" in the system's separators.
std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparatorByte);
  return path;
}
std::wstring Native(const wchar_t* path) { return platform::FromFsBytes(Native(platform::ToFsBytes(path))); }

// Folders are kept once, as parent and name; every record gives back its path's very bytes,
// whatever the path holds: bytes that are not UTF-8, repeated separators, no folder at all, a
// name longer than any file system allows.
TEST(ScanResults, FoldersAreKeptOnceAndPathsComeBackExactly) {
  ScanResults r;
  // Longer than 65,535, so a length kept in 16 bits would cut the name.
  const std::string longName(70000, 'n');
  std::vector<std::string> paths = {
      "/home/ann/Pictures/a.jpg", "/home/ann/Pictures/b.jpg", "/home/ann/Music/c.mp3",
      "/home/ann/Pictures/d.jpg", "/home/bob/caf" + std::string(host_files::kBrokenByte) + ".doc",
      "//double//slash.doc",      "relative.doc",             "/dir/",
      "/home/ann/" + longName + ".doc", "/x.doc"};
  for (std::string& path : paths) path = Native(path);
  for (const std::string& path : paths) {
    FileProperty p;
    p.Path = platform::FromFsBytes(path);
    p.Size = static_cast<std::int64_t>(path.size());
    r.Add(L"Documents", p);
  }
  const output::RecordList& list = *r.Find(L"Documents");
  ASSERT_EQ(list.size(), paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(r.PathBytes(list[i]), paths[i]) << i;
    EXPECT_EQ(r.Property(list[i]).Path, platform::FromFsBytes(paths[i])) << i;
    EXPECT_EQ(list[i].size, static_cast<std::int64_t>(paths[i].size()));
  }
  // "/", "home/", "ann/", "Pictures/" and "Music/" once each, whatever the number of their files.
  EXPECT_EQ(list[0].folder, list[1].folder);
  // Record 2 lies in Music, between these two, so the folder must be found again among all those
  // kept and not just compared with the last one used.
  EXPECT_EQ(list[0].folder, list[3].folder);
  EXPECT_EQ(r.FolderText(list[0].folder), Native("/home/ann/Pictures/"));
  EXPECT_EQ(r.FolderText(r.ParentOf(list[0].folder)), Native("/home/ann/"));
  EXPECT_EQ(r.ParentOf(list[0].folder), r.ParentOf(list[2].folder)) << "one parent for both";
  std::set<std::string> texts;
  for (std::uint32_t f = 0; f < r.FolderCount(); ++f) {
    EXPECT_TRUE(texts.insert(r.FolderText(f)).second) << "kept twice: " << r.FolderText(f);
    if (r.ParentOf(f) != output::kNoFolder) {
      // As a parent's number is below its children's, one pass from the last folder to the first
      // can add each folder's figure to its parent.
      EXPECT_LT(r.ParentOf(f), f) << "a parent comes first";
    }
  }
}

TEST(ScanResults, WithoutRecordsOnlyTheCountersAndFiguresAreKept) {
  ScanResults r({.records = false, .folderFigures = true});
  r.Add(L"Images", Record(Native(L"/p/a/x.jpg").c_str(), 10));
  r.Add(L"Images", Record(Native(L"/p/b/y.jpg").c_str(), 5));
  r.Add(L"Music", Record(Native(L"/p/a/z.mp3").c_str(), 7));
  EXPECT_EQ(r.Find(L"Images"), nullptr);
  EXPECT_EQ(r.CategoryCount(1), 2);
  EXPECT_EQ(r.CategorySize(1), 15);
  EXPECT_EQ(r.TotalCount(), 3);
  // Guards against a loop that finds no such folder and so checks nothing.
  bool seen = false;
  for (std::uint32_t f = 0; f < r.FolderCount(); ++f) {
    if (r.FolderText(f) != Native("/p/a/")) continue;
    seen = true;
    // The figures are indexed by category number as well. Only x.jpg counts here, since y.jpg lies
    // in the sibling /p/b/.
    EXPECT_EQ(r.FiguresOf(f)[1].count, 1u);
    EXPECT_EQ(r.FiguresOf(f)[1].bytes, 10);
    EXPECT_EQ(r.FiguresOf(f)[2].bytes, 7);
    EXPECT_EQ(r.FiguresOf(f)[0].count, 0u);
  }
  EXPECT_TRUE(seen);
}

// A folder's figure holds all below it; the largest first, then the most files, then the text;
// `within` keeps the folders at or below the chosen roots.
TEST(ScanOutput, TopFoldersCountEverythingBelowAFolder) {
  // Records are off, so the top folders must come from the folder figures alone.
  output::ScanOutput out({.records = false, .folderFigures = true});
  auto add = [&](const wchar_t* category, const wchar_t* path, std::int64_t size) {
    out.Results().Add(category, Record(Native(path).c_str(), size));
  };
  add(L"Images", L"/r/a/x.jpg", 10);
  add(L"Images", L"/r/a/deep/y.jpg", 30);
  add(L"Images", L"/r/b/z.jpg", 35);
  add(L"Images", L"/r/c/1.jpg", 20);
  add(L"Images", L"/r/c/2.jpg", 20);
  add(L"Video", L"/r/b/v.mkv", 5000000000);
  // The root is given without a trailing separator, yet it matches the folder kept as "/r/". The
  // result is indexed by category.
  const auto top = out.TopFolders(4, {Native("/r")});
  using F = output::FolderFigure;
  auto texts = [](const std::vector<F>& v) {
    std::vector<std::string> t;
    for (const F& f : v) {
      std::string folder = f.folder;
      std::replace(folder.begin(), folder.end(), platform::kPathSeparatorByte, '/');
      t.push_back(folder + " " + std::to_string(f.count) + " " + std::to_string(f.bytes));
    }
    return t;
  };
  // /r/ holds 10 + 30 + 35 + 20 + 20 = 115. /r/a/ has 10 of its own and 30 from deep/, which ties
  // with /r/c/ in bytes and files, so the name decides. /r/a/deep/ with 30 would be fifth and is
  // cut by the limit of 4, and "/" is above the root.
  EXPECT_EQ(texts(top[1]), (std::vector<std::string>{"/r/ 5 115", "/r/a/ 2 40", "/r/c/ 2 40", "/r/b/ 1 35"}))
      << "ties of bytes go by files, then by name";
  EXPECT_EQ(texts(top[3]), (std::vector<std::string>{"/r/ 1 5000000000", "/r/b/ 1 5000000000"}));
  EXPECT_TRUE(top[0].empty());
  EXPECT_TRUE(top[2].empty());
  const auto everywhere = out.TopFolders(1);
  EXPECT_EQ(texts(everywhere[1]), (std::vector<std::string>{"/ 5 115"})) << "without roots every folder counts";
  // The limit is an upper bound: only one folder lies at or below /r/c, so one comes back.
  EXPECT_EQ(texts(out.TopFolders(2, {Native("/r/c")})[1]), (std::vector<std::string>{"/r/c/ 2 40"}));
  out.Reset();
  EXPECT_TRUE(out.TopFolders(3)[1].empty());
  EXPECT_EQ(out.TotalCount(), 0);
}

}  // namespace
