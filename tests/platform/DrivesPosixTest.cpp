#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <filesystem>
#include <cwchar>
#include <fstream>
#include <ostream>
#include <tuple>
#include <unistd.h>

#include "platform/SystemError.h"

#include "platform/Drives.h"
#include "platform/Path.h"
#include "platform/posix/MountInfo.h"
#include "platform/Text.h"

namespace {

using platform::DriveType;

}  // namespace

namespace platform {
void PrintTo(DriveType type, std::ostream* os) {
  const wchar_t* name = DriveTypeName(type);
  *os << std::string(name, name + std::wcslen(name));
}
}  // namespace platform

namespace {

// Removable answers come from /sys on a real system; here a fixed set of devices says yes.
bool FakeRemovable(std::uint32_t major, std::uint32_t minor) {
  return major == 8 && (minor == 32 || minor == 33);  // sdc and its first partition
}

struct KindCase {
  const char* label;
  const char* line;
  DriveType want;
};

TEST(Drives, ClassifiesEachKindOfMount) {
  const KindCase cases[] = {
      {"ext4 root", "27 1 254:0 / / rw - ext4 /dev/vda rw", DriveType::Fixed},
      {"btrfs subvolume", "45 27 0:40 /@home /home rw - btrfs /dev/nvme0n1p2 rw,subvol=/@home",
       DriveType::Fixed},
      {"xfs", "46 27 253:1 / /srv rw - xfs /dev/mapper/vg-srv rw", DriveType::Fixed},
      {"tmpfs", "30 25 0:27 / /dev/shm rw - tmpfs tmpfs rw", DriveType::RamDisk},
      {"ramfs", "31 25 0:28 / /mnt/ram rw - ramfs ramfs rw", DriveType::RamDisk},
      {"nfs", "120 27 0:52 / /mnt/nfs rw - nfs4 fileserver:/export rw", DriveType::Remote},
      {"cifs", "121 27 0:53 / /mnt/share rw - cifs //nas/share rw", DriveType::Remote},
      {"sshfs", "130 27 0:60 / /home/ann/remote rw - fuse.sshfs ann@host:/ rw", DriveType::Remote},
      {"fuseblk ntfs", "140 27 8:17 / /media/ann/Data rw - fuseblk /dev/sdb1 rw", DriveType::Fixed},
      {"ntfs3", "141 27 8:18 / /mnt/win rw - ntfs3 /dev/sdb2 rw", DriveType::Fixed},
      {"vfat on a removable disk", "150 27 8:33 / /media/ann/STICK rw - vfat /dev/sdc1 rw",
       DriveType::Removable},
      {"exfat on a whole removable disk", "151 27 8:32 / /media/ann/CARD rw - exfat /dev/sdc rw",
       DriveType::Removable},
      {"iso9660", "160 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro", DriveType::CdRom},
      {"udf", "161 27 11:1 / /media/dvd ro - udf /dev/sr1 ro", DriveType::CdRom},
      {"overlay at /", "600 550 0:70 / / rw - overlay overlay rw,lowerdir=/l", DriveType::Fixed},
      {"overlay layer", "601 27 0:71 / /var/lib/docker/x/merged rw - overlay overlay rw",
       DriveType::NoRootDir},
      {"squashfs snap", "70 27 7:0 / /snap/core/1 ro - squashfs /dev/loop0 ro", DriveType::NoRootDir},
      {"erofs", "71 27 7:1 / /run/live ro - erofs /dev/loop1 ro", DriveType::NoRootDir},
      {"proc", "21 27 0:20 / /proc rw - proc proc rw", DriveType::NoRootDir},
      {"sysfs", "22 27 0:21 / /sys rw - sysfs sysfs rw", DriveType::NoRootDir},
      {"cgroup2", "41 31 0:38 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw", DriveType::NoRootDir},
      {"devpts", "26 23 0:24 / /dev/pts rw - devpts devpts rw", DriveType::NoRootDir},
      {"devtmpfs", "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw", DriveType::NoRootDir},
      {"document portal", "90 80 0:80 / /run/user/1000/doc rw - fuse.portal portal rw",
       DriveType::NoRootDir},
      {"ntfs-3g on an image file", "91 27 0:81 / /mnt/img rw - fuse /work/vol.img rw",
       DriveType::Fixed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto mounts = platform::ParseMountInfo(c.line);
    ASSERT_EQ(mounts.size(), 1u);
    EXPECT_EQ(platform::ClassifyMount(mounts[0], FakeRemovable), c.want);
  }
}

TEST(Drives, ListIsSortedWithBindMountsAndPseudoMountsLeftOut) {
  auto mounts = platform::ParseMountInfo(
      "21 27 0:20 / /proc rw - proc proc rw\n"
      "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 27 8:2 / /srv rw - ext4 /dev/sda2 rw\n"
      "41 27 8:2 / /mnt/srv-again rw - ext4 /dev/sda2 rw\n"    // bind mount of all of /srv
      "43 27 0:40 /@home /home rw - btrfs /dev/sdb1 rw\n"
      "44 27 0:40 /@data /data rw - btrfs /dev/sdb1 rw\n"      // another subvolume
      "50 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
      "51 27 0:30 / /dev/shm rw - tmpfs tmpfs rw\n"
      "52 27 7:0 / /snap/x/1 ro - squashfs /dev/loop0 ro\n"
      "60 27 8:3 / /data2 rw - ext4 /dev/sda3 rw\n"
      "61 27 0:31 / /data2 rw - tmpfs tmpfs rw\n");            // hides the ext4 below it
  auto drives = platform::DrivesFromMounts(mounts, FakeRemovable);
  std::vector<std::pair<std::wstring, DriveType>> got;
  for (const auto& d : drives) got.emplace_back(d.root, d.type);
  std::vector<std::pair<std::wstring, DriveType>> want = {
      {L"/", DriveType::Fixed},           {L"/data", DriveType::Fixed},
      {L"/data2", DriveType::RamDisk},    {L"/dev/shm", DriveType::RamDisk},
      {L"/home", DriveType::Fixed},       {L"/media/cdrom", DriveType::CdRom},
      {L"/mnt/srv-again", DriveType::Fixed},
  };
  EXPECT_EQ(got, want);
  // The bind mount keeps its first mount point in path order; /srv itself is folded into it.
  EXPECT_EQ(drives[6].source, "/dev/sda2");
  EXPECT_EQ(drives[6].mountPoint, drives[6].root);
  EXPECT_EQ(drives[6].volumeRoot, "/");
}

// No file may be counted twice: a mount that shows a part of a file system which another drive's
// walk already reaches is no drive. What a walk does not reach (it stops at mount points) stays.
TEST(Drives, SubtreeMountsInsideAListedDriveAreNoDrives) {
  auto mounts = platform::ParseMountInfo(
      "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "40 27 8:1 /data/u/Photos /srv/photos rw - ext4 /dev/sda1 rw\n"  // reached from /
      "49 27 8:1 /home/old /srv/old rw - ext4 /dev/sda1 rw\n"          // hidden by /home
      "41 27 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "42 27 8:2 /u/Music /srv/music rw - ext4 /dev/sda2 rw\n"        // reached from /home
      "43 27 8:1 /data/self /data/self rw - ext4 /dev/sda1 rw\n"     // bound onto itself
      "44 27 0:30 / /hidden rw - tmpfs tmpfs rw\n"
      "45 27 8:1 /hidden/x /srv/x rw - ext4 /dev/sda1 rw\n"          // under /hidden's mount
      "46 27 8:3 /a /mnt/a rw - ext4 /dev/sda3 rw\n"
      "47 27 8:3 /a/b /mnt/ab rw - ext4 /dev/sda3 rw\n"              // reached from /mnt/a
      "48 27 8:3 /ab /mnt/other rw - ext4 /dev/sda3 rw\n");          // "/ab" is not below "/a"
  std::vector<std::wstring> roots;
  for (const auto& d : platform::DrivesFromMounts(mounts, FakeRemovable)) roots.push_back(d.root);
  EXPECT_EQ(roots, (std::vector<std::wstring>{L"/", L"/data/self", L"/hidden", L"/home", L"/mnt/a",
                                              L"/mnt/other", L"/srv/old", L"/srv/x"}));
}

// The mounts below a folder: each mount point strictly inside it once (the topmost mount), of
// every kind, with the facts of its mount; nothing at or beside the folder.
TEST(Drives, MountsBelowAFolderAreListedWithTheirKinds) {
  auto mounts = platform::ParseMountInfo(
      "27 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 27 8:1 /srv /srv rw - ext4 /dev/sda1 rw\n"               // the folder itself
      "31 30 8:2 / /srv/a rw - ext4 /dev/sda2 rw\n"
      "32 31 0:30 / /srv/a/t rw - tmpfs tmpfs rw\n"
      "33 30 0:5 / /srv/p rw - proc proc rw\n"
      "34 30 8:3 / /srv/s rw - ext4 /dev/sda3 rw\n"
      "35 34 8:33 / /srv/s rw - vfat /dev/sdc1 rw\n"              // on top of the ext4
      "36 30 8:1 /home/u/Pics /srv/pics rw - ext4 /dev/sda1 rw\n"  // a bind
      "37 27 8:4 / /srvx rw - ext4 /dev/sda4 rw\n"                 // beside, not below
      "38 30 0:40 / /srv/net rw - nfs4 host:/x rw\n");
  std::vector<std::tuple<std::wstring, DriveType, std::string, std::string>> got;
  for (const auto& d : platform::DrivesBelowFolder(mounts, "/srv", FakeRemovable)) {
    EXPECT_EQ(d.root, d.mountPoint);
    got.emplace_back(d.root, d.type, d.fsType, d.volumeRoot);
  }
  const std::vector<std::tuple<std::wstring, DriveType, std::string, std::string>> want = {
      {L"/srv/a", DriveType::Fixed, "ext4", "/"},
      {L"/srv/a/t", DriveType::RamDisk, "tmpfs", "/"},
      {L"/srv/net", DriveType::Remote, "nfs4", "/"},
      {L"/srv/p", DriveType::NoRootDir, "proc", "/"},
      {L"/srv/pics", DriveType::Fixed, "ext4", "/home/u/Pics"},
      {L"/srv/s", DriveType::Removable, "vfat", "/"},
  };
  EXPECT_EQ(got, want);
  EXPECT_EQ(platform::DrivesBelowFolder(mounts, "/srv/a/t", FakeRemovable).size(), 0u);
  EXPECT_EQ(platform::DrivesBelowFolder(mounts, "/", FakeRemovable).size(), 8u) << "all but /";
}

TEST(Drives, TypeNamesAreTheConstantsNames) {
  EXPECT_STREQ(platform::DriveTypeName(DriveType::Unknown), L"DRIVE_UNKNOWN");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::NoRootDir), L"DRIVE_NO_ROOT_DIR");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::Removable), L"DRIVE_REMOVABLE");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::Fixed), L"DRIVE_FIXED");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::Remote), L"DRIVE_REMOTE");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::CdRom), L"DRIVE_CDROM");
  EXPECT_STREQ(platform::DriveTypeName(DriveType::RamDisk), L"DRIVE_RAMDISK");
  EXPECT_STREQ(platform::DriveTypeName(static_cast<DriveType>(42)), L"Unknown");
}

