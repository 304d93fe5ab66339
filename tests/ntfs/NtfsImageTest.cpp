// The real device and the enumerator on an NTFS volume made by mkntfs and filled through the
// ntfs-3g mount (tests/fixtures/make-ntfs-image.sh). What the scan reports must equal what an
// independent walk of the mount finds (find and its -printf), and the image must not change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "fsenum/MftEnum.h"
#include "platform/LocalTime.h"
#include "platform/SystemError.h"
#include "tests/ntfs/Harness.h"
#include "tests/support/WaitUntil.h"

namespace ntfs_test {
namespace {

// One image for the whole suite: making and mounting it takes a few seconds.
class NtfsImage : public MountedImageSuite<NtfsImage> {};

// "<path relative to the mount>\t<size>\t<local modification time to the second>"
std::string Line(const std::string& relative, std::int64_t size, const platform::CalendarTime& t) {
  char when[64];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return relative + "\t" + std::to_string(size) + "\t" + when;
}

TEST_F(NtfsImage, ScanEqualsAnIndependentWalkAndLeavesTheImageAlone) {
  // The independent walk: every regular file (never a link) whose name matches one of the
  // patterns, outside the excluded folder.
  const Output found = Shell("find " + Quote(mount) + " -path " + Quote(mount + "/Excluded") +
                             " -prune -o -type f " + FindCategoryNames() +
                             " -printf '%P\\t%s\\t%T@\\n'");
  ASSERT_EQ(found.status, 0) << found.text;
  std::multiset<std::string> expected;
  std::istringstream lines(found.text);
  for (std::string line; std::getline(lines, line);) {
    const auto a = line.find('\t'), b = line.rfind('\t');
    const auto seconds = static_cast<std::time_t>(std::floor(std::stod(line.substr(b + 1))));
    std::tm tm{};
    localtime_r(&seconds, &tm);
    platform::CalendarTime t;
    t.year = tm.tm_year + 1900, t.month = tm.tm_mon + 1, t.day = tm.tm_mday;
    t.hour = tm.tm_hour, t.minute = tm.tm_min, t.second = tm.tm_sec;
    expected.insert(Line(line.substr(0, a), std::stoll(line.substr(a + 1, b - a - 1)), t));
  }
  ASSERT_GT(expected.size(), 1200u) << found.text;

  LogCapture log;
  Collector collector;
  fsenum::CMftEnum mft(image);
  AddBuiltInCategories(mft);
  mft.AddExclusion(platform::FromFsBytes(mount + "/Excluded"));
  EXPECT_TRUE(mft.EnumerateRoot(platform::FromFsBytes(mount)));
  EXPECT_EQ(mft.OpenError(), 0u);

  std::multiset<std::string> reported;
  const std::wstring prefix = platform::FromFsBytes(mount) + L"/";
  for (const Report& r : collector.reports) {
    ASSERT_EQ(r.record.Path.compare(0, prefix.size(), prefix), 0) << platform::ToUtf8(r.record.Path);
    platform::CalendarTime t;
    ASSERT_TRUE(r.record.Modified.ToCalendar(t)) << platform::ToUtf8(r.record.Path);
    reported.insert(Line(platform::ToFsBytes(r.record.Path.substr(prefix.size())), r.record.Size, t));
  }
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), reported.begin(), reported.end(),
                      std::back_inserter(missing));
  std::set_difference(reported.begin(), reported.end(), expected.begin(), expected.end(),
                      std::back_inserter(extra));
  std::string diff;
  for (const auto& m : missing) diff += "- " + m + "\n";
  for (const auto& x : extra) diff += "+ " + x + "\n";
  EXPECT_TRUE(diff.empty()) << "found by find (-) but not by the scan, and (+) the other way:\n"
                            << diff;

  // The cases the fixture was made for, by name.
  const std::set<std::string> must = {
      "top.jpg", "Docs/Work/2024/report.docx", "Fotos/\xc3\x89t\xc3\xa9/plage.jpg",
      "\xe9\x9f\xb3\xe6\xa5\xbd/\xe6\x9b\xb2.mp3", "Case/Photo.JPG", "Case/photo.jpg",
      "Recreated/clip.mp4", "Album.jpg/song.mp3", "Links/a.png", "Links/Sub/a-link.png",
      "Links/another.gif", "Video/movie.mkv", "Links/Spill/base.bmp",
      "Links/Spill/" + std::string(180, 'n') + "-12.bmp"};
  std::set<std::string> paths;
  for (const Report& r : collector.reports)
    paths.insert(platform::ToFsBytes(r.record.Path.substr(prefix.size())));
  for (const auto& m : must) EXPECT_EQ(paths.count(m), 1u) << m;
  for (const char* never : {"Links/sym.jpg", "Links/movie.avi", "Links/pipe.mp3",
                            "Excluded/secret.pdf", "Album.jpg"})
    EXPECT_EQ(paths.count(never), 0u) << never;

  const auto records = log.Take();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message, L"MFT enumeration is started");

  EXPECT_EQ(Sha256(image), imageHash) << "the scan changed the image";
}

