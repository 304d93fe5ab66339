#pragma once
// The folders a scan leaves out of a drive: the scanner's rule, built on what the platform tells
// about the system (platform/KnownFolders.h).
//
// ExclusionFolders lists, for one drive and in this order, the folders whose subtrees are not
// scanned:
//   1-4. the system's own folders (platform::SystemFolders), on Linux:
//      system folders: /usr /bin /sbin /lib /lib32 /lib64 /libx32 /boot /etc
//      programs: /opt /snap /var/lib
//      caches and logs: /var/cache /var/log, the user's cache folder
//      temporary folders: the temp folder (resolved), /var/tmp
//      and on Windows: the Windows folder, both program files folders, the browser cache, the
//      temporary folder
//   5. a Windows installation (when <root>/Windows/System32 exists): <root>/Windows,
//      <root>/Program Files, <root>/Program Files (x86), each unless already listed
//   6. trash: <root>/.Trash-<uid>, <root>/.Trash, the user's trash, <root>/Recycler,
//      <root>/RECYCLED, <root>/$Recycle.bin
// A folder is listed only when it exists and lies on the drive: at or below the drive's root,
// on the same mount as the root. The user's folders are resolved first, so that a link into
// another drive is excluded where its files are. Folders directly under the root are looked up
// without regard to case, as the exclusion test itself ignores case (a volume written by Windows
// has "$RECYCLE.BIN"). For a folder the user chose to scan (RootKind::ChosenFolder) a folder that
// contains the root itself is left out: it would hide everything asked for.
#include <string>
#include <vector>

#include "platform/Drives.h"
#include "platform/KnownFolders.h"

namespace engine {

// How a root came to be scanned: as one of the system's drives, or as a folder the user chose
// to scan as if it were a drive's root (engine/ChosenFolders.h).
enum class RootKind { Drive, ChosenFolder };

std::vector<std::wstring> ExclusionFolders(const platform::Drive& drive, RootKind kind,
                                           const platform::FolderFacts& facts);

}  // namespace engine
