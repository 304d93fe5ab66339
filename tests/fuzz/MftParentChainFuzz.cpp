// Feeds the NTFS enumerator a table whose directories and files name arbitrary parents: numbers
// that are missing, 0, the root's, their own, or those of each other in loops. However the chains
// run, building a directory's path must end, and a path it accepts must start at the volume's
// root: a chain that does not reach the root's entry is refused, never turned into a path
// elsewhere (a relative path would be read from the process's current folder). And the
// enumerator finds that the table does not match the volume exactly when some gathered file's
// chain does not reach the root, as a plain model of the index (first entry wins) says.
//
// Input: records of 5 bytes: flags (bit 0: a directory), its number (2 bytes), its parent's
// number (2 bytes). Number 0 stands for 0 itself, 0xFFFF for the root's reference, anything else
// for a file record number with sequence 1. Small numbers make repeats, cycles and collisions
// likely.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fsenum/MftEnum.h"
#include "log/Log.h"
#include "platform/Text.h"
#include "platform/VolumeJournal.h"
#include "scan/Categories.h"
#include "scan/ScanEvents.h"
#include "tests/ntfs/FakeVolumeJournal.h"

namespace {

constexpr std::uint64_t kRoot = platform::MakeFileReference(5, 5);

std::uint64_t Number(std::uint16_t raw) {
  if (raw == 0) return 0;
  if (raw == 0xFFFF) return kRoot;
  return platform::MakeFileReference(raw, 1);
}

class Probe : public fsenum::CMftEnum {
 public:
  using CMftEnum::AddDirectory;
  using CMftEnum::BuildDirectoryPath;
  using CMftEnum::CMftEnum;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    qlog::LogThreshold() = qlog::kThresholdNone;  // the log is not what is being tested
    scan::ResumeEvent.Set();
    return true;
  }();
  (void)ready;
  // The root must exist for the walk to run; nothing under it is ever created.
  static const std::wstring root = std::filesystem::temp_directory_path().wstring();

  ntfs_test::BufferBuilder buffer(1);
  std::vector<std::uint64_t> directories;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> dirRecords;  // number, parent
  std::vector<std::uint64_t> fileParents;
  // Few enough records to fit one enumeration buffer: the model has no walk that ends early.
  constexpr std::size_t kMostRecords = 800;
  for (std::size_t at = 0; at + 5 <= size && at / 5 < kMostRecords; at += 5) {
    const bool directory = data[at] & 1;
    const std::uint64_t number = Number(static_cast<std::uint16_t>(data[at + 1] | data[at + 2] << 8));
    const std::uint64_t parent = Number(static_cast<std::uint16_t>(data[at + 3] | data[at + 4] << 8));
    const std::u16string name = (directory ? u"d" : u"f") + std::u16string(1, static_cast<char16_t>(u'a' + at % 26)) +
                                (directory ? u"" : u".doc");
    if (directory) {
      buffer.Dir(number, parent, name);
      directories.push_back(number);
      dirRecords.emplace_back(number, parent);
    } else {
      buffer.File(number, parent, name);
      fileParents.push_back(parent);
    }
  }

  // The model: the root's entry first, then each directory's first record.
  std::map<std::uint64_t, std::uint64_t> index{{kRoot, 0}};
  for (const auto& [number, parent] : dirRecords) index.emplace(number, parent);
  bool mismatch = false;
  for (std::uint64_t at : fileParents) {
    std::set<std::uint64_t> seen;
    while (!mismatch && at != kRoot) {
      const auto it = index.find(at);
      if (it == index.end() || !seen.insert(at).second) mismatch = true;
      else at = it->second;
    }
  }

  auto script = std::make_shared<ntfs_test::Script>();
  script->rootReference = kRoot;
  script->answers.push_back({0, buffer.bytes});
  Probe mft("fuzz", ntfs_test::FactoryFor(script));
  for (int i = 0; i < scan::kCategoryCount; ++i) mft.AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
  mft.EnumerateRoot(root);  // must end; files are gathered, checked, resolved and (missing) dropped
  if (mft.TableMismatch().empty() == mismatch) std::abort();

  // The index as the walk builds it (the enumerator gives it back on a mismatch).
  Probe built("fuzz", ntfs_test::FactoryFor(script));
  built.AddDirectory(kRoot, platform::ToFsBytes(root), 0);
  for (const auto& [number, parent] : dirRecords) built.AddDirectory(number, "d", parent);
  std::wstring path;
  directories.push_back(kRoot);
  for (std::uint64_t number : directories) {
    if (!built.BuildDirectoryPath(number, path)) continue;
    const bool inside = path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                                         path[root.size()] == L'/');
    if (!inside) std::abort();
  }
  return 0;
}
