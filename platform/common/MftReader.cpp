/*
 * Hands out table records read from the device, with their fixups applied. FixedRecord looks first
 * among the pieces Prefetch read ahead, then in the current chunk, and has Fill replace that chunk
 * when neither holds the record. Both paths end in Fixed, which repairs a record at its first use.
 * The chunk, the pieces and the cursor change without a lock, so another thread needs a reader
 * from Twin.
 */
#include "platform/common/MftReader.h"

#include <utility>

#include "platform/VolumeJournal.h"
#include "platform/common/MftRecord.h"

namespace platform::ntfs {

MftReader::MftReader(std::unique_ptr<NtfsDevice> device, std::vector<TableExtent> extents,
                     std::size_t recordSize, std::uint64_t recordCount, std::size_t chunkRecords)
    : m_device(std::move(device)),
      m_extents(std::move(extents)),
      m_recordSize(recordSize),
      m_recordCount(recordCount),
      m_chunkRecords(chunkRecords) {}

MftReader::~MftReader() = default;

std::unique_ptr<MftReader> MftReader::Twin() const {
  std::unique_ptr<NtfsDevice> device = m_device->Twin();
  if (!device) return nullptr;
  return std::make_unique<MftReader>(std::move(device), m_extents, m_recordSize, m_recordCount,
                                     m_chunkRecords);
}

void MftReader::Fill(std::uint64_t first, std::size_t records) {
  Chunk& chunk = m_chunk;
  // FixedRecord has checked that `first` lies in the table, so this cannot wrap; near the table's
  // end the chunk comes out shorter.
  std::uint64_t count = m_recordCount - first;
  if (records == 0) records = 1;
  if (count > records) count = records;
  chunk.bytes.resize(count * m_recordSize);
  chunk.fixed.assign(count, kRaw);
  chunk.first = first;
  chunk.count = count;
  chunk.error = 0;
  // The chunk's bytes may lie in several runs of the table.
  std::uint64_t at = first * m_recordSize;
  std::uint8_t* out = chunk.bytes.data();
  std::uint64_t left = chunk.bytes.size();
  // One pass is enough because the runs are in table order: a read that uses up its run leaves
  // `at` where the next one starts.
  for (const TableExtent& e : m_extents) {
    if (left == 0) break;
    if (at < e.tableOffset || at >= e.tableOffset + e.length) continue;
    std::uint64_t take = e.tableOffset + e.length - at;
    if (take > left) take = left;
    const std::uint32_t error =
        m_device->Read(out, static_cast<std::size_t>(take), e.deviceOffset + (at - e.tableOffset));
    if (error) {
      chunk.error = error;
      return;
    }
    at += take;
    out += take;
    left -= take;
  }
  if (left != 0) chunk.error = kErrorReadFault;  // the runs end before the table does
}

std::uint8_t* MftReader::FixedRecord(std::uint64_t record, bool& readFailed,
                                     std::size_t chunkRecords) {
  readFailed = false;
  if (record >= m_recordCount) {
    m_readError = kErrorReadFault;
    readFailed = true;
    return nullptr;
  }
  // The cursor only moves forward until the next Prefetch, so a record below its piece is read
  // through the chunk, as is one whose piece failed.
  while (m_aheadCursor < m_aheadCount &&
         m_ahead[m_aheadCursor].first + m_ahead[m_aheadCursor].count <= record)
    ++m_aheadCursor;
  if (m_aheadCursor < m_aheadCount && m_ahead[m_aheadCursor].Holds(record))
    return Fixed(m_ahead[m_aheadCursor], record);
  Chunk* chunk = &m_chunk;
  if (!chunk->Holds(record)) {
    Fill(record, chunkRecords);
    if (chunk->error) {
      m_readError = chunk->error;
      readFailed = true;
      return nullptr;
    }
  }
  return Fixed(*chunk, record);
}

std::uint8_t* MftReader::Fixed(Chunk& chunk, std::uint64_t record) {
  std::uint8_t* raw = chunk.bytes.data() + (record - chunk.first) * m_recordSize;
  std::uint8_t& state = chunk.fixed[record - chunk.first];
  // Run again, the fixups would compare bytes already restored with the check value and could
  // reject a good record.
  if (state == kRaw) state = ApplyFixups(raw, m_recordSize) ? kFixed : kDamaged;
  return state == kFixed ? raw : nullptr;
}

// With 1024-byte records and a run of 4096 bytes at table offset 0 and device offset 8192, record
// 2 with 5 wanted gives 2, and `at` is 8192 + 2048 = 10240. The result is 0 when no run holds the
// record's start or the run ends inside that record.
std::uint64_t MftReader::Contiguous(std::uint64_t record, std::uint64_t wanted,
                                    std::uint64_t& at) const {
  const std::uint64_t offset = record * m_recordSize;
  for (const TableExtent& e : m_extents) {
    if (offset < e.tableOffset || offset >= e.tableOffset + e.length) continue;
    at = e.deviceOffset + (offset - e.tableOffset);
    const std::uint64_t fit = (e.tableOffset + e.length - offset) / m_recordSize;
    return fit < wanted ? fit : wanted;
  }
  return 0;
}

void MftReader::Prefetch(const std::uint64_t* records, std::size_t count) {
  m_aheadCount = 0;
  m_aheadCursor = 0;
  struct Piece {
    std::uint64_t first, count, at;
  };
  Piece pieces[NtfsDevice::kPieceCapacity];
  std::size_t n = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t r = records[i];
    if (r >= m_recordCount) continue;
    if (n > 0) {
      Piece& p = pieces[n - 1];
      const std::uint64_t last = p.first + p.count - 1;
      if (r <= last) continue;  // already in it (or not rising: left to the plain read)
      std::uint64_t at = 0;
      // Records 10, 13 and 20 make two pieces: 13 is 3 past 10 and widens the first to 10..13,
      // while 20 is 7 past 13 and starts its own. The widened span must lie in one run, as a piece
      // has a single device offset.
      if (r - last <= kJoinGap && r - p.first < kPieceRecords &&
          Contiguous(p.first, r - p.first + 1, at) == r - p.first + 1) {
        p.count = r - p.first + 1;
        continue;
      }
    }
    if (n == NtfsDevice::kPieceCapacity) break;
    std::uint64_t at = 0;
    if (Contiguous(r, 1, at) != 1) continue;  // a record split between runs: read it plainly
    pieces[n++] = {r, 1, at};
  }
  if (n == 0) return;
  if (m_ahead.size() < n) m_ahead.resize(n);
  NtfsDevice::Piece reads[NtfsDevice::kPieceCapacity];
  for (std::size_t i = 0; i < n; ++i) {
    Chunk& c = m_ahead[i];
    c.first = pieces[i].first;
    c.count = pieces[i].count;
    c.bytes.resize(c.count * m_recordSize);
    c.fixed.assign(c.count, kRaw);
    c.error = kErrorReadFault;  // until its read has ended whole
    reads[i] = {c.bytes.data(), c.bytes.size(), pieces[i].at, kErrorReadFault};
  }
  // m_aheadCount is still 0 here, so after a refusal FixedRecord passes over these pieces and
  // reads through the chunk.
  if (!m_device->ReadPieces(reads, n)) {
    m_noPieces = true;
    return;
  }
  for (std::size_t i = 0; i < n; ++i) m_ahead[i].error = reads[i].error;
  m_aheadCount = n;
}

}  // namespace platform::ntfs
