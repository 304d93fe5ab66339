#pragma once
// ScanOutput: where both front ends, the window and quorvex-scan, take what a scan finds. Behind
// it lie the memory store (output/ScanResults.h) and the list exporter (output/ListFiles.h); the
// front ends keep only what they show.
//
// Contract
//   - Receive(batch) takes the body of one WM_ENUM_FILE_FOUND: its files are counted (64-bit
//     counts and sizes per category), kept as records when the options ask for records, and added
//     to their folders' figures when they ask for those. The caller serialises Receive with every
//     reader (the window: its thread; quorvex-scan: its target's lock).
//   - Tallies: Count, Bytes, TotalCount, TotalBytes; a name that is not one of the four categories
//     counts in none.
//   - TopFolders(n, within): for each category, the n folders holding the most of its bytes, a
//     folder's figure including every folder below it; most bytes first, then most files, then
//     the folder's text (bytes). Folders without a file of the category are not listed, nor, when
//     `within` names folders (the file system's bytes), those that lie at or below none of them:
//     a folder above a chosen root holds only what was scanned of it. Needs folderFigures.
//   - WriteLists writes the four list files from the records (output/ListFiles.h).
//   - Reset empties everything for the next scan; records and folders read before are gone.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "output/ListFiles.h"
#include "output/ScanResults.h"
#include "scan/Categories.h"
#include "scan/FoundBatch.h"

namespace platform {
class PrivateFolder;
}

namespace output {

// The program's folder, "%TEMP%" and "Quorvex" joined by the system's separator, environment
// variables not expanded: the log and the window's list files live there. With `trailing` it
// ends in the separator, as the log's set-up takes a folder.
std::wstring ProgramFolder(bool trailing = false);

// One folder of TopFolders: its text (the file system's bytes), its files and bytes of the
// category, those below it included.
struct FolderFigure {
  std::string folder;
  std::uint64_t count = 0;
  std::int64_t bytes = 0;
};

class ScanOutput {
 public:
  explicit ScanOutput(ScanResults::Options options = {}) : m_results(options) {}

  void Receive(const scan::FoundBatch& batch) { m_results.Add(batch); }

  ScanResults& Results() { return m_results; }
  const ScanResults& Results() const { return m_results; }

  std::int64_t Count(int category) const { return m_results.CategoryCount(category); }
  std::int64_t Bytes(int category) const { return m_results.CategorySize(category); }
  std::int64_t TotalCount() const { return m_results.TotalCount(); }
  std::int64_t TotalBytes() const { return m_results.TotalSize(); }

  std::array<std::vector<FolderFigure>, scan::kCategoryCount> TopFolders(
      std::size_t n, const std::vector<std::string>& within = {}) const;

  std::vector<ListError> WriteLists(const platform::PrivateFolder& folder, EmptyLists empty,
                                    const std::array<bool, scan::kCategoryCount>& skip = {}) const {
    return output::WriteLists(m_results, folder, empty, skip);
  }
  // The window's lists: into the program's folder, only while it is this user's own real folder
  // (it lies in a shared temporary folder; the log's set-up makes it, this never does), the
  // categories without files (and those whose `skip` entry is set) left as they are. Nothing is
  // reported.
  void WriteProgramFolderLists(std::array<bool, scan::kCategoryCount> skip = {}) const;

  void Reset() { m_results.Reset(); }

 private:
  ScanResults m_results;
};

}  // namespace output