// Two volumes at once (the image opened twice): their table reads overlap, and each reports what
// one scan alone reports. Under the thread sanitizer this checks our side (the table readers,
// the lock, the reports); the library itself is not instrumented, which is why every call
// into it stays behind one lock.
TEST_F(NtfsImage, TwoVolumesScannedAtOnceEachReportWhatOneReportsAlone) {
  std::vector<std::wstring> alone;
  {
    Collector collector;
    fsenum::CMftEnum mft(image);
    AddBuiltInCategories(mft);
    ASSERT_TRUE(mft.EnumerateRoot(platform::FromFsBytes(mount)));
    alone = collector.Paths();
  }
  ASSERT_GT(alone.size(), 1200u);

  Collector collector;
  std::atomic<int> running{2};
  std::uint32_t errors[2] = {~0u, ~0u};
  auto scan = [&](int which) {
    fsenum::CMftEnum mft(image);
    AddBuiltInCategories(mft);
    mft.EnumerateRoot(platform::FromFsBytes(mount));
    errors[which] = mft.OpenError();
    --running;
    collector.Wake();
  };
  std::thread first(scan, 0), second(scan, 1);
  test_support::WaitUntil(
      [&] {
        if (running == 0) return true;
        collector.Pump(std::chrono::milliseconds(200));
        return false;
      },
      std::chrono::minutes(5), std::chrono::milliseconds(0));
  first.join();
  second.join();
  collector.Pump(std::chrono::milliseconds(0));
  EXPECT_EQ(errors[0], 0u);
  EXPECT_EQ(errors[1], 0u);

  std::vector<std::wstring> twice;
  for (const auto& p : alone) twice.insert(twice.end(), {p, p});
  EXPECT_EQ(collector.Paths(), twice);
}

// The usual case on a desktop: the volume is mounted for writing by the FUSE driver while it is
// read here. What the driver has written is seen at once.
TEST_F(NtfsImage, ReadsAVolumeMountedForWriting) {
  const std::string copy = (dir->root / "rw.img").string();
  const std::string rw = (dir->root / "rw").string();
  ASSERT_EQ(Shell("cp " + Quote(image) + " " + Quote(copy) + " && mkdir -p " + Quote(rw)).status, 0);
  const Output mounted = Shell("ntfs-3g " + Quote(copy) + " " + Quote(rw));
  if (mounted.status != 0) GTEST_SKIP() << "cannot mount for writing here: " << mounted.text;
  struct Unmount {
    std::string at;
    ~Unmount() { Shell("fusermount -u " + Quote(at) + " 2>/dev/null"); }
  } unmount{rw};
  ASSERT_EQ(Shell("printf 12345 > " + Quote(rw + "/written-now.doc")).status, 0);

  LogCapture log;
  Collector collector;
  fsenum::CMftEnum mft(copy);
  AddBuiltInCategories(mft);
  EXPECT_TRUE(mft.EnumerateRoot(platform::FromFsBytes(rw)));
  EXPECT_EQ(mft.OpenError(), 0u);
  std::map<std::wstring, std::int64_t> sizes;
  for (const Report& r : collector.reports) sizes[r.record.Path] = r.record.Size;
  EXPECT_EQ(sizes[platform::FromFsBytes(rw + "/written-now.doc")], 5);
  EXPECT_GT(collector.reports.size(), 1200u);
}

// A file system mounted on a folder of the volume owns that folder's subtree: what the table
// says lies there is not reported, and nothing of the other mount is either.
TEST_F(NtfsImage, ASubtreeUnderAnotherMountIsNotReported) {
  const std::string inner = mount + "/Video";
  const Output mounted = Shell("mount -t tmpfs -o size=1M quorvex-test " + Quote(inner));
  if (mounted.status != 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << mounted.text;
  struct Unmount {
    std::string at;
    ~Unmount() { Shell("umount " + Quote(at)); }
  } unmount{inner};
  // A file of the other mount at the very path of one of the volume's files.
  ASSERT_EQ(Shell("printf other > " + Quote(inner + "/movie.mkv")).status, 0);

  Collector collector;
  fsenum::CMftEnum mft(image);
  AddBuiltInCategories(mft);
  EXPECT_TRUE(mft.EnumerateRoot(platform::FromFsBytes(mount)));
  std::set<std::string> paths;
  for (const Report& r : collector.reports) paths.insert(platform::ToFsBytes(r.record.Path));
  EXPECT_EQ(paths.count(inner + "/movie.mkv"), 0u);
  EXPECT_EQ(paths.count(mount + "/top.jpg"), 1u) << "the rest of the volume is reported";
}

TEST(NtfsDevice, SomethingThatIsNoNtfsVolumeIsNotOpened) {
  TempTree t;
  t.File("zeros.img", 1 << 20);
  const std::string zeros = (t.root / "zeros.img").string();
  std::uint32_t error = 0;
  EXPECT_FALSE(platform::OpenNtfsVolumeJournal(zeros, error));
  EXPECT_NE(error, 0u);
  EXPECT_FALSE(platform::OpenNtfsVolumeJournal((t.root / "none").string(), error));
  EXPECT_NE(error, 0u);

  // The enumerator logs it, reports nothing, and tells the worker to walk the drive instead.
  LogCapture log;
  Collector collector;
  fsenum::CMftEnum mft(zeros);
  AddBuiltInCategories(mft);
  t.File("a.jpg");
  EXPECT_TRUE(mft.EnumerateRoot(t.Wide()));
  EXPECT_NE(mft.OpenError(), 0u);
  EXPECT_TRUE(collector.reports.empty());
  const auto records = log.Take();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].message, L"Cannot open volume " + t.Wide());
  EXPECT_EQ(records[2].message, platform::SystemMessage(mft.OpenError()));
}

}  // namespace
}  // namespace ntfs_test
