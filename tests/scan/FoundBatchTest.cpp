#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/Path.h"
#include "platform/Text.h"
#include "scan/FoundBatch.h"
#include "tests/support/HostFiles.h"

namespace {

std::string Native(std::string path) {
  std::replace(path.begin(), path.end(), '/', platform::kPathSeparatorByte);
  return path;
}

struct Found {
  std::string folder, name;
  const std::wstring* category;
  std::int64_t size;
  scan::OleDateTime modified;
};

// What a batch gives back of each file, in order.
std::vector<std::wstring> Described(const scan::FoundBatch& batch) {
  std::vector<std::wstring> out;
  for (const scan::FoundFile& f : batch.Files())
    out.push_back(*f.category + L"|" + f.record.Path + L"|" + std::to_wstring(f.record.Size) + L"|" +
                  std::to_wstring(f.record.Modified.GetValue()) + L"|" +
                  std::to_wstring(static_cast<int>(f.record.Modified.GetStatus())));
  return out;
}

// A file handed over as its folder's and its name's bytes gives the record its wide path gives,
// whatever the bytes hold, with runs of one folder kept once; the two forms may follow each other
// in one batch.
TEST(FoundBatch, BytesGiveTheRecordsOfTheWidePath) {
  const std::wstring images = L"Images", docs = L"Documents";
  const std::string broken(host_files::kBrokenByte);
  const std::string longName(70000, 'n');
  const std::vector<Found> files = {
      {"/home/ann/Pictures/", "a.jpg", &images, 1, {45000.5, scan::OleDateTime::valid}},
      {"/home/ann/Pictures/", "b.jpg", &images, 2, {45000.25, scan::OleDateTime::valid}},
      {"/home/ann/Music/", "c" + broken + ".doc", &docs, 3, {0.0, scan::OleDateTime::invalid}},
      {"/home/ann/Pictures/", "d.jpg", &images, 4, {-1.25, scan::OleDateTime::valid}},
      {"/home/caf" + broken + "/", "e.doc", &docs, 5000000000, {1.0, scan::OleDateTime::valid}},
      {"/home/caf" + broken + "/", "f.doc", &docs, 6, {2.0, scan::OleDateTime::valid}},
      {"//double//", "slash.doc", &docs, 7, {3.0, scan::OleDateTime::valid}},
      {"/home/ann/", longName + ".doc", &docs, 8, {4.0, scan::OleDateTime::valid}},
      {"/home/ann/", "after-long.doc", &docs, 9, {5.0, scan::OleDateTime::valid}},
      {"/", "x.doc", &docs, 10, {6.0, scan::OleDateTime::valid}},
  };
  scan::FoundBatch wide, bytes, mixed;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Found& f = files[i];
    const std::string folder = Native(f.folder);
    scan::FileProperty p;
    p.Path = platform::FromFsBytes(folder + f.name);
    p.Size = f.size;
    p.Modified = f.modified;
    wide.Add(*f.category, p);
    bytes.Add(*f.category, folder, f.name, f.size, f.modified);
    if (i % 3 == 1)
      mixed.Add(*f.category, p);
    else
      mixed.Add(*f.category, folder, f.name, f.size, f.modified);
  }
  const std::vector<std::wstring> want = Described(wide);
  ASSERT_EQ(want.size(), files.size());
  EXPECT_EQ(Described(bytes), want);
  EXPECT_EQ(Described(mixed), want);
  EXPECT_EQ(bytes.FolderCount(), wide.FolderCount()) << "a run of one folder's files shares its entry";
  EXPECT_LT(bytes.FolderCount(), files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].name.size() > scan::FoundBatch::kLongestName) continue;
    EXPECT_EQ(bytes.Name(bytes.Records()[i]), files[i].name) << i;
    EXPECT_EQ(bytes.FolderText(bytes.Records()[i].folder), Native(files[i].folder)) << i;
  }
  bytes.clear();
  bytes.Add(images, Native("/home/ann/Pictures/"), "z.jpg", 1, {1.0, scan::OleDateTime::valid});
  EXPECT_EQ(bytes.FolderCount(), 1u);
  EXPECT_EQ(bytes.Property(0).Path, platform::FromFsBytes(Native("/home/ann/Pictures/z.jpg")));
}

}  // namespace
