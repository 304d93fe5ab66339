#include "platform/posix/MftReader.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/posix/MftRecord.h"

namespace platform::ntfs {

MftReader::MftReader(int fd, std::vector<TableExtent> extents, std::size_t recordSize,
                     std::uint64_t recordCount, std::size_t chunkRecords)
    : m_fd(fd),
      m_extents(std::move(extents)),
      m_recordSize(recordSize),
      m_recordCount(recordCount),
      m_chunkRecords(chunkRecords) {}

MftReader::~MftReader() { ::close(m_fd); }

void MftReader::Fill(std::uint64_t first, std::size_t records) {
  Chunk& chunk = m_chunk;
  // Needs first < m_recordCount, which FixedRecord checks; otherwise the subtraction would wrap.
  // With 1000 records, first 990 and 64 asked for, count is 10.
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
  for (const TableExtent& e : m_extents) {
    if (left == 0) break;
    // One pass is enough because the extents are in table order. With 1024-byte records, four from
    // record 2 start at 2048; a first run of 4096 bytes gives 2048 and the next run the other
    // 2048.
    if (at < e.tableOffset || at >= e.tableOffset + e.length) continue;
    std::uint64_t take = e.tableOffset + e.length - at;
    if (take > left) take = left;
    std::uint64_t done = 0;
    while (done < take) {
      const ssize_t got = ::pread(m_fd, out + done, take - done,
                                  static_cast<off_t>(e.deviceOffset + (at - e.tableOffset) + done));
      if (got < 0 && errno == EINTR) continue;
      // A short read goes on from where it stopped; 0 means the device has ended and would
      // otherwise loop for ever.
      if (got <= 0) {
        chunk.error = got < 0 && errno ? errno : EIO;
        return;
      }
      done += static_cast<std::uint64_t>(got);
    }
    at += take;
    out += take;
    left -= take;
  }
  if (left != 0) chunk.error = EIO;  // the runs end before the table does
}

std::uint8_t* MftReader::FixedRecord(std::uint64_t record, bool& readFailed,
                                     std::size_t chunkRecords) {
  readFailed = false;
  if (record >= m_recordCount) {
    m_readError = EIO;
    readFailed = true;
    return nullptr;
  }
  Chunk* chunk = &m_chunk;
  if (!chunk->Holds(record)) {
    Fill(record, chunkRecords);
    if (chunk->error) {
      m_readError = chunk->error;
      readFailed = true;
      return nullptr;
    }
  }
  std::uint8_t* raw = chunk->bytes.data() + (record - chunk->first) * m_recordSize;
  std::uint8_t& state = chunk->fixed[record - chunk->first];
  if (state == kRaw) state = ApplyFixups(raw, m_recordSize) ? kFixed : kDamaged;
  return state == kFixed ? raw : nullptr;
}

}  // namespace platform::ntfs
