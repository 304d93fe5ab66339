#pragma once
// Where the user's own folders are, as the system and the desktop's conventions place them: the
// cache, the trash, the temporary folder, and the few facts the scanner needs to find them on a
// drive (environment, user id, home folder, mount table, what exists). Which of them a scan leaves
// out is the scanner's rule, not the system's (engine/Exclusions.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Mounts.h"

namespace platform {

// What the system tells about its folders; tests fill it with fakes.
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
  MountTable mounts;  // empty where the facts tell no mounts (Windows)
  // The system's own folders as it names them where it has a registry of them (Windows: the
  // Windows folder, the 32-bit and the 64-bit program files, the browser cache, in this order;
  // each one only when the system knows it). Empty on Linux, whose folders are fixed paths.
  std::vector<std::string> knownFolders;
};

// The running system's facts: environment, user id, home folder, mount table, known folders.
FolderFacts SystemFolderFacts();

// A folder of the system itself, where no user keeps documents: its programs, libraries,
// settings, caches, logs and temporary files. `resolve`: a setting of the user or the process
// (the cache, the temporary folder) that counts where its links lead.
struct SystemFolder {
  std::string path;
  bool resolve = false;
};

// The system's own folders, in the order a scan lists them, whether or not they exist.
//   Linux: /usr /bin /sbin /lib /lib32 /lib64 /libx32 /boot /etc, /opt /snap /var/lib,
//          /var/cache /var/log, the user's cache folder, the temporary folder, /var/tmp.
//   Windows: the known folders of the facts, then the temporary folder (in its long form).
std::vector<SystemFolder> SystemFolders(const FolderFacts& facts);

// The answers below are file-system bytes, not resolved: a link stays a link. A variable that is
// set to a relative path does not count (the desktop's base-directory rule).

// The user's cache folder: $XDG_CACHE_HOME, else ~/.cache; nullopt without either.
std::optional<std::string> UserCacheFolder(const FolderFacts& facts);
// The user's trash: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash; nullopt without either
// (and always on Windows, whose recycle folders lie under each drive's root).
std::optional<std::string> UserTrashFolder(const FolderFacts& facts);
// The trash folder a volume keeps for this user under its root: ".Trash-<uid>"; empty on
// Windows.
std::string VolumeTrashName(const FolderFacts& facts);
// The temporary folder: $TMPDIR, else "/tmp" (Windows: the process's temporary path). Kept as the variable spells it (TempPath in
// Environment.h drops trailing separators for the texts it is put into).
std::string TempFolder(const FolderFacts& facts);

}  // namespace platform
