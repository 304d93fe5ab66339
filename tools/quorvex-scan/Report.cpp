#include "tools/quorvex-scan/Report.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Path.h"
#include "platform/SafeFile.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "scan/CategoryList.h"
#include "scan/SizeText.h"

namespace quorvex_scan {
namespace {

std::string Utf8(const std::wstring& text) { return platform::ToUtf8(text); }

}  // namespace

std::uint64_t Tally::TotalCount() const {
  std::uint64_t n = 0;
  for (auto c : count) n += c;
  return n;
}

std::int64_t Tally::TotalBytes() const {
  std::int64_t n = 0;
  for (auto b : bytes) n += b;
  return n;
}

std::string FormatText(const Tally& t, bool stopped) {
  std::string out;
  char line[256];
  auto row = [&](const std::string& name, std::uint64_t count, std::int64_t bytes) {
    std::snprintf(line, sizeof line, "%-10s %10llu  %s\n", name.c_str(),
                  static_cast<unsigned long long>(count), Utf8(scan::SizeText(bytes)).c_str());
    out += line;
  };
  for (int i = 0; i < scan::kCategoryCount; ++i)
    row(Utf8(scan::CategoryName(i)), t.count[i], t.bytes[i]);
  row("Total", t.TotalCount(), t.TotalBytes());
  if (stopped) out += "The scan was stopped before its end.\n";
  return out;
}

std::string FormatNotScanned(const engine::ScanSummary& n) {
  return "Folders that could not be read: " + std::to_string(n.unreadableFolders) +
         "\nExcluded folders that were left out: " + std::to_string(n.excludedFolders) +
         "\nMounts that were left out: " + std::to_string(n.leftOutMounts) + "\n";
}

std::string FormatJson(const Tally& t, bool stopped, const engine::ScanSummary& n) {
  nlohmann::ordered_json doc;
  doc["stopped"] = stopped;
  doc["categories"] = nlohmann::ordered_json::array();
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    nlohmann::ordered_json c;
    c["name"] = Utf8(scan::CategoryName(i));
    c["count"] = t.count[i];
    c["bytes"] = t.bytes[i];
    c["size"] = Utf8(scan::SizeText(t.bytes[i]));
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
  if (!folder.is_open()) error = "cannot use the list folder " + dir + ": " + platform::DescribeFolderError(why);
  return folder;
}

std::vector<std::string> WriteLists(const Tally& t, const platform::PrivateFolder& folder, const std::string& dir) {
  std::vector<std::string> errors;
  for (int i = 0; i < scan::kCategoryCount; ++i) {
    const std::string text = scan::ListText(t.paths[i]);
    const std::wstring name = scan::CategoryName(i) + L".log";
    const std::string file =
        platform::ToFsBytes(scan::ListFilePath(platform::FromFsBytes(dir), scan::CategoryName(i)));
    bool cutShort = false;
    const std::uint32_t error = scan::WriteListFile(folder, platform::ToFsBytes(name), text, &cutShort);
    if (error == 0) continue;
    std::string message = "cannot write " + file + ": " + Utf8(platform::SystemMessage(error));
    // Only a file that was ours and was emptied is removed; one refused at its opening is not.
    if (cutShort)
      message += folder.Remove(platform::ToFsBytes(name)) ? "; the incomplete list was removed"
                                                          : "; the incomplete list could not be removed";
    errors.push_back(std::move(message));
  }
  return errors;
}

std::vector<std::string> WriteLists(const Tally& t, const std::string& dir) {
  std::string error;
  const platform::PrivateFolder folder = OpenListFolder(dir, error);
  if (!folder.is_open()) return {error};
  return WriteLists(t, folder, dir);
}

}  // namespace quorvex_scan
