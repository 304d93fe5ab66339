#pragma once
// The parts of an NTFS volume that lead to its file table, read from raw bytes: the boot sector,
// an attribute's run list (its mapping pairs), the attribute list of a file whose attributes fill
// more than one record, and $MFT's own data runs in its first record.
//
// These bytes come from the volume, which may be damaged or made to mislead: every function reads
// only inside the buffer it is given, checks every field before it is used, and refuses (false)
// rather than guess. Nothing here knows the system the volume is read on.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/common/MftReader.h"

namespace platform::ntfs {

struct BootSector {
  std::uint32_t bytesPerSector = 0;   // 256 to 4096, a power of two
  std::uint32_t clusterSize = 0;      // bytes, a power of two from one sector to 2 MiB
  std::uint64_t totalSectors = 0;
  std::uint64_t mftCluster = 0;       // where $MFT's first record lies
  std::uint32_t recordSize = 0;       // bytes per file record: 512 to 64 KiB, a power of two
  std::uint64_t serial = 0;           // the volume's serial number, whole
  std::uint64_t VolumeBytes() const { return totalSectors * bytesPerSector; }
  std::uint64_t Clusters() const { return VolumeBytes() / clusterSize; }
};

inline constexpr std::size_t kBootSectorSize = 512;

// The first 512 bytes of the volume. False unless it is an NTFS boot sector whose geometry makes
// sense: the "NTFS    " name and the 0xAA55 mark, sizes in their ranges, $MFT inside the volume.
bool ParseBootSector(const std::uint8_t* bytes, std::size_t size, BootSector& out);

// One run of a non-resident attribute: `length` clusters from `vcn` on lie at cluster `lcn`
// (kSparse: nowhere, a hole that reads as zeroes).
struct Run {
  static constexpr std::int64_t kSparse = -1;
  std::uint64_t vcn;
  std::int64_t lcn;
  std::uint64_t length;
};

// Decodes the mapping pairs at [pairs, pairs + size), the first run starting at `firstVcn`, into
// `out` (replaced). False when a pair runs past the bytes, has an empty or oversized length or
// offset field, a run of no clusters, or a cluster number or a sum that does not fit; runs must
// also lie inside `clusters`, the volume's number of clusters.
bool DecodeRuns(const std::uint8_t* pairs, std::size_t size, std::uint64_t firstVcn,
                std::uint64_t clusters, std::vector<Run>& out);

// An attribute of a record (fixups applied), as its header says.
struct Attribute {
  std::uint32_t type = 0;
  bool resident = false;
  std::uint8_t nameLength = 0;
  std::size_t offset = 0;          // of its header in the record
  std::size_t length = 0;
  // Resident: the value.
  std::size_t valueOffset = 0;     // in the record
  std::size_t valueLength = 0;
  // Non-resident: the clusters it covers and its sizes.
  std::uint64_t lowestVcn = 0;
  std::uint64_t highestVcn = 0;
  std::size_t pairsOffset = 0;     // of the mapping pairs, in the record
  std::size_t pairsLength = 0;
  std::int64_t allocatedSize = 0;
  std::int64_t dataSize = 0;
  std::int64_t initializedSize = 0;
};

// The first unnamed attribute of `type` in the record; false when there is none or the record's
// attributes do not hold together before it.
bool FindAttribute(const std::uint8_t* record, std::size_t size, std::uint32_t type,
                   Attribute& out);

// One entry of an attribute list: the attribute of `type` (unnamed when nameLength is 0) whose
// part from `lowestVcn` on lies in the record `segment` (a file reference, sequence included).
struct ListEntry {
  std::uint32_t type;
  std::uint8_t nameLength;
  std::uint64_t lowestVcn;
  std::uint64_t segment;
};

// The entries of an attribute list's value; false when an entry does not fit or is too short.
bool ParseAttributeList(const std::uint8_t* bytes, std::size_t size, std::vector<ListEntry>& out);

// Reads record `number` of the table (fixups applied) into `out` through the extents found so
// far; false when it lies outside them or cannot be read.
using TableRecordReader = std::function<bool(std::uint64_t number,
                                             const std::vector<TableExtent>& known,
                                             std::vector<std::uint8_t>& out)>;

// Where $MFT itself lies: from its first record (read at the boot sector's cluster, fixups
// applied), its unnamed $DATA attribute's runs as extents of the table, and the number of
// records that hold data (its initialized size over the record size). A table in so many pieces
// that its runs continue in extension records (record 0 then has an attribute list naming them)
// is followed through `readRecord`, each extension read through the runs found before it. False
// when the record is not $MFT's, its data attribute is resident, has holes, or its sizes and runs
// disagree: the table cannot be found, and nothing of the volume is read through it.
bool TableExtentsOfRecordZero(const std::uint8_t* record, const BootSector& boot,
                              std::vector<TableExtent>& extents, std::uint64_t& recordCount,
                              const TableRecordReader& readRecord = {});

}  // namespace platform::ntfs
