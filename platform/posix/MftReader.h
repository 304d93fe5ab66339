#pragma once
// Reads the records of an NTFS file table straight from the volume's device, one chunk ahead of
// the reader on a thread of its own: a table of 100,000 records is 100 MB, and copying it out of
// the page cache costs about as much as parsing it, so on a second core the two overlap.
//
// Contract
//   - The table is read through the extents given (the table's data runs, in order, together
//     covering records 0 to `recordCount`), with pread on the descriptor, which the reader owns.
//     No call into libntfs-3g is made, so no library lock is needed.
//   - FixedRecord(r) gives record r with its update-sequence fixups applied (in place, once),
//     null for a record whose fixups do not check out (torn or damaged), and null with
//     `readFailed` set when the device could not be read. The bytes stay valid until the next
//     call that leaves the current chunk.
//   - Records asked for in rising order are served from the chunk read ahead; any other record
//     costs one read of its own chunk, after which reading ahead goes on from there.
//   - One thread asks at a time (the drive's worker); the destructor stops the read-ahead thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::ntfs {

struct TableExtent {
  std::uint64_t tableOffset;   // where the run starts in the table, in bytes
  std::uint64_t deviceOffset;  // where it lies on the device, in bytes
  std::uint64_t length;        // bytes
};

class MftReader {
 public:
  MftReader(int fd, std::vector<TableExtent> extents, std::size_t recordSize,
            std::uint64_t recordCount, std::size_t chunkRecords);
  ~MftReader();
  MftReader(const MftReader&) = delete;
  MftReader& operator=(const MftReader&) = delete;

  std::uint8_t* FixedRecord(std::uint64_t record, bool& readFailed);
  // The errno of the last failed read (EIO when the device gave less than asked).
  int ReadError() const { return m_readError; }

 private:
  enum : std::uint8_t { kRaw, kFixed, kDamaged };
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> fixed;  // per record: kRaw, kFixed or kDamaged
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    int error = 0;
    bool Holds(std::uint64_t record) const {
      return error == 0 && record >= first && record < first + count;
    }
  };

  void Fill(Chunk& chunk, std::uint64_t first);  // a blocking read; sets error on failure
  void ReadAhead();                               // the read-ahead thread

  const int m_fd;
  const std::vector<TableExtent> m_extents;
  const std::size_t m_recordSize;
  const std::uint64_t m_recordCount;
  const std::size_t m_chunkRecords;
  int m_readError = 0;

  Chunk m_chunks[2];
  int m_current = 0;  // the chunk served; the other is the read-ahead thread's while it reads

  std::mutex m_mutex;
  std::condition_variable m_changed;
  static constexpr std::uint64_t kNone = ~std::uint64_t{0};
  std::uint64_t m_wanted = kNone;  // the first record the thread is to read into the spare chunk
  bool m_busy = false;             // the thread is reading into the spare chunk
  bool m_stop = false;
  std::thread m_thread;
};

}  // namespace platform::ntfs