TEST(Drives, FileSystemNameSaysNtfsForEveryNtfsDriver) {
  auto probeYes = [](const std::string&) { return true; };
  auto probeNo = [](const std::string&) { return false; };
  EXPECT_EQ(platform::FileSystemNameOf("ntfs", "/dev/sda1", probeNo), L"NTFS");
  EXPECT_EQ(platform::FileSystemNameOf("ntfs3", "/dev/sda1", probeNo), L"NTFS");
  EXPECT_EQ(platform::FileSystemNameOf("fuseblk", "/dev/sda1", probeYes), L"NTFS");
  EXPECT_EQ(platform::FileSystemNameOf("fuse", "/img", probeYes), L"NTFS");
  EXPECT_EQ(platform::FileSystemNameOf("fuseblk", "/dev/sda1", probeNo), L"fuseblk");
  EXPECT_EQ(platform::FileSystemNameOf("ext4", "/dev/sda1", probeYes), L"ext4");
  EXPECT_EQ(platform::FileSystemNameOf("vfat", "/dev/sdc1", probeNo), L"vfat");
}

TEST(Drives, BootSectorProbeReadsTheFirstSector) {
  auto dir = std::filesystem::temp_directory_path() / ("quorvex-boot-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, std::string bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return (dir / name).string();
  };
  std::string ntfs(512, '\0');
  ntfs.replace(3, 8, "NTFS    ");
  ntfs[510] = '\x55';
  ntfs[511] = '\xAA';
  std::string fat = ntfs;
  fat.replace(3, 8, "MSDOS5.0");
  std::string unsigned_ = ntfs;
  unsigned_[511] = 0;
  EXPECT_TRUE(platform::HasNtfsBootSector(write("ntfs", ntfs)));
  EXPECT_FALSE(platform::HasNtfsBootSector(write("fat", fat)));
  EXPECT_FALSE(platform::HasNtfsBootSector(write("nosig", unsigned_)));
  EXPECT_FALSE(platform::HasNtfsBootSector(write("short", ntfs.substr(0, 100))));
  EXPECT_FALSE(platform::HasNtfsBootSector((dir / "missing").string()));
  EXPECT_FALSE(platform::HasNtfsBootSector(dir.string())) << "a folder is not read";
  std::filesystem::remove_all(dir);
}

