#pragma once
// Where the system's volumes are mounted, as one snapshot that the scan takes once and asks
// questions of: which folders are mount points (a walk does not cross them), which mount points
// lie below a folder, whether two paths lie on the same mount. How the system keeps its table is
// its own business (Linux: the kernel's per-process mount list; Windows: the drive letters and
// the folders that volumes are mounted on); nothing of it shows here.
//
// Paths are absolute, resolved, in file-system bytes (platform/Text.h), compared by this host's
// rules (platform/Path.h). A snapshot is immutable: copies share it, and any
// thread may ask it.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class MountTable {
 public:
  // Knows no mount: no folder is a mount point, and every path lies on one and the same mount.
  MountTable();
  // Knows exactly these mount points, in the order given (a later one on the same folder is
  // the one on top): for tests, and for tools that draw the walk's boundaries themselves.
  explicit MountTable(std::vector<std::string> mountPoints);
  ~MountTable();
  MountTable(const MountTable&);
  MountTable(MountTable&&) noexcept;
  MountTable& operator=(const MountTable&);
  MountTable& operator=(MountTable&&) noexcept;

  // The running system's mounts, now. Throws SystemError when the system cannot tell them.
  static MountTable OfSystem();

  // True when it knows no mount point at all.
  bool Empty() const;
  // True when `path` is the mount point of a mount: a walk that reaches it leaves its own drive.
  bool IsMountPoint(std::string_view path) const;
  // The mount points strictly below `folder`, sorted by bytes, each once.
  std::vector<std::string> MountPointsBelow(std::string_view folder) const;
  // True when the same mount holds both paths: the mount whose mount point is the longest
  // whole-component prefix of each (the topmost where several share it). Paths that no known
  // mount holds lie on the same "no mount".
  bool OnSameMount(std::string_view a, std::string_view b) const;

 private:
  struct Points;
  std::shared_ptr<const Points> m_points;
};

}  // namespace platform
