#pragma once
// How quorvex-scan shows what it found (output::ScanOutput): the text table, the JSON document
// and the category list files.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ScanStatistics.h"
#include "output/ScanOutput.h"
#include "platform/SafeFile.h"
#include "scan/Categories.h"

namespace quorvex_scan {

// For each category, the folders holding most of its bytes (output::ScanOutput::TopFolders).
using TopFolders = std::array<std::vector<output::FolderFigure>, scan::kCategoryCount>;

// One line per category ("Documents          12  1.50 KB"), then "Total", then a line saying
// the scan was stopped when it was.
std::string FormatText(const output::ScanOutput& found, bool stopped);

// The summary's last three lines, what was not scanned: "Folders that could not be read: N",
// "Excluded folders that were left out: M" (present on the drives scanned) and "Mounts that were
// left out: K" (drives that are not fixed, mounts below a folder that are none, or every mount
// below one with --one-file-system).
std::string FormatNotScanned(const engine::ScanSummary& notScanned);

// For each category with files, "Folders with the most Documents:" and one line per folder of
// `top`, most bytes first: its size text, its files, its path ("  4.66 GB        12  /data/v/").
std::string FormatTopFolders(const TopFolders& top);

// {"stopped": bool, "categories": [{"name", "count", "bytes", "size"} x 4 in fixed order],
//  "total": {"count", "bytes", "size"},
//  "not_scanned": {"unreadable_folders", "unreadable_paths": [the first few], "excluded_folders",
//                  "left_out_mounts"}},
// indented, ending in a newline. With `top`, each category also has "folders": [{"path",
// "count", "bytes", "size"}...] in the order of FormatTopFolders.
std::string FormatJson(const output::ScanOutput& found, bool stopped, const engine::ScanSummary& notScanned = {},
                       const TopFolders* top = nullptr);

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
std::vector<std::string> WriteLists(const output::ScanOutput& found, const platform::PrivateFolder& folder,
                                    const std::string& dir);
// OpenListFolder, then the above.
std::vector<std::string> WriteLists(const output::ScanOutput& found, const std::string& dir);

}  // namespace quorvex_scan
