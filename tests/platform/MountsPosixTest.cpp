/*
 * Checks how the text of the Linux mount table becomes records, and how paths are then looked up
 * in them. Most tests feed fixed text to ParseMountInfo and compare the records, or pass them on
 * to FindMountOf or a MountTable. Field decoding and the path prefix rule are tested on their own,
 * as lookups depend on both. Only the last test reads the table of the running system.
 */
#include <gtest/gtest.h>

#include "platform/Path.h"
#include "platform/posix/MountInfo.h"

namespace {

using platform::MountInfo;

// One line of the table and the record expected from it. The expected values are given by
// position, so they follow the order in which MountInfo declares its fields: ids, device numbers,
// root, mount point, mount options, type, source, super options.
struct LineCase {
  const char* label;
  const char* line;
  MountInfo want;
};

// Lines as real kernels print them, one per kind of mount the drive list has to tell apart.
TEST(Mounts, ParsesRealWorldLines) {
  // Between the mount options and the lone "-" stands a varying number of optional fields, such as
  // "shared:1". They have no place in the record, so the parser has to look for the separator
  // instead of counting fields. In the empty source case two blanks follow each other, and they
  // must yield an empty field rather than be taken as one gap.
  const LineCase cases[] = {
      {"ext4 root", "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw,discard",
       {27, 1, 254, 0, "/", "/", "rw,relatime", "ext4", "/dev/vda", "rw,discard"}},
      {"btrfs subvolume",
       "45 27 0:40 /@home /home rw,relatime shared:30 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/@home",
       {45, 27, 0, 40, "/@home", "/home", "rw,relatime", "btrfs", "/dev/nvme0n1p2",
        "rw,ssd,subvol=/@home"}},
      {"bind mount of a subtree",
       "88 27 8:1 /srv/data /mnt/data rw,relatime shared:1 - ext4 /dev/sda1 rw",
       {88, 27, 8, 1, "/srv/data", "/mnt/data", "rw,relatime", "ext4", "/dev/sda1", "rw"}},
      {"tmpfs", "30 25 0:27 / /dev/shm rw,nosuid,nodev - tmpfs tmpfs rw,size=24683548k",
       {30, 25, 0, 27, "/", "/dev/shm", "rw,nosuid,nodev", "tmpfs", "tmpfs", "rw,size=24683548k"}},
      {"nfs", "120 27 0:52 / /mnt/nfs rw,relatime shared:70 - nfs4 fileserver:/export rw,vers=4.2",
       {120, 27, 0, 52, "/", "/mnt/nfs", "rw,relatime", "nfs4", "fileserver:/export",
        "rw,vers=4.2"}},
      {"cifs with a blank in the share",
       "121 27 0:53 / /mnt/My\\040Share rw - cifs //nas/My\\040Share rw,vers=3.1.1",
       {121, 27, 0, 53, "/", "/mnt/My Share", "rw", "cifs", "//nas/My Share", "rw,vers=3.1.1"}},
      {"sshfs", "130 27 0:60 / /home/ann/remote rw,nosuid - fuse.sshfs ann@host:/ rw,user_id=1000",
       {130, 27, 0, 60, "/", "/home/ann/remote", "rw,nosuid", "fuse.sshfs", "ann@host:/",
        "rw,user_id=1000"}},
      {"fuseblk ntfs",
       "140 27 8:17 / /media/ann/Data rw,relatime shared:80 - fuseblk /dev/sdb1 "
       "rw,user_id=0,group_id=0,allow_other,blksize=4096",
       {140, 27, 8, 17, "/", "/media/ann/Data", "rw,relatime", "fuseblk", "/dev/sdb1",
        "rw,user_id=0,group_id=0,allow_other,blksize=4096"}},
      {"vfat on a stick, no optional field",
       "150 27 8:33 / /media/ann/STICK rw,nosuid,nodev - vfat /dev/sdc1 rw,fmask=0022",
       {150, 27, 8, 33, "/", "/media/ann/STICK", "rw,nosuid,nodev", "vfat", "/dev/sdc1",
        "rw,fmask=0022"}},
      {"iso9660, two optional fields",
       "160 27 11:0 / /media/cdrom ro,nosuid shared:90 master:3 - iso9660 /dev/sr0 ro,norock",
       {160, 27, 11, 0, "/", "/media/cdrom", "ro,nosuid", "iso9660", "/dev/sr0", "ro,norock"}},
      {"overlay root of a container",
       "600 550 0:70 / / rw,relatime - overlay overlay rw,lowerdir=/l,upperdir=/u,workdir=/w",
       {600, 550, 0, 70, "/", "/", "rw,relatime", "overlay", "overlay",
        "rw,lowerdir=/l,upperdir=/u,workdir=/w"}},
      {"escapes: tab, newline, backslash; non-UTF-8 byte kept",
       "170 27 8:2 / /mnt/a\\011b\\012c\\134d\xE9 rw - ext4 /dev/sda2 rw",
       {170, 27, 8, 2, "/", "/mnt/a\tb\nc\\d\xE9", "rw", "ext4", "/dev/sda2", "rw"}},
      {"empty source", "180 27 0:90 / /mnt/e rw - tmpfs  rw",
       {180, 27, 0, 90, "/", "/mnt/e", "rw", "tmpfs", "", "rw"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto got = platform::ParseMountInfo(c.line);
    // Stops the test here if the count is wrong, because got[0] below needs a record to exist.
    ASSERT_EQ(got.size(), 1u);
    const MountInfo& m = got[0];
    EXPECT_EQ(m.mountId, c.want.mountId);
    EXPECT_EQ(m.parentId, c.want.parentId);
    EXPECT_EQ(m.major, c.want.major);
    EXPECT_EQ(m.minor, c.want.minor);
    EXPECT_EQ(m.root, c.want.root);
    EXPECT_EQ(m.mountPoint, c.want.mountPoint);
    EXPECT_EQ(m.mountOptions, c.want.mountOptions);
    EXPECT_EQ(m.fsType, c.want.fsType);
    EXPECT_EQ(m.source, c.want.source);
    EXPECT_EQ(m.superOptions, c.want.superOptions);
  }
}

TEST(Mounts, SkipsBrokenLinesAndKeepsTheRest) {
  // Apart from the first two, each line is a valid one with a single kind of damage, so a failure
  // points to the check that is missing.
  const char* broken[] = {
      "",
      "garbage",
      "x 1 8:1 / / rw - ext4 /dev/sda1 rw",           // id not a number
      "1 1 81 / / rw - ext4 /dev/sda1 rw",            // no colon in major:minor
      "1 1 8:1 / / rw shared:1 ext4 /dev/sda1 rw",    // no separator
      "1 1 8:1 / / rw -",                             // nothing after the separator
      "1 1 8:1 / / rw - ext4",                        // no source, no options
      "1 1 8:1 / / rw - ext4 /dev/sda1",              // no super options
      "1 1 8:99999999999 / / rw - ext4 /dev/sda1 rw",  // minor out of range
  };
  for (const char* line : broken) {
    SCOPED_TRACE(line);
    // A damaged line yields no record at all, not one with some fields left at their defaults.
    EXPECT_TRUE(platform::ParseMountInfo(line).empty());
  }
  // The middle line is dropped without ending the parse, and the last one counts although no
  // newline closes it.
  std::string text = "27 1 254:0 / / rw - ext4 /dev/vda rw\nbroken line\n"
                     "28 27 8:1 / /home rw - xfs /dev/sda1 rw";  // no final newline
  auto got = platform::ParseMountInfo(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].mountPoint, "/");
  EXPECT_EQ(got[1].mountPoint, "/home");
}

TEST(Mounts, DecodesOnlyThreeDigitOctalEscapes) {
  // An escape is a backslash and exactly three octal digits that fit in a byte: \040 is 4 * 8 =
  // 32, a blank, and \134 is 64 + 24 + 4 = 92, the backslash. Anything else stays as written: \04
  // is too short, 8 and 9 are not octal digits, and \777 would be 511. In \0401 only three digits
  // are taken, so the 1 remains as text.
  const std::pair<const char*, const char*> cases[] = {
      {"a\\040b", "a b"}, {"\\134", "\\"}, {"a\\04", "a\\04"}, {"a\\", "a\\"},
      {"\\089", "\\089"}, {"\\777", "\\777"}, {"\\0401", " 1"}, {"plain", "plain"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(platform::DecodeMountField(in), out) << in;
}

TEST(Mounts, PathPrefixIsByWholeComponents) {
  struct C { const char* path; const char* prefix; bool want; };
  // A path counts as below itself, and a slash at the end of the prefix makes no difference.
  // "/homer" merely starts with the same letters as "/home" and must not match. A relative path is
  // below nothing, not even "/".
  const C cases[] = {
      {"/home/ann", "/home", true}, {"/home", "/home", true}, {"/homer", "/home", false},
      {"/home/ann", "/", true},     {"/home/ann", "/home/", true}, {"/", "/home", false},
      {"relative", "/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::PathIsAtOrBelow(c.path, c.prefix), c.want) << c.path << " in " << c.prefix;
}

TEST(Mounts, FindsTheTopmostLongestMount) {
  auto mounts = platform::ParseMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "3 1 0:30 / /home rw - tmpfs tmpfs rw\n"  // mounted over the first /home
      "4 1 8:3 / /homer rw - ext4 /dev/sda3 rw\n");
  // The result is a position in the vector, not a mount id: 2 is the record with id 3. Both /home
  // records match equally well, and the later one wins because it hides the earlier.
  EXPECT_EQ(platform::FindMountOf(mounts, "/home/ann/x.doc"), 2);
  // "/home" must not claim this path, or the wrong file system would be reported for it.
  EXPECT_EQ(platform::FindMountOf(mounts, "/homer/x"), 3);
  EXPECT_EQ(platform::FindMountOf(mounts, "/usr/bin"), 0);
  // -1 means that no mount was found, here because the path is relative and below because the
  // table is empty.
  EXPECT_EQ(platform::FindMountOf(mounts, "usr"), -1);
  EXPECT_EQ(platform::FindMountOf({}, "/usr"), -1);
}

// The snapshot answers what the table's records answered: the walk's "is a mount point", the
// file table's "which mount points lie below", the exclusions' "on the root's mount".
TEST(Mounts, SnapshotAnswersFromTheTable) {
  const platform::MountTable table = platform::MountTableOf(platform::ParseMountInfo(
      "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
      "3 1 0:30 / /home rw - tmpfs tmpfs rw\n"
      "4 1 8:3 / /homer rw - ext4 /dev/sda3 rw\n"
      "5 2 8:4 / /home/ann/usb\\040stick rw - vfat /dev/sdc1 rw\n"));
  EXPECT_FALSE(table.Empty());
  struct C { const char* path; bool mountPoint; };
  // Only an exact mount point counts: "/home/ann" lies on a mount without being one, and "/hom" is
  // just the start of a name. The path with the blank is found by its decoded form, not by the
  // \040 of the table.
  for (const C& c : {C{"/", true}, C{"/home", true}, C{"/home/ann", false}, C{"/hom", false},
                     C{"/home/ann/usb stick", true}, C{"/home/ann/usb stick/x", false}})
    EXPECT_EQ(table.IsMountPoint(c.path), c.mountPoint) << c.path;

  using Points = std::vector<std::string>;
  // The path asked about is left out of its own answer, although it is a mount point too.
  EXPECT_EQ(table.MountPointsBelow("/home"), Points{"/home/ann/usb stick"});
  // "/home" is mounted twice but listed once. The list is ordered by path and not by table
  // position, so the stick comes before "/homer" although its line is last.
  EXPECT_EQ(table.MountPointsBelow("/"), (Points{"/home", "/home/ann/usb stick", "/homer"}));
  EXPECT_EQ(table.MountPointsBelow("/home/ann/usb stick"), Points{});

  // Two paths are on the same mount when the same topmost longest mount holds both. The file on
  // the stick differs from "/home/ann", which belongs to the tmpfs at "/home", though one path
  // lies below the other.
  struct S { const char* a; const char* b; bool same; };
  for (const S& c : {S{"/home/ann", "/home", true}, S{"/homer/x", "/home", false},
                     S{"/usr/bin", "/", true}, S{"/home/ann/usb stick/a", "/home/ann", false},
                     S{"/home/ann/usb stick/a", "/home/ann/usb stick", true}})
    EXPECT_EQ(table.OnSameMount(c.a, c.b), c.same) << c.a << " and " << c.b;

  // Knowing nothing: no mount point, one mount for everything.
  const platform::MountTable none;
  EXPECT_TRUE(none.Empty());
  EXPECT_FALSE(none.IsMountPoint("/"));
  EXPECT_TRUE(none.MountPointsBelow("/").empty());
  // With the table filled above, these two paths would be on different mounts. An empty one has
  // nothing to tell them apart by.
  EXPECT_TRUE(none.OnSameMount("/home/ann", "/homer"));
}

TEST(Mounts, ReadsTheRunningSystemsTable) {
  auto mounts = platform::ReadMountInfo();
  ASSERT_FALSE(mounts.empty());
  // Only the root is looked up, since the other mounts differ from machine to machine. Any index
  // from 0 up means it was found.
  EXPECT_GE(platform::FindMountOf(mounts, "/"), 0);
  EXPECT_TRUE(platform::MountTable::OfSystem().IsMountPoint("/"));
}

}  // namespace
