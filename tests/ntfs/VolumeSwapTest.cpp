// A volume replaced under its mount: the drive's source names another NTFS volume than the one
// mounted (the image renamed over, replaced by a link, a device node pointed at another disk).
// The drive worker must then walk the mount, so that it reports what the mount shows (find), and
// say why in one error record; an untouched mount still has its file table read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/EnumMgr.h"
#include "platform/Drives.h"
#include "platform/KnownFolders.h"
#include "tests/ntfs/Harness.h"

namespace ntfs_test {
namespace {

// Unmounts at the end of a case, also when it fails.
struct Mounted {
  std::string at;
  ~Mounted() {
    if (!at.empty()) Shell("fusermount -u " + Quote(at) + " || umount " + Quote(at));
  }
};
struct LoopDevice {
  std::string device;
  ~LoopDevice() {
    if (!device.empty()) Shell("losetup -d " + Quote(device));
  }
};

// The paths below `mount` (relative, as bytes) of every regular file whose name matches a
// category, never crossing into another mount: find's view of what a scan must report.
std::multiset<std::string> FoundByFind(const std::string& mount) {
  const Output found =
      Shell("find " + Quote(mount) + " -xdev -type f " + FindCategoryNames() + " -printf '%P\\n'");
  EXPECT_EQ(found.status, 0) << found.text;
  std::multiset<std::string> out;
  std::istringstream lines(found.text);
  for (std::string line; std::getline(lines, line);) out.insert(line);
  return out;
}

struct WorkerRun {
  std::multiset<std::string> paths;  // relative to the mount
  std::vector<LogRecord> records;
  // The records whose message contains `part`.
  std::vector<LogRecord> Matching(const std::wstring& part) const {
    std::vector<LogRecord> out;
    for (const LogRecord& r : records)
      if (r.message.find(part) != std::wstring::npos) out.push_back(r);
    return out;
  }
};

// One drive worker over the mount, as a scan of the computer runs it: the system's drive
// answers, the real volume device.
WorkerRun RunWorker(const std::string& mount) {
  WorkerRun run;
  LogCapture log;
  Collector collector;
  const platform::Drive drive = platform::DriveForFolder(platform::FromFsBytes(mount));
  const platform::FolderFacts facts = platform::SystemFolderFacts();
  engine::ScanRoots roots;
  engine::ScanStatistics statistics;
  engine::WorkingThread(drive, facts, roots, statistics);
  const std::wstring prefix = platform::FromFsBytes(mount) + L"/";
  for (const Report& r : collector.reports) {
    EXPECT_EQ(r.record.Path.compare(0, prefix.size(), prefix), 0) << platform::ToUtf8(r.record.Path);
    run.paths.insert(platform::ToFsBytes(r.record.Path.substr(prefix.size())));
  }
  run.records = log.Take();
  return run;
}

constexpr const wchar_t* kWalkInstead = L"the directory walk is used instead";
constexpr const wchar_t* kNotMounted = L" is not the one mounted on ";

// The file table was read, and only the table: no walk took over, nothing went wrong.
void ExpectTableRead(const WorkerRun& run) {
  EXPECT_EQ(run.Matching(L"MFT enumeration is started").size(), 1u);
  EXPECT_TRUE(run.Matching(kWalkInstead).empty());
  for (const LogRecord& r : run.records)
    EXPECT_LT(r.level, 4000u) << platform::ToUtf8(r.message);
}

// The mount was walked because its source holds another volume, with one error record that
// names the source, the mount and what differs.
void ExpectWalkedBecauseSwapped(const WorkerRun& run, const std::string& source,
                                const std::string& mount, const std::wstring& reason) {
  const auto why = run.Matching(kNotMounted);
  ASSERT_EQ(why.size(), 1u);
  EXPECT_EQ(why[0].level, 4000u);
  const std::wstring root = platform::FromFsBytes(mount);
  EXPECT_EQ(why[0].message.rfind(root + engine::kRecordSeparator + L"The volume at " +
                                     platform::FromFsBytes(source) + kNotMounted + root + L" (",
                                 0),
            0u)
      << platform::ToUtf8(why[0].message);
  EXPECT_NE(why[0].message.find(reason), std::wstring::npos) << platform::ToUtf8(why[0].message);
  EXPECT_EQ(run.Matching(kWalkInstead).size(), 1u);
}

// Image A holds the standard tree; B and C hold other files (other names in the root), B on a
// volume of A's size, C on a larger one.
class VolumeSwap : public ImageSuite<VolumeSwap> {
 protected:
  static void SetUpTestSuite() {
    dir = new TempTree;
    a = (dir->root / "a.img").string();
    b = (dir->root / "b.img").string();
    c = (dir->root / "c.img").string();
    const std::string populate = (dir->root / "other-tree.sh").string();
    {
      std::ofstream script(populate);
      script << "#!/bin/sh\nset -e\nfor d in Other1 Other2 Other3; do mkdir \"$d\"\n"
                "  for i in $(seq 1 40); do printf x > \"$d/file$i.jpg\"; done\ndone\n";
    }
    Shell("chmod +x " + Quote(populate));
    const std::string staging = (dir->root / "staging").string();
    for (const auto& [image, size, fill] :
         {std::tuple{a, "64M", std::string()}, std::tuple{b, "64M", populate},
          std::tuple{c, "80M", populate}}) {
      if (!MakeNtfsImage(image, staging, fill, skip, failure, size)) return;
    }
  }

