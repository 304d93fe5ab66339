#pragma once
// The folders a scan leaves out, and the temporary path.
//
// ExclusionFolders lists, for one drive and in this order, the folders whose subtrees are not
// scanned:
//   1. system folders: /usr /bin /sbin /lib /lib32 /lib64 /libx32 /boot /etc
//   2. programs: /opt /snap /var/lib
//   3. caches and logs: /var/cache /var/log, the user's cache ($XDG_CACHE_HOME, else ~/.cache)
//   4. temporary folders: the temp path (resolved), /var/tmp
//   5. a Windows installation (when <root>/Windows/System32 exists): <root>/Windows,
//      <root>/Program Files, <root>/Program Files (x86)
//   6. trash: <root>/.Trash-<uid>, <root>/.Trash, the user's trash ($XDG_DATA_HOME/Trash, else
//      ~/.local/share/Trash), <root>/Recycler, <root>/RECYCLED, <root>/$Recycle.bin
// A folder is listed only when it exists and lies on the drive: at or below the drive's root,
// on the same mount as the root. Folders directly under the root are looked up without regard
// to case, as the exclusion test itself ignores case (a volume written by Windows has
// "$RECYCLE.BIN"). For a folder chosen by the user (Drive::chosenFolder) a folder that contains
// the root itself is left out: it would hide everything asked for.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Drives.h"
#include "platform/Mounts.h"

namespace platform {

// What ExclusionFolders needs to know about the system; tests fill it with fakes.
struct FolderFacts {
  std::function<std::optional<std::string>(const char* name)> environment;
  std::uint32_t userId = 0;
  std::string home;  // the user's home folder, absolute
  // True when something exists at the path (links are not followed).
  std::function<bool(const std::string& path)> exists;
  // The name of the entry of folder `dir` that equals `name` without regard to case (ASCII),
  // or nullopt when there is none.
  std::function<std::optional<std::string>(const std::string& dir, const std::string& name)>
      findChild;
  // The path with every link and "." / ".." resolved; the path itself when it cannot be.
  std::function<std::string(const std::string& path)> resolve;
  std::vector<MountInfo> mounts;
};

// The running system's facts: environment, user id, home folder, mount table.
FolderFacts SystemFolderFacts();

std::vector<std::wstring> ExclusionFolders(const Drive& drive, const FolderFacts& facts);

}  // namespace platform
