/*
 * Turns the totals of a scan into a text table or a JSON document, and writes the category lists.
 * The formatters return strings and print nothing, so the caller decides where the report goes.
 * Both formats take their figures from the same ScanOutput calls and walk the categories by index,
 * which keeps their order equal. Lists go through a folder handle opened first; failures come back
 * as messages, not exceptions.
 */
#include "tools/quorvex-scan/Report.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "output/ListFiles.h"
#include "scan/SizeText.h"

namespace quorvex_scan {
namespace {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

}  // namespace

std::string FormatText(const output::ScanOutput& t, bool stopped) {
  std::string out;
  char line[256];
  // The name is padded to 10 columns and the count right-aligned in 10, so a count of 12 gets
  // eight spaces before it. Longer values widen the row, and snprintf cuts it at 255 characters.
  auto row = [&](const std::string& name, std::uint64_t count, std::int64_t bytes) {
    std::snprintf(line, sizeof line, "%-10s %10llu  %s\n", name.c_str(),
                  static_cast<unsigned long long>(count), Utf8(scan::SizeText(bytes)).c_str());
    out += line;
  };
  for (int i = 0; i < scan::kCategoryCount; ++i)
    row(Utf8(scan::CategoryName(i)), static_cast<std::uint64_t>(t.Count(i)), t.Bytes(i));
  row("Total", static_cast<std::uint64_t>(t.TotalCount()), t.TotalBytes());
  if (stopped) out += "The scan was stopped before its end.\n";
  return out;
}

std::string FormatNotScanned(const engine::ScanSummary& n) {
  return "Folders that could not be read: " + std::to_string(n.unreadableFolders) +
         "\nExcluded folders that were left out: " + std::to_string(n.excludedFolders) +
         "\nMounts that were left out: " + std::to_string(n.leftOutMounts) + "\n";
}

std::string FormatTopFolders(const TopFolders& top) {
  std::string out;
  char line[128];
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    // A category without folders gets no heading here, while FormatJson gives it an empty array.
    if (top[i].empty()) continue;
    out += "Folders with the most " + Utf8(scan::CategoryName(i)) + ":\n";
    for (const output::FolderFigure& f : top[i]) {
      std::snprintf(line, sizeof line, "  %10s %10llu  ", Utf8(scan::SizeText(f.bytes)).c_str(),
                    static_cast<unsigned long long>(f.count));
      // The path is appended outside the fixed buffer, so a long one is not cut; only the two
      // figures have to fit in `line`.
      out += line + f.folder + "\n";
    }
  }
  return out;
}

std::string FormatJson(const output::ScanOutput& t, bool stopped, const engine::ScanSummary& n,
                       const TopFolders* top) {
  // ordered_json keeps the keys in the order they are inserted, so moving an assignment below
  // changes the printed document.
  nlohmann::ordered_json doc;
  doc["stopped"] = stopped;
  doc["categories"] = nlohmann::ordered_json::array();
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    nlohmann::ordered_json c;
    c["name"] = Utf8(scan::CategoryName(i));
    c["count"] = t.Count(i);
    c["bytes"] = t.Bytes(i);
    c["size"] = Utf8(scan::SizeText(t.Bytes(i)));
    // Without `top` the "folders" key is absent, which tells a reader that no figures were asked
    // for, unlike an empty array.
    if (top != nullptr) {
      c["folders"] = nlohmann::ordered_json::array();
      for (const output::FolderFigure& f : (*top)[i]) {
        nlohmann::ordered_json folder;
        // The path is already a byte string and goes in unconverted; bytes that are not valid
        // UTF-8 are replaced by dump() below.
        folder["path"] = f.folder;
        folder["count"] = f.count;
        folder["bytes"] = f.bytes;
        folder["size"] = Utf8(scan::SizeText(f.bytes));
        c["folders"].push_back(std::move(folder));
      }
    }
    doc["categories"].push_back(std::move(c));
  }
  nlohmann::ordered_json total;
  total["count"] = t.TotalCount();
  total["bytes"] = t.TotalBytes();
  total["size"] = Utf8(scan::SizeText(t.TotalBytes()));
  doc["total"] = std::move(total);
  nlohmann::ordered_json notScanned;
  notScanned["unreadable_folders"] = n.unreadableFolders;
  notScanned["unreadable_paths"] = nlohmann::ordered_json::array();
  for (const std::wstring& path : n.unreadablePaths) notScanned["unreadable_paths"].push_back(Utf8(path));
  notScanned["excluded_folders"] = n.excludedFolders;
  notScanned["left_out_mounts"] = n.leftOutMounts;
  doc["not_scanned"] = std::move(notScanned);
  // A size text in a user's locale may carry a separator that is not valid UTF-8: replace it
  // rather than fail.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

platform::PrivateFolder OpenListFolder(const std::string& dir, std::string& error) {
  platform::FolderError why;
  platform::PrivateFolder folder = platform::PrivateFolder::OpenChosen(dir, why);
  // `error` is written only on failure, so callers test is_open() and not the text.
  if (!folder.is_open()) error = "cannot use the list folder " + dir + ": " + platform::DescribeFolderError(why);
  return folder;
}

std::vector<std::string> WriteLists(const output::ScanOutput& found, const platform::PrivateFolder& folder,
                                    const std::string& dir) {
  std::vector<std::string> errors;
  for (const output::ListError& e : found.WriteLists(folder, output::EmptyLists::Write)) {
    // This path is built for the message alone; the writing itself goes through `folder`.
    const std::string file =
        platform::ToFsBytes(output::ListFilePath(platform::FromFsBytes(dir), scan::CategoryName(e.category)));
    std::string message = "cannot write " + file + ": " + Utf8(platform::SystemMessage(e.error));
    // The ending is added only for a list that was cut short, and says whether an incomplete file
    // is still there.
    if (e.cutShort)
      message += e.removed ? "; the incomplete list was removed" : "; the incomplete list could not be removed";
    errors.push_back(std::move(message));
  }
  return errors;
}

std::vector<std::string> WriteLists(const output::ScanOutput& found, const std::string& dir) {
  std::string error;
  const platform::PrivateFolder folder = OpenListFolder(dir, error);
  // A folder that cannot be opened gives a single message, and no list is attempted.
  if (!folder.is_open()) return {error};
  return WriteLists(found, folder, dir);
}

}  // namespace quorvex_scan
