#pragma once
// What quorvex-scan found, and its three outputs: the text table, the JSON document and the
// category list files.
#include <cstdint>
#include <string>
#include <vector>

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

// {"stopped": bool, "categories": [{"name", "count", "bytes", "size"} x 4 in fixed order],
//  "total": {"count", "bytes", "size"}}, indented, ending in a newline.
std::string FormatJson(const Tally& tally, bool stopped);

// Writes <dir>/<Category>.log for every category with files (a missing folder is made private
// to the user; files are opened without following links and truncated). Others are left as
// they are. Returns the error messages, one per file that could not be written.
std::vector<std::string> WriteLists(const Tally& tally, const std::string& dir);

}  // namespace quorvex_scan