  // A copy of A of its own for one case, mounted read-only with ntfs-3g at a mount point of its
  // own (options: more of ntfs-3g's).
  static std::string CopyOfA(const std::string& name) {
    const std::string copy = (dir->root / (name + ".img")).string();
    EXPECT_EQ(Shell("cp --sparse=always " + Quote(a) + " " + Quote(copy)).status, 0);
    return copy;
  }
  static bool Mount(const std::string& source, const std::string& at, const std::string& options,
                    Mounted& mounted, std::string& why) {
    Shell("mkdir -p " + Quote(at));
    const Output out = Shell("ntfs-3g -o " + options + " " + Quote(source) + " " + Quote(at));
    if (out.status != 0) {
      why = "cannot mount with ntfs-3g here: " + out.text;
      return false;
    }
    mounted.at = at;
    return true;
  }

  static inline std::string a, b, c;
};

TEST_F(VolumeSwap, ImageReplacedUnderItsMountIsWalked) {
  struct Case {
    const char* name;
    const std::string* other;  // the volume the image's path names afterwards
    bool link;                 // a symbolic link to it, else a copy renamed over the image
    const wchar_t* reason;     // what the record says differs
  };
  const Case cases[] = {
      {"renamed-same-size", &b, false, L"the mount's root lists \""},
      {"renamed-other-size", &c, false, L"the mount shows a volume of 67104768 bytes"},
      {"link-same-size", &b, true, L"which its source's volume does not hold there"},
      {"link-other-size", &c, true, L"its source holds one of 83881984 bytes"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string image = CopyOfA(k.name);
    const std::string mount = (dir->root / (std::string("mnt-") + k.name)).string();
    Mounted mounted;
    std::string why;
    if (!Mount(image, mount, "ro", mounted, why)) GTEST_SKIP() << why;
    const std::multiset<std::string> expected = FoundByFind(mount);
    ASSERT_GT(expected.size(), 1200u) << "find sees volume A";

    // The mount keeps the file it opened; the path now gives the other volume.
    const std::string swap =
        k.link ? "ln -sfn " + Quote(*k.other) + " " + Quote(image)
               : "cp --sparse=always " + Quote(*k.other) + " " + Quote(image + ".new") +
                     " && mv -f " + Quote(image + ".new") + " " + Quote(image);
    ASSERT_EQ(Shell(swap).status, 0);
    ASSERT_EQ(FoundByFind(mount), expected) << "the mount still shows A";

    const WorkerRun run = RunWorker(mount);
    EXPECT_EQ(run.paths, expected) << "reported " << run.paths.size() << " files, find sees "
                                   << expected.size();
    ExpectWalkedBecauseSwapped(run, image, mount, k.reason);
  }
}

// The check must not take the fast path away: an untouched mount has its file table read, also
// with another file system mounted on one of its root's folders, while it is mounted for writing
// and being written, and when the mount lists the file system's own files in its root.
TEST_F(VolumeSwap, UntouchedMountReadsTheFileTable) {
  struct Case {
    const char* name;
    const char* options;
    bool innerMount;  // a tmpfs on Video, holding a file at the path of one of the volume's
    bool written;     // a file written through the mount just before the scan
  };
  for (const Case& k : {Case{"plain", "ro", false, false}, Case{"inner-mount", "ro", true, false},
                        Case{"written", "rw", false, true},
                        Case{"system-files", "ro,show_sys_files", false, false}}) {
    SCOPED_TRACE(k.name);
    const std::string image = CopyOfA(k.name);
    const std::string mount = (dir->root / (std::string("mnt-") + k.name)).string();
    Mounted mounted;
    std::string why;
    if (!Mount(image, mount, k.options, mounted, why)) GTEST_SKIP() << why;
    Mounted inner;
    if (k.innerMount) {
      const Output out = Shell("mount -t tmpfs -o size=1M quorvex-test " + Quote(mount + "/Video"));
      if (out.status != 0) GTEST_SKIP() << "cannot mount a tmpfs here: " << out.text;
      inner.at = mount + "/Video";
      ASSERT_EQ(Shell("printf other > " + Quote(mount + "/Video/movie.mkv")).status, 0);
    }
    if (k.written) {
      ASSERT_EQ(Shell("mkdir " + Quote(mount + "/Aaa") + " && printf 12345 > " +
                      Quote(mount + "/Aaa/written-now.doc") + " && printf 1 > " +
                      Quote(mount + "/aaa-new.jpg"))
                    .status,
                0);
    }
    const std::multiset<std::string> expected = FoundByFind(mount);
    ASSERT_GT(expected.size(), 1200u);

    const WorkerRun run = RunWorker(mount);
    ExpectTableRead(run);
    EXPECT_EQ(run.paths, expected);
  }
}

// ntfs-3g on a block device mounts it as fuseblk, which shows the device's number: a device node
// pointed at another disk afterwards is refused by that number; the same node untouched is read.
TEST_F(VolumeSwap, FuseblkMountOfADeviceNodePointedElsewhereIsWalked) {
  LoopDevice loopA, loopB;
  for (auto [loop, image] : {std::pair{&loopA, CopyOfA("loop-a")}, std::pair{&loopB, b}}) {
    const Output out = Shell("losetup -f --show -r " + Quote(image));
    if (out.status != 0) GTEST_SKIP() << "no loop device here: " << out.text;
    loop->device = out.text.substr(0, out.text.find('\n'));
  }
  auto numbers = [](const std::string& device) {
    struct stat st {};
    EXPECT_EQ(::stat(device.c_str(), &st), 0) << device;
    return std::to_string(major(st.st_rdev)) + " " + std::to_string(minor(st.st_rdev));
  };
  const std::string node = (dir->root / "volume-node").string();
  ASSERT_EQ(Shell("mknod " + Quote(node) + " b " + numbers(loopA.device)).status, 0);
  const std::string mount = (dir->root / "mnt-node").string();
  Mounted mounted;
  std::string why;
  if (!Mount(node, mount, "ro", mounted, why)) GTEST_SKIP() << why;
  ASSERT_EQ(platform::DriveForFolder(platform::FromFsBytes(mount)).fsType, "fuseblk");
  const std::multiset<std::string> expected = FoundByFind(mount);
  ASSERT_GT(expected.size(), 1200u);

  const WorkerRun untouched = RunWorker(mount);
  ExpectTableRead(untouched);
  EXPECT_EQ(untouched.paths, expected);

  std::string bNumbers = numbers(loopB.device);
  ASSERT_EQ(Shell("rm " + Quote(node) + " && mknod " + Quote(node) + " b " + bNumbers).status, 0);
  bNumbers.replace(bNumbers.find(' '), 1, ":");
  const WorkerRun swapped = RunWorker(mount);
  EXPECT_EQ(swapped.paths, expected);
  ExpectWalkedBecauseSwapped(swapped, node, mount,
                             L"its source is device " + platform::FromFsBytes(bNumbers));
}

}  // namespace
}  // namespace ntfs_test
