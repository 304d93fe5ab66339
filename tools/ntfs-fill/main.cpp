// ntfs-fill IMAGE FILES [DIRECTORIES [MATCHING_PERCENT]]
//
// Fills an NTFS image (made by mkntfs, not mounted) with FILES files spread over DIRECTORIES
// folders (default FILES / 50), two levels deep: /dNNN/sNNN/... . MATCHING_PERCENT of the files
// (default 10) carry an extension of a scan category (.jpg, .mp3, .docx, ...) and a few hundred
// bytes of data; the rest are empty files with other extensions (.txt, .dat, .c, ...).
//
// It writes through the library straight into the image, which is thousands of times faster
// than creating the files one by one through the FUSE mount, so benchmark volumes of millions of
// files can be made in minutes.
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/LibNtfs.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ntfs-fill: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

ntfs_inode* Create(ntfs_inode* dir, const std::string& name, mode_t type) {
  ntfschar* uname = nullptr;
  const int len = ntfs_mbstoucs(name.c_str(), &uname);
  if (len <= 0) Fail("name");
  ntfs_inode* ni = ntfs_create(dir, const_cpu_to_le32(0), uname, static_cast<u8>(len), type);
  free(uname);
  if (!ni) Fail(name.c_str());
  return ni;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: %s IMAGE FILES [DIRECTORIES [MATCHING_PERCENT]]\n", argv[0]);
    return 2;
  }
  const long files = std::atol(argv[2]);
  const long dirs = argc > 3 ? std::atol(argv[3]) : (files / 50 > 0 ? files / 50 : 1);
  const long percent = argc > 4 ? std::atol(argv[4]) : 10;
  if (files < 0 || dirs < 1 || percent < 0 || percent > 100) {
    std::fprintf(stderr, "ntfs-fill: bad numbers\n");
    return 2;
  }
  ntfs_volume* vol = ntfs_mount(argv[1], NTFS_MNT_NONE);
  if (!vol) Fail(argv[1]);
  ntfs_inode* root = ntfs_inode_open(vol, FILE_root);
  if (!root) Fail("root");

  // Folders: sqrt-ish fan-out, top level first, then one level below.
  const long top = dirs < 32 ? dirs : 32;
  std::vector<ntfs_inode*> tops;
  for (long i = 0; i < top; ++i) tops.push_back(Create(root, "d" + std::to_string(i), S_IFDIR));
  std::vector<MFT_REF> leaves;
  for (long i = 0; i < dirs - top; ++i) {
    ntfs_inode* parent = tops[i % top];
    ntfs_inode* ni = Create(parent, "s" + std::to_string(i), S_IFDIR);
    leaves.push_back(ni->mft_no);
    ntfs_inode_close_in_dir(ni, parent);
  }
  // Each folder is opened once at a time: two open handles of one record would disagree.
  for (ntfs_inode* t : tops) {
    leaves.push_back(t->mft_no);
    ntfs_inode_close_in_dir(t, root);
  }

  static const char* matching[] = {"jpg", "mp3", "docx", "pdf", "png", "mp4", "xlsx", "wav"};
  static const char* other[] = {"txt", "dat", "c", "h", "o", "log", "cfg", "html", "js", "py"};
  const std::string data(300, 'q');
  // Files are made folder by folder, so each folder's index is opened once.
  const long perLeaf = (files + static_cast<long>(leaves.size()) - 1) / static_cast<long>(leaves.size());
  long made = 0;
  for (std::size_t l = 0; l < leaves.size() && made < files; ++l) {
    ntfs_inode* dir = ntfs_inode_open(vol, leaves[l]);
    if (!dir) Fail("folder");
    for (long k = 0; k < perLeaf && made < files; ++k, ++made) {
      const bool match = (made * 7919 % 100) < percent;
      const char* ext = match ? matching[made % 8] : other[made % 10];
      ntfs_inode* ni = Create(dir, "file-" + std::to_string(made) + "." + ext, S_IFREG);
      if (match) {
        ntfs_attr* na = ntfs_attr_open(ni, AT_DATA, AT_UNNAMED, 0);
        if (!na || ntfs_attr_pwrite(na, 0, static_cast<s64>(data.size()), data.data()) !=
                       static_cast<s64>(data.size()))
          Fail("data");
        ntfs_attr_close(na);
      }
      ntfs_inode_close_in_dir(ni, dir);
    }
    ntfs_inode_close(dir);
  }
  ntfs_inode_close(root);
  if (ntfs_umount(vol, FALSE)) Fail("unmount");
  std::printf("%ld files in %ld folders\n", made, dirs);
  return 0;
}
