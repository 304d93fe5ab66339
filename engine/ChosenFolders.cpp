#include "engine/ChosenFolders.h"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <set>
#include <tuple>

#include "platform/Text.h"
#include "platform/Path.h"

namespace engine {
namespace {

// One root a scan of chosen folders may walk, as what its walk shows of its volume.
struct Candidate {
  platform::Drive drive;
  std::wstring folder;   // the chosen folder it lies below; its own root for a chosen folder
  bool chosen = false;
  std::string root;      // the walk's start, file-system bytes
  std::string volumePath;  // where that start lies inside its volume
};

// The path below `base` that `path` has below `prefix` ("/a/b" below "/a" -> base + "/b").
std::string Rebase(const std::string& path, const std::string& prefix, const std::string& base) {
  const std::string rest = prefix == "/" ? (path == "/" ? "" : path) : path.substr(prefix.size());
  if (base == "/") return rest.empty() ? "/" : rest;
  return base + rest;
}

Candidate Make(const platform::Drive& drive, const std::wstring& folder, bool chosen) {
  Candidate c;
  c.drive = drive;
  c.folder = folder;
  c.chosen = chosen;
  c.root = platform::ToFsBytes(drive.root);
  const std::string point = platform::ToFsBytes(drive.mountPoint);
  c.volumePath = platform::PathIsAtOrBelow(c.root, point) ? Rebase(c.root, point, drive.volumeRoot)
                                                          : drive.volumeRoot;
  return c;
}


// True when the walk of `outer` reaches every file of `inner`: same volume, inner's subtree
// inside outer's, and no mount point on the way from outer's root down to where inner's subtree
// shows in outer's walk (the walk stops there).
bool Reaches(const Candidate& outer, const Candidate& inner, const std::set<std::string>& points) {
  if (outer.drive.volumeId == 0 || outer.drive.volumeId != inner.drive.volumeId) return false;
  if (!platform::PathIsAtOrBelow(inner.volumePath, outer.volumePath)) return false;
  // Up from there to outer's root: a host of containers has thousands of mount points, so each
  // folder on the way is looked up rather than every mount point compared.
  std::string where = Rebase(inner.volumePath, outer.volumePath, outer.root);
  while (where.size() > outer.root.size()) {
    if (points.contains(where)) return false;
    const std::size_t slash = where.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    where.resize(slash);
  }
  return true;
}

std::wstring WhyLeftOut(const platform::Drive& mount, bool oneFileSystem) {
  const std::wstring type = platform::FromFsBytes(mount.fsType) + L", ";
  if (oneFileSystem) return type + L"another file system";
  switch (mount.type) {
    case platform::DriveType::Removable: return type + L"a removable drive";
    case platform::DriveType::Remote: return type + L"a network drive";
    case platform::DriveType::CdRom: return type + L"an optical drive";
    case platform::DriveType::RamDisk: return type + L"a RAM disk";
    default: return type + L"not a drive";
  }
}

}  // namespace

ScanRoots ChosenFolderRoots(std::vector<platform::Drive> folders) {
  for (platform::Drive& folder : folders) folder.type = platform::DriveType::Fixed;
  ScanRoots roots;
  roots.roots = std::move(folders);
  roots.kind = RootKind::ChosenFolder;
  return roots;
}

void DropNestedFolders(std::vector<platform::Drive>& folders) {
  // Survivors go to a separate list because the address comparisons below need every element of
  // `folders` in place. On one mount, /a, /a/b, /a leaves only the first /a.
  std::vector<platform::Drive> kept;
  for (const platform::Drive& d : folders) {
    bool nested = false;
    for (const platform::Drive& other : folders) {
      if (&other == &d || other.mountPoint != d.mountPoint) continue;
      const std::string inner = platform::ToFsBytes(d.root), outer = platform::ToFsBytes(other.root);
      // The same folder twice is kept once: the first one.
      if (inner == outer ? &other < &d : platform::PathIsAtOrBelow(inner, outer)) nested = true;
    }
    if (!nested) kept.push_back(d);
  }
  folders = std::move(kept);
}

FoldersAndMounts AddMountsBelow(
    std::vector<platform::Drive> folders, bool oneFileSystem,
    const std::function<std::vector<platform::Drive>(const platform::Drive&)>& below) {
  // Chosen folders first, so that of two roots showing the same files the folder the user named
  // is the one kept; then each mount below them once, in path order per folder.
  std::vector<Candidate> candidates;
  for (const platform::Drive& folder : folders) candidates.push_back(Make(folder, folder.root, true));
  std::vector<Candidate> mounts;
  std::set<std::string> points;  // every mount point below a chosen folder: where walks stop
  for (const platform::Drive& folder : folders) {
    for (const platform::Drive& mount : below(folder)) {
      Candidate c = Make(mount, folder.root, false);
      if (!points.insert(c.root).second) continue;  // below two chosen folders: listed once
      mounts.push_back(std::move(c));
    }
  }
  std::sort(mounts.begin(), mounts.end(),
            [](const Candidate& a, const Candidate& b) { return a.root < b.root; });
  std::vector<Candidate> leftOut;
  for (Candidate& m : mounts) {
    if (!oneFileSystem && m.drive.type == platform::DriveType::Fixed)
      candidates.push_back(std::move(m));
    else
      leftOut.push_back(std::move(m));
  }

  // A root can only be reached by one whose volume subtree holds its own, so the roots are
  // decided from the widest subtree down, and each only against the roots kept so far.
  std::vector<std::size_t> order(candidates.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return candidates[a].volumePath.size() < candidates[b].volumePath.size();
  });
  FoldersAndMounts out;
  std::vector<bool> kept(candidates.size(), false);
  for (std::size_t i : order) {
    const Candidate& c = candidates[i];
    const Candidate* by = nullptr;
    for (std::size_t j = 0; j < candidates.size() && !by; ++j) {
      if (j == i || !kept[j] || !Reaches(candidates[j], c, points)) continue;
      // Two roots that show the same subtree reach each other: the first one stays.
      if (candidates[j].volumePath == c.volumePath && j > i) continue;
      by = &candidates[j];
    }
    if (by)
      out.covered.push_back({c.drive.root, by->drive.root});
    else
      kept[i] = true;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!kept[i]) continue;
    (candidates[i].chosen ? out.folders : out.drives).push_back(candidates[i].drive);
  }

  for (const Candidate& m : leftOut) {
    const Candidate* by = nullptr;
    for (std::size_t j = 0; j < candidates.size() && !by; ++j)
      if (kept[j] && Reaches(candidates[j], m, points)) by = &candidates[j];
    if (by)
      out.covered.push_back({m.drive.root, by->drive.root});
    else
      out.leftOut.push_back({m.folder, m.drive, WhyLeftOut(m.drive, oneFileSystem)});
  }
  return out;
}

}  // namespace engine
