#pragma once
// What quorvex-scan found, and its three outputs: the text table, the JSON document and the
// category list files.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ScanStatistics.h"
#include "platform/SafeFile.h"
#include "scan/Categories.h"

namespace quorvex_scan {

struct Tally {
  std::uint64_t count[scan::kCategoryCount] = {};
  std::int64_t bytes[scan::kCategoryCount] = {};
  // The reported paths per category in reporting order; kept only when lists are wanted.
  std::vector<std::wstring> paths[scan::kCategoryCount];

  std::uint64_t TotalCount() const;
  std::int64_t TotalBytes() const;
};

// One line per category ("Documents          12  1.50 KB"), then "Total", then a line saying
// the scan was stopped when it was.
std::string FormatText(const Tally& tally, bool stopped);

// The summary's last three lines, what was not scanned: "Folders that could not be read: N",
// "Excluded folders that were left out: M" (present on the drives scanned) and "Mounts that were
// left out: K" (drives that are not fixed, mounts below a folder that are none, or every mount
// below one with --one-file-system).
std::string FormatNotScanned(const engine::ScanSummary& notScanned);

// {"stopped": bool, "categories": [{"name", "count", "bytes", "size"} x 4 in fixed order],
//  "total": {"count", "bytes", "size"},
//  "not_scanned": {"unreadable_folders", "unreadable_paths": [the first few], "excluded_folders",
//                  "left_out_mounts"}},
// indented, ending in a newline.
std::string FormatJson(const Tally& tally, bool stopped, const engine::ScanSummary& notScanned = {});

// The list folder `dir` (the file system's bytes), made with mode 0700 where missing and held
// open, so that every list is written into the folder that was checked. A link on its path is
// followed only when it belongs to this user or to root (platform::PrivateFolder::OpenChosen).
// Not open on failure, with the message in `error` ("cannot use the list folder DIR: why").
platform::PrivateFolder OpenListFolder(const std::string& dir, std::string& error);

// Writes <dir>/<Category>.log for all four categories into the held folder `folder`, which is
// `dir`: a category without files gets an empty list, so that the folder always describes one
// scan. Files are opened relative to the folder without following links, and truncated. A list
// that could not be written whole is removed, so that no list is taken for whole that is not.
// Returns the error messages, one per file that could not be written.
std::vector<std::string> WriteLists(const Tally& tally, const platform::PrivateFolder& folder, const std::string& dir);
// OpenListFolder, then the above.
std::vector<std::string> WriteLists(const Tally& tally, const std::string& dir);

}  // namespace quorvex_scan
