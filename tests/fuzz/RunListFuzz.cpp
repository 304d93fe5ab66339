// A run list (mapping pairs) and an attribute list from outside bytes: nothing is read past them,
// and the runs accepted lie inside the volume, one after another.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/common/NtfsLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::ntfs;
  if (size < 9) return 0;
  // The first bytes choose the volume's size and where the list starts.
  std::uint64_t clusters = 0;
  for (int i = 0; i < 4; ++i) clusters |= std::uint64_t{data[i]} << (8 * i);
  std::uint64_t firstVcn = 0;
  for (int i = 0; i < 4; ++i) firstVcn |= std::uint64_t{data[4 + i]} << (8 * i);
  if (data[8] & 1) firstVcn = ~std::uint64_t{0} - firstVcn;
  const std::vector<std::uint8_t> bytes(data + 9, data + size);
  std::vector<Run> runs;
  if (DecodeRuns(bytes.data(), bytes.size(), firstVcn, clusters, runs)) {
    std::uint64_t vcn = firstVcn;
    for (const Run& r : runs) {
      if (r.vcn != vcn || r.length == 0 || r.length > clusters) std::abort();
      if (r.lcn != Run::kSparse &&
          (r.lcn < 0 || static_cast<std::uint64_t>(r.lcn) + r.length > clusters))
        std::abort();
      vcn += r.length;
    }
  }
  std::vector<ListEntry> entries;
  ParseAttributeList(bytes.data(), bytes.size(), entries);
  return 0;
}