// A FUSE mount's source is whatever its owner named: a FIFO would hold a blocking open (and the
// worker with it) until someone writes to it. The probe must come back at once with "no".
TEST(Drives, BootSectorProbeNeverWaitsOnAFifo) {
  auto dir = std::filesystem::temp_directory_path() / ("quorvex-fifo-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string fifo = (dir / "source").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto probe = std::async(std::launch::async, [&] { return platform::HasNtfsBootSector(fifo); });
  // Generous: the answer needs no input at all, so only a blocked open takes this long.
  const bool answered = probe.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  if (!answered) {
    // Release the blocked open so that the test can end and report the failure.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  EXPECT_TRUE(answered) << "the probe blocked on a FIFO";
  EXPECT_FALSE(probe.get());
  std::filesystem::remove_all(dir);
}

TEST(Drives, DriveForFolderTakesItsMountsFacts) {
  auto dir = std::filesystem::temp_directory_path() / ("quorvex-chosen-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "sub");
  auto d = platform::DriveForFolder((dir / "sub" / "..").wstring());
  EXPECT_EQ(d.root, std::filesystem::canonical(dir).wstring());
  EXPECT_TRUE(
      platform::PathIsAtOrBelow(platform::ToFsBytes(d.root), platform::ToFsBytes(d.mountPoint)));
  EXPECT_FALSE(d.fsType.empty());
  EXPECT_FALSE(d.mountPoint.empty());
  EXPECT_THROW(platform::DriveForFolder((dir / "missing").wstring()), platform::SystemError);
  std::ofstream(dir / "file") << "x";
  EXPECT_THROW(platform::DriveForFolder((dir / "file").wstring()), platform::SystemError);
  std::filesystem::remove_all(dir);
}

// The shortcuts answer from the system's list; a test's own list answers only where it is handed
// (a scan's roots), never in place of the system's.
TEST(Drives, ShortcutsAnswerFromTheSystemsList) {
  struct Fake : platform::IDriveList {
    std::vector<platform::Drive> Drives() override {
      platform::Drive a;
      a.root = L"/fake";
      a.type = DriveType::Fixed;
      return {a};
    }
    std::wstring FileSystemName(const platform::Drive&) override { return L"FAT32"; }
  } fake;
  EXPECT_EQ(fake.Drives().size(), 1u);
  EXPECT_EQ(platform::GetDriveType(L"/fake"), DriveType::NoRootDir);
  EXPECT_EQ(platform::GetDriveType(L"/other"), DriveType::NoRootDir);
  const auto system = platform::SystemDriveList().Drives();
  EXPECT_EQ(platform::GetDrives().size(), system.size());
  for (const platform::Drive& d : system) EXPECT_EQ(platform::GetDriveType(d.root), d.type) << d.root;
}

}  // namespace
