#include "platform/Mounts.h"

#include "platform/CaseFold.h"
#include "platform/Text.h"

namespace platform {

// Windows keeps no mount table: a drive is a letter (platform/Drives.h), and a volume mounted on
// a folder is a reparse point that the walk does not enter. So the table is empty, and paths are
// compared the Windows way: "\" separated, without regard to case.

std::vector<MountInfo> ParseMountInfo(std::string_view) { return {}; }

std::vector<MountInfo> ReadMountInfo() { return {}; }

std::string DecodeMountField(std::string_view field) { return std::string(field); }

bool PathIsAtOrBelow(std::string_view path, std::string_view prefix) {
  while (prefix.size() > 1 && prefix.back() == '\\') prefix.remove_suffix(1);
  if (path.size() < prefix.size()) return false;
  if (!EqualNoCase(FromFsBytes(path.substr(0, prefix.size())), FromFsBytes(prefix))) return false;
  return path.size() == prefix.size() || path[prefix.size()] == '\\' ||
         (!prefix.empty() && prefix.back() == '\\');
}

int FindMountOf(const std::vector<MountInfo>& mounts, std::string_view path) {
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < mounts.size(); ++i) {
    const std::string& point = mounts[i].mountPoint;
    if (PathIsAtOrBelow(path, point) && (best < 0 || point.size() >= bestLength)) {
      best = static_cast<int>(i);
      bestLength = point.size();
    }
  }
  return best;
}

}  // namespace platform
