#include "output/ScanOutput.h"

#include <algorithm>

#include "platform/Environment.h"
#include "platform/Path.h"
#include "platform/SafeFile.h"

namespace output {

std::wstring ProgramFolder(bool trailing) {
  // In the system's separators: Windows takes the long form of a path as it stands, "/" and all.
  std::wstring folder = std::wstring(L"%TEMP%") + platform::kPathSeparator + L"Quorvex";
  if (trailing) folder += platform::kPathSeparator;
  return folder;
}

std::array<std::vector<FolderFigure>, scan::kCategoryCount> ScanOutput::TopFolders(
    std::size_t n, const std::vector<std::string>& within) const {
  std::array<std::vector<FolderFigure>, scan::kCategoryCount> top;
  const std::size_t folders = m_results.FolderCount();
  // A parent's id is below its children's: adding each folder to its parent, last id first,
  // gives every folder the figures of all below it.
  std::vector<FolderFigures> total(folders);
  for (std::size_t f = 0; f < folders; ++f) total[f] = m_results.FiguresOf(static_cast<std::uint32_t>(f));
  for (std::size_t f = folders; f-- > 0;) {
    const std::uint32_t parent = m_results.ParentOf(static_cast<std::uint32_t>(f));
    if (parent == kNoFolder) continue;
    for (int c = 0; c < scan::kCategoryCount; ++c) {
      total[parent][c].count += total[f][c].count;
      total[parent][c].bytes = static_cast<std::int64_t>(static_cast<std::uint64_t>(total[parent][c].bytes) +
                                                         static_cast<std::uint64_t>(total[f][c].bytes));
    }
  }
  // Which folders may be listed: a child of a listed folder is one too, so the test by text is
  // made only where the parent is not (ids grow from parent to child).
  std::vector<char> listed(folders, within.empty() ? 1 : 0);
  if (!within.empty()) {
    for (std::size_t f = 0; f < folders; ++f) {
      const std::uint32_t parent = m_results.ParentOf(static_cast<std::uint32_t>(f));
      if (parent != kNoFolder && listed[parent]) {
        listed[f] = 1;
        continue;
      }
      const std::string text = m_results.FolderText(static_cast<std::uint32_t>(f));
      for (const std::string& root : within) listed[f] = listed[f] || platform::PathIsAtOrBelow(text, root);
    }
  }
  for (int c = 0; c < scan::kCategoryCount; ++c) {
    std::vector<std::uint32_t> ids;
    for (std::size_t f = 0; f < folders; ++f)
      if (listed[f] && total[f][c].count > 0) ids.push_back(static_cast<std::uint32_t>(f));
    std::vector<FolderFigure> figures;
    figures.reserve(ids.size());
    // The texts are made for the candidates only, by bytes and count first.
    auto byFigures = [&](std::uint32_t a, std::uint32_t b) {
      const Figure &x = total[a][c], &y = total[b][c];
      if (x.bytes != y.bytes) return x.bytes > y.bytes;
      return x.count > y.count;
    };
    std::sort(ids.begin(), ids.end(), byFigures);
    // Ties at the cut are decided by the text: keep every folder that equals the n-th.
    std::size_t keep = std::min(n, ids.size());
    while (keep > 0 && keep < ids.size() && !byFigures(ids[keep - 1], ids[keep])) ++keep;
    for (std::size_t i = 0; i < keep; ++i)
      figures.push_back({m_results.FolderText(ids[i]), total[ids[i]][c].count, total[ids[i]][c].bytes});
    std::stable_sort(figures.begin(), figures.end(), [](const FolderFigure& a, const FolderFigure& b) {
      if (a.bytes != b.bytes) return a.bytes > b.bytes;
      if (a.count != b.count) return a.count > b.count;
      return a.folder < b.folder;
    });
    if (figures.size() > n) figures.resize(n);
    top[c] = std::move(figures);
  }
  return top;
}

void ScanOutput::WriteProgramFolderLists(std::array<bool, scan::kCategoryCount> skip) const {
  const auto folder = platform::ExpandEnvironmentStrings(ProgramFolder());
  if (!folder) return;
  // The files are opened in the very folder that was checked, whatever is renamed in between.
  const platform::PrivateFolder held = platform::PrivateFolder::OpenIfPrivate(*folder);
  if (!held.is_open()) return;
  // A list whose path would not fit the system's longest path is not written.
  for (int i = 0; i < scan::kCategoryCount; ++i)
    if (!platform::ExpandEnvironmentStrings(ListFilePath(ProgramFolder(), scan::CategoryName(i))))
      skip[static_cast<std::size_t>(i)] = true;
  WriteLists(held, EmptyLists::Skip, skip);
}

}  // namespace output
