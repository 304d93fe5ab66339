// Feeds arbitrary bytes to the parser of one file-table record, as the NTFS device reads them
// from a volume: update-sequence fixups first, then the attributes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/common/MftRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Volumes use records of 1 KiB or 4 KiB; shorter inputs are padded with zeros as the tail of a
  // record would be.
  const std::size_t recordSize = size > 1024 ? 4096 : 1024;
  std::vector<std::uint8_t> record(recordSize, 0);
  for (std::size_t i = 0; i < size && i < recordSize; ++i) record[i] = data[i];

  platform::ntfs::MftRecordInfo info;
  for (int pass = 0; pass < 2; ++pass) {
    // Pass 0 parses without fixups (a damaged record the device would refuse anyway), pass 1
    // after them, so the parser sees both what is on disk and what the fixups make of it.
    if (pass == 1 && !platform::ntfs::ApplyFixups(record.data(), record.size())) break;
    if (platform::ntfs::ParseMftRecord(record.data(), record.size(), info)) {
      for (const auto& name : info.names) {
        // Every name the parser hands out lies inside the record and is a long name.
        if (name.offset + 2 * std::size_t{name.length} > record.size()) std::abort();
        if (name.length == 0 || name.nameSpace == platform::ntfs::kNameDos) std::abort();
      }
    }
  }
  return 0;
}
