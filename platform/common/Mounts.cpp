#include "platform/Mounts.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "platform/Path.h"

namespace platform {

// The snapshot's questions are the same on every system; only how the table is read differs
// (posix/Mounts.cpp, win32/Mounts.cpp).
namespace {
// Looks a path up without copying it where the key is the path itself.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};
}  // namespace

struct MountTable::Points {
  std::vector<std::string> inOrder;  // as the system lists them: a later one is on top
  // PathKey of each, for the walk's per-folder question.
  std::unordered_set<std::string, KeyHash, std::equal_to<>> keys;
  std::size_t longest = 0;
};

MountTable::MountTable() = default;
MountTable::~MountTable() = default;
MountTable::MountTable(const MountTable&) = default;
MountTable::MountTable(MountTable&&) noexcept = default;
MountTable& MountTable::operator=(const MountTable&) = default;
MountTable& MountTable::operator=(MountTable&&) noexcept = default;

MountTable::MountTable(std::vector<std::string> mountPoints) {
  if (mountPoints.empty()) return;
  auto points = std::make_shared<Points>();
  for (const std::string& point : mountPoints) {
    points->keys.insert(PathKey(point));
    points->longest = std::max(points->longest, point.size());
  }
  points->inOrder = std::move(mountPoints);
  m_points = std::move(points);
}

bool MountTable::Empty() const { return !m_points; }

bool MountTable::IsMountPoint(std::string_view path) const {
  if (!m_points) return false;
  // Folding case may change a name's length in bytes, so only exact keys can be told by length.
  if constexpr (kPathsIgnoreCase) return m_points->keys.contains(PathKey(path));
  // A walk asks this of every folder: most are longer than any mount point.
  return path.size() <= m_points->longest && m_points->keys.contains(path);
}

std::vector<std::string> MountTable::MountPointsBelow(std::string_view folder) const {
  std::vector<std::string> below;
  if (!m_points) return below;
  // Strictly below: not the folder itself, however spelled ("C:" trimmed from "C:\" is "C:\").
  for (const std::string& point : m_points->inOrder)
    if (PathIsAtOrBelow(point, folder) && !PathIsAtOrBelow(folder, point)) below.push_back(point);
  std::sort(below.begin(), below.end());
  below.erase(std::unique(below.begin(), below.end()), below.end());
  return below;
}

bool MountTable::OnSameMount(std::string_view a, std::string_view b) const {
  // The index of the mount that holds a path, -1 for none; of equal mount points the last.
  auto holder = [this](std::string_view path) {
    int best = -1;
    std::size_t bestLength = 0;
    if (!m_points) return best;
    for (std::size_t i = 0; i < m_points->inOrder.size(); ++i) {
      const std::string& point = m_points->inOrder[i];
      if (!PathIsAtOrBelow(path, point)) continue;
      if (best < 0 || point.size() >= bestLength) {
        best = static_cast<int>(i);
        bestLength = point.size();
      }
    }
    return best;
  };
  return holder(a) == holder(b);
}

}  // namespace platform
