#pragma once
// Reads the records of an NTFS file table straight from the volume's device, a chunk at a time,
// through the table's runs: no call into a file-system library is made, so two volumes read their
// tables at the same time without any lock, and the same reader serves every system.
//
// Contract
//   - The table is read through the extents given (the table's data runs, in order, together
//     covering records 0 to `recordCount`), from the device, which the reader owns.
//   - FixedRecord(r) gives record r with its update-sequence fixups applied (in place, once),
//     null for a record whose fixups do not check out (torn or damaged), and null with
//     `readFailed` set when the device could not be read or r lies past the table. The bytes
//     stay valid until a call for a record outside the current chunk.
//   - A record outside the current chunk costs one read of the chunk that starts with it, so
//     records asked for in rising order are read in chunks, once. The chunk's size is the
//     reader's own unless the caller names one.
//   - Prefetch(records, n) reads the given records (in rising order) ahead, together: one system
//     call for the lot where the system allows it, records close together in one
//     piece. Until the next Prefetch, FixedRecord gives a record read ahead from those bytes and
//     any other as before. Where the device has no such way (NtfsDevice::ReadPieces), Prefetch
//     reads nothing.
//   - One thread at a time. Twin() gives another reader of the same table on a device handle of
//     its own (null when none can be had), for another thread.
//   - ReadDevice reads other bytes of the same volume (an attribute list outside the table).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/common/NtfsDevice.h"

namespace platform::ntfs {

struct TableExtent {
  std::uint64_t tableOffset;   // where the run starts in the table, in bytes
  std::uint64_t deviceOffset;  // where it lies on the device, in bytes
  std::uint64_t length;        // bytes
};

class MftReader {
 public:
  // Records this close together are read as one piece, of at most kPieceRecords: copying a few
  // records more costs less than a read of its own.
  static constexpr std::uint64_t kJoinGap = 4;
  static constexpr std::size_t kPieceRecords = 64;

  MftReader(std::unique_ptr<NtfsDevice> device, std::vector<TableExtent> extents,
            std::size_t recordSize, std::uint64_t recordCount, std::size_t chunkRecords);
  ~MftReader();
  MftReader(const MftReader&) = delete;
  MftReader& operator=(const MftReader&) = delete;

  std::uint8_t* FixedRecord(std::uint64_t record, bool& readFailed) {
    return FixedRecord(record, readFailed, m_chunkRecords);
  }
  // The same, reading `chunkRecords` records from `record` on when it is not in the current
  // chunk (one, for a record asked for alone).
  std::uint8_t* FixedRecord(std::uint64_t record, bool& readFailed, std::size_t chunkRecords);
  void Prefetch(const std::uint64_t* records, std::size_t count);
  std::unique_ptr<MftReader> Twin() const;
  // The system's code of the last failed read (kErrorReadFault when the device gave less than
  // asked).
  std::uint32_t ReadError() const { return m_readError; }
  std::uint32_t ReadDevice(void* out, std::size_t length, std::uint64_t offset) {
    return m_device->Read(out, length, offset);
  }
  // False once the device has said it cannot read pieces together: Prefetch then reads nothing.
  bool ReadsAhead() const { return !m_noPieces; }
  std::size_t RecordSize() const { return m_recordSize; }
  std::uint64_t RecordCount() const { return m_recordCount; }

 private:
  enum : std::uint8_t { kRaw, kFixed, kDamaged };
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> fixed;  // per record: kRaw, kFixed or kDamaged
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint32_t error = 0;
    bool Holds(std::uint64_t record) const {
      return error == 0 && record >= first && record < first + count;
    }
  };

  // Reads the chunk of up to `records` records that starts at `first`; sets its error.
  void Fill(std::uint64_t first, std::size_t records);
  // Applies the fixups of `record`, which `chunk` holds, once.
  std::uint8_t* Fixed(Chunk& chunk, std::uint64_t record);
  // How many records from `record` on lie in one run of the table (at most `wanted`), and where
  // the first of them lies on the device.
  std::uint64_t Contiguous(std::uint64_t record, std::uint64_t wanted, std::uint64_t& at) const;

  const std::unique_ptr<NtfsDevice> m_device;
  const std::vector<TableExtent> m_extents;
  const std::size_t m_recordSize;
  const std::uint64_t m_recordCount;
  const std::size_t m_chunkRecords;
  std::uint32_t m_readError = 0;
  bool m_noPieces = false;

  Chunk m_chunk;
  // Records read ahead: m_aheadCount pieces in rising order; lookups go on from m_aheadCursor.
  std::vector<Chunk> m_ahead;
  std::size_t m_aheadCount = 0;
  std::size_t m_aheadCursor = 0;
};

}  // namespace platform::ntfs
