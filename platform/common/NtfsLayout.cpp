#include "platform/common/NtfsLayout.h"

#include <cstring>

#include "platform/common/NtfsFields.h"

namespace platform::ntfs {

namespace {

using namespace fields;

bool PowerOfTwo(std::uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Boot sector fields.
constexpr std::size_t kOemName = 3;
constexpr std::size_t kBytesPerSector = 11;
constexpr std::size_t kSectorsPerCluster = 13;
constexpr std::size_t kTotalSectors = 40;
constexpr std::size_t kMftCluster = 48;
constexpr std::size_t kClustersPerRecord = 64;
constexpr std::size_t kSerial = 72;
constexpr std::size_t kEndMark = 510;

constexpr std::uint32_t kLargestCluster = 2u << 20;  // 2 MiB, the most NTFS formats
constexpr std::uint32_t kSmallestRecord = 512;       // one update-sequence stride
constexpr std::uint32_t kLargestRecord = 64u << 10;

// The attribute flags that make its data unreadable as it lies on the volume.
constexpr std::uint16_t kAttrCompressedOrEncrypted = 0x00FF | 0x4000;

// Attribute list entry fields.
constexpr std::size_t kEntryLength = 4;
constexpr std::size_t kEntryNameLength = 6;
constexpr std::size_t kEntryLowestVcn = 8;
constexpr std::size_t kEntrySegment = 16;
constexpr std::size_t kEntryFixedSize = 26;

}  // namespace

bool ParseBootSector(const std::uint8_t* bytes, std::size_t size, BootSector& out) {
  out = BootSector{};
  if (size < kBootSectorSize) return false;
  if (std::memcmp(bytes + kOemName, "NTFS    ", 8) != 0) return false;
  if (bytes[kEndMark] != 0x55 || bytes[kEndMark + 1] != 0xAA) return false;
  const std::uint32_t sector = Load<std::uint16_t>(bytes + kBytesPerSector);
  if (sector < 256 || sector > 4096 || !PowerOfTwo(sector)) return false;
  // Up to 128 sectors per cluster as a count; larger clusters as a negative power of two.
  const std::uint8_t perCluster = bytes[kSectorsPerCluster];
  std::uint64_t cluster = 0;
  if (perCluster == 0) return false;
  if (perCluster <= 0x80) {
    if (!PowerOfTwo(perCluster)) return false;
    cluster = std::uint64_t{sector} * perCluster;
  } else {
    const unsigned shift = 256u - perCluster;
    if (shift > 12) return false;
    cluster = std::uint64_t{sector} << shift;
  }
  if (cluster > kLargestCluster) return false;
  const std::uint64_t sectors = Load<std::uint64_t>(bytes + kTotalSectors);
  // A volume of at least a few clusters, and one whose size in bytes fits the numbers.
  if (sectors == 0 || sectors > (~std::uint64_t{0} >> 13) / sector) return false;
  const std::uint64_t clusters = sectors * sector / cluster;
  const std::int8_t perRecord = static_cast<std::int8_t>(bytes[kClustersPerRecord]);
  std::uint64_t record = 0;
  if (perRecord > 0) {
    record = cluster * static_cast<std::uint64_t>(perRecord);
  } else {
    const int shift = -static_cast<int>(perRecord);
    if (shift < 9 || shift > 16) return false;
    record = std::uint64_t{1} << shift;
  }
  if (record < kSmallestRecord || record > kLargestRecord || !PowerOfTwo(record)) return false;
  const std::uint64_t mft = Load<std::uint64_t>(bytes + kMftCluster);
  if (mft == 0 || mft >= clusters || (clusters - mft) * cluster < record) return false;
  out.bytesPerSector = sector;
  out.clusterSize = static_cast<std::uint32_t>(cluster);
  out.totalSectors = sectors;
  out.mftCluster = mft;
  out.recordSize = static_cast<std::uint32_t>(record);
  out.serial = Load<std::uint64_t>(bytes + kSerial);
  return true;
}

bool DecodeRuns(const std::uint8_t* pairs, std::size_t size, std::uint64_t firstVcn,
                std::uint64_t clusters, std::vector<Run>& out) {
  out.clear();
  std::uint64_t vcn = firstVcn;
  std::int64_t lcn = 0;
  std::size_t at = 0;
  while (true) {
    if (at >= size) return false;  // no end mark inside the attribute
    const std::uint8_t header = pairs[at++];
    if (header == 0) return true;
    const unsigned lengthBytes = header & 0x0F;
    const unsigned offsetBytes = header >> 4;
    if (lengthBytes == 0 || lengthBytes > 8 || offsetBytes > 8) return false;
    if (size - at < lengthBytes + offsetBytes) return false;
    // Both fields are little-endian and signed; a length must come out positive.
    std::uint64_t raw = 0;
    for (unsigned i = 0; i < lengthBytes; ++i) raw |= std::uint64_t{pairs[at + i]} << (8 * i);
    if (lengthBytes < 8 && (pairs[at + lengthBytes - 1] & 0x80)) return false;
    if (raw == 0 || raw > clusters || static_cast<std::int64_t>(raw) < 0) return false;
    at += lengthBytes;
    const std::uint64_t length = raw;
    if (vcn > ~std::uint64_t{0} - length) return false;
    if (offsetBytes == 0) {
      out.push_back({vcn, Run::kSparse, length});
    } else {
      std::uint64_t delta = 0;
      for (unsigned i = 0; i < offsetBytes; ++i) delta |= std::uint64_t{pairs[at + i]} << (8 * i);
      if (offsetBytes < 8 && (pairs[at + offsetBytes - 1] & 0x80))
        delta |= ~std::uint64_t{0} << (8 * offsetBytes);  // sign extension
      at += offsetBytes;
      const std::int64_t step = static_cast<std::int64_t>(delta);
      // Every cluster number stays inside the volume, so no sum below can overflow.
      if ((step > 0 && lcn > static_cast<std::int64_t>(clusters) - step) ||
          (step < 0 && lcn < -step))
        return false;
      lcn += step;
      if (static_cast<std::uint64_t>(lcn) > clusters - length) return false;
      out.push_back({vcn, lcn, length});
    }
    vcn += length;
  }
}

bool FindAttribute(const std::uint8_t* record, std::size_t size, std::uint32_t type,
                   Attribute& out) {
  out = Attribute{};
  if (size < kHeaderSize || std::memcmp(record, "FILE", 4) != 0) return false;
  const std::size_t inUse = Load<std::uint32_t>(record + kBytesInUse);
  const std::size_t end = inUse < size ? inUse : size;
  std::size_t at = Load<std::uint16_t>(record + kAttrsOffset);
  if (at < kHeaderSize) return false;
  while (true) {
    if (at + 4 > end) return false;
    const std::uint32_t t = Load<std::uint32_t>(record + at);
    if (t == kTypeEnd) return false;
    if (at + 16 > end) return false;
    const std::size_t length = Load<std::uint32_t>(record + at + kAttrLength);
    if (length < 16 || length > end - at) return false;
    const std::uint8_t* attr = record + at;
    if (t == type && attr[kAttrNameLength] == 0) {
      out.type = t;
      out.resident = attr[kAttrNonResident] == 0;
      out.offset = at;
      out.length = length;
      if (out.resident) {
        if (length < kResidentHeaderSize) return false;
        const std::size_t valueLength = Load<std::uint32_t>(attr + kAttrValueLength);
        const std::size_t valueOffset = Load<std::uint16_t>(attr + kAttrValueOffset);
        if (valueOffset > length || valueLength > length - valueOffset) return false;
        out.valueOffset = at + valueOffset;
        out.valueLength = valueLength;
        return true;
      }
      if (length < kNonResidentHeaderSize) return false;
      if (Load<std::uint16_t>(attr + kAttrFlags) & kAttrCompressedOrEncrypted) return false;
      const std::size_t pairs = Load<std::uint16_t>(attr + kAttrPairsOffset);
      if (pairs < kNonResidentHeaderSize || pairs >= length) return false;
      out.lowestVcn = Load<std::uint64_t>(attr + kAttrLowestVcn);
      out.highestVcn = Load<std::uint64_t>(attr + kAttrHighestVcn);
      out.pairsOffset = at + pairs;
      out.pairsLength = length - pairs;
      out.allocatedSize = Load<std::int64_t>(attr + kAttrAllocatedSize);
      out.dataSize = Load<std::int64_t>(attr + kAttrDataSize);
      out.initializedSize = Load<std::int64_t>(attr + kAttrInitializedSize);
      // An empty stream has no clusters: its highest VCN is -1, below the lowest.
      if (out.highestVcn < out.lowestVcn && out.highestVcn != ~std::uint64_t{0}) return false;
      return true;
    }
    at += length;
  }
}

bool ParseAttributeList(const std::uint8_t* bytes, std::size_t size, std::vector<ListEntry>& out) {
  out.clear();
  std::size_t at = 0;
  while (at < size) {
    if (size - at < kEntryFixedSize) return false;
    const std::uint8_t* e = bytes + at;
    const std::size_t length = Load<std::uint16_t>(e + kEntryLength);
    const std::uint8_t nameLength = e[kEntryNameLength];
    if (length < kEntryFixedSize + 2 * std::size_t{nameLength} || length > size - at) return false;
    out.push_back({Load<std::uint32_t>(e), nameLength, Load<std::uint64_t>(e + kEntryLowestVcn),
                   Load<std::uint64_t>(e + kEntrySegment)});
    at += length;
  }
  return true;
}

bool TableExtentsOfRecordZero(const std::uint8_t* record, const BootSector& boot,
                              std::vector<TableExtent>& extents, std::uint64_t& recordCount,
                              const TableRecordReader& readRecord) {
  extents.clear();
  recordCount = 0;
  const std::size_t size = boot.recordSize;
  if (size < kHeaderSize || std::memcmp(record, "FILE", 4) != 0) return false;
  if (!(Load<std::uint16_t>(record + kFlags) & kFlagInUse) ||
      Load<std::uint64_t>(record + kBaseRecord) != 0)
    return false;
  Attribute data;
  if (!FindAttribute(record, size, kTypeData, data) || data.resident || data.lowestVcn != 0)
    return false;
  const std::uint64_t cluster = boot.clusterSize;
  std::vector<Run> runs;
  std::uint64_t covered = 0;  // clusters of the table mapped so far
  // Appends the runs of one piece of the attribute, which must start where the last one ended.
  auto append = [&](const std::uint8_t* rec, const Attribute& piece) {
    if (piece.resident || piece.lowestVcn != covered ||
        !DecodeRuns(rec + piece.pairsOffset, piece.pairsLength, piece.lowestVcn, boot.Clusters(),
                    runs) ||
        runs.empty())
      return false;
    for (const Run& r : runs) {
      if (r.lcn == Run::kSparse) return false;  // a table with a hole in it is damage
      extents.push_back({r.vcn * cluster, static_cast<std::uint64_t>(r.lcn) * cluster,
                         r.length * cluster});
      covered = r.vcn + r.length;
    }
    return covered == piece.highestVcn + 1;
  };
  if (!append(record, data) || extents.front().deviceOffset != boot.mftCluster * cluster) {
    extents.clear();
    return false;
  }
  if (data.allocatedSize < 0 || covered > static_cast<std::uint64_t>(data.allocatedSize) / cluster) {
    extents.clear();
    return false;
  }
  const std::uint64_t allClusters = static_cast<std::uint64_t>(data.allocatedSize) / cluster;
  if (covered < allClusters) {
    // The rest of the runs lie in extension records, as record 0's attribute list names them, in
    // the order of their first cluster.
    Attribute list;
    std::vector<ListEntry> entries;
    if (!readRecord || !FindAttribute(record, size, 0x20, list) || !list.resident ||
        !ParseAttributeList(record + list.valueOffset, list.valueLength, entries)) {
      extents.clear();
      return false;
    }
    const std::uint16_t sequence = Load<std::uint16_t>(record + 16);
    std::vector<std::uint8_t> extension;
    for (const ListEntry& e : entries) {
      if (e.type != kTypeData || e.nameLength != 0 || e.lowestVcn == 0) continue;
      Attribute piece;
      if (e.lowestVcn != covered || !readRecord(e.segment & 0xFFFFFFFFFFFFull, extents, extension) ||
          extension.size() != size || std::memcmp(extension.data(), "FILE", 4) != 0 ||
          !(Load<std::uint16_t>(extension.data() + kFlags) & kFlagInUse) ||
          Load<std::uint16_t>(extension.data() + 16) != static_cast<std::uint16_t>(e.segment >> 48) ||
          Load<std::uint64_t>(extension.data() + kBaseRecord) !=
              (std::uint64_t{sequence} << 48) ||
          !FindAttribute(extension.data(), size, kTypeData, piece) || !append(extension.data(), piece)) {
        extents.clear();
        return false;
      }
      if (covered >= allClusters) break;
    }
  }
  // The runs are the whole attribute, its sizes agree with them, and its first record is the one
  // the boot sector pointed at.
  if (covered != allClusters || data.initializedSize < 0 || data.dataSize < data.initializedSize ||
      data.allocatedSize < data.dataSize ||
      static_cast<std::uint64_t>(data.allocatedSize) != covered * cluster) {
    extents.clear();
    return false;
  }
  recordCount = static_cast<std::uint64_t>(data.initializedSize) / size;
  // At least the file system's own files are there.
  if (recordCount < 16) {
    extents.clear();
    recordCount = 0;
    return false;
  }
  return true;
}

}  // namespace platform::ntfs
