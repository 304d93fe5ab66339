// The boot sector, and $MFT's first record read with the geometry it gives: whatever the bytes,
// the parsers read only inside them, and what they accept holds together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/common/MftRecord.h"
#include "platform/common/NtfsLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::ntfs;
  // The boot sector alone, in a buffer of exactly its size, so a read past it is caught.
  std::vector<std::uint8_t> boot(data, data + (size < kBootSectorSize ? size : kBootSectorSize));
  BootSector geometry;
  if (!ParseBootSector(boot.data(), boot.size(), geometry)) return 0;
  if (geometry.clusterSize == 0 || geometry.recordSize < 512 ||
      geometry.mftCluster >= geometry.Clusters())
    std::abort();
  // The rest, as far as it goes, is $MFT's first record.
  std::vector<std::uint8_t> record(geometry.recordSize, 0);
  for (std::size_t i = kBootSectorSize; i < size && i - kBootSectorSize < record.size(); ++i)
    record[i - kBootSectorSize] = data[i];
  ApplyFixups(record.data(), record.size());
  // $MFT's extension records, when record 0 names any, are the records that follow it.
  auto read = [&](std::uint64_t number, const std::vector<TableExtent>& known,
                  std::vector<std::uint8_t>& out) {
    if (known.empty() || number == 0 || number > 64) return false;
    const std::size_t at = kBootSectorSize + number * geometry.recordSize;
    if (at >= size || size - at < geometry.recordSize) return false;
    out.assign(data + at, data + at + geometry.recordSize);
    return ApplyFixups(out.data(), out.size());
  };
  std::vector<TableExtent> extents;
  std::uint64_t records = 0;
  if (!TableExtentsOfRecordZero(record.data(), geometry, extents, records, read)) return 0;
  std::uint64_t covered = 0;
  for (const TableExtent& e : extents) {
    if (e.tableOffset != covered || e.length == 0 ||
        e.deviceOffset + e.length > geometry.Clusters() * geometry.clusterSize)
      std::abort();
    covered += e.length;
  }
  if (records * geometry.recordSize > covered) std::abort();
  return 0;
}
