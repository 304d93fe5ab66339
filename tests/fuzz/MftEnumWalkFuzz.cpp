// Feeds arbitrary enumeration answers to the NTFS enumerator through the test device: the walk
// over the returned buffers and the path resolution that follows must never read outside what a
// buffer holds, loop forever, or crash, whatever the device hands back.
//
// Input: the first byte picks the journal query's answers; then answers, each a 4-byte header
// (buffer length, 2 bytes; flags, 1 byte: bit 0 the request fails, bit 1 the device claims 64
// bytes more than it wrote; 1 byte unused) followed by that many buffer bytes.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fsenum/MftEnum.h"
#include "log/Log.h"
#include "scan/Categories.h"
#include "scan/ScanEvents.h"
#include "tests/ntfs/FakeVolumeJournal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    qlog::LogThreshold() = qlog::kThresholdNone;  // the log is not what is being tested
    scan::ResumeEvent.Set();
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;

  auto script = std::make_shared<ntfs_test::Script>();
  switch (data[0] % 4) {
    case 0: script->queryAnswers = {0}; break;
    case 1: script->queryAnswers = {platform::kErrorJournalNotActive, 0}; break;
    case 2: script->queryAnswers = {platform::kErrorJournalDeleteInProgress}; break;
    default: script->queryAnswers = {EIO}; break;
  }
  std::size_t at = 1;
  while (at + 4 <= size) {
    std::size_t length = data[at] | (std::size_t{data[at + 1]} << 8);
    const std::uint8_t flags = data[at + 2];
    at += 4;
    if (length > size - at) length = size - at;
    ntfs_test::EnumAnswer answer;
    if (flags & 1) {
      answer.error = EIO;
    } else {
      answer.bytes.assign(data + at, data + at + length);
      answer.returned = length + ((flags & 2) ? 64 : 0);
    }
    script->answers.push_back(std::move(answer));
    at += length;
  }

  // The root must exist for the walk to run; nothing under it is ever created.
  static const std::wstring root = std::filesystem::temp_directory_path().wstring();
  fsenum::CMftEnum mft("fuzz", ntfs_test::FactoryFor(script));
  for (int i = 0; i < scan::kCategoryCount; ++i)
    mft.AddCategory(scan::CategoryName(i), scan::CategoryPatterns(i));
  mft.EnumerateRoot(root);
  return 0;
}
