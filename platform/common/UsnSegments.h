#pragma once
// The enumeration's records of an NTFS file table, from a start number to the end of the table,
// handed out a buffer at a time. The table is read and decoded in segments of records; a helper
// thread, when given its own reader, takes segments ahead of the caller, so that reading the
// table (most of an NTFS scan) is shared between two cores. The records and their order are
// those of reading the table alone.
//
// Contract
//   - Construction: `start` is a start number of the enumeration request (record number in the
//     low 48 bits, the index of the record's first name still to be given in the high 16);
//     `end` is the number of records of the table. With `helper`, a thread is started once there
//     are at least two segments; without, or when no thread can be started, every segment is
//     read on the caller's thread.
//   - Fill(out, size) works like the device's enumeration request: the first 8 bytes of `out`
//     get the start number of the next request, the records follow; 0 and `returned` set; the
//     end-of-file code when no record is left; the table's error when a record cannot be read
//     (returned 0: the records of this request before it are not given, those of earlier
//     requests were). `size` must hold the longest record.
//     What the helper failed with (an exhausted memory) is thrown on the caller's thread.
//   - At(start): whether `start` is where the next Fill goes on.
//   - A segment nobody has taken yet is read by the caller straight into the request's buffer;
//     the helper's segments are copied into it.
//   - A helper is started, and goes on, only while the threads reading file tables in this
//     process (one per object, one per helper) are no more than the cores (unless
//     `split.mindCores` is false): with two drives read at once on two cores, neither has one.
//   - The helper reads at most `window` segments ahead of the caller: a paused caller pauses
//     the reading soon after. The destructor stops and joins it.
//   - Both readers are used only by this object for its lifetime. One caller thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/TableNames.h"

namespace platform::ntfs {

struct SegmentSplit {
  std::size_t records = 1024;  // records per segment
  std::size_t window = 4;      // segments the helper may read ahead
  bool mindCores = true;       // false: a helper whatever else reads tables (tests)
  bool callerReads = true;     // false: with a helper, it reads every segment (tests)
};

class UsnSegments {
 public:
  UsnSegments(TableNames& own, std::unique_ptr<TableNames> helper, std::uint64_t start,
              std::uint64_t end, SegmentSplit split);
  ~UsnSegments();
  UsnSegments(const UsnSegments&) = delete;
  UsnSegments& operator=(const UsnSegments&) = delete;

  bool At(std::uint64_t start) const { return start == m_next; }
  std::uint32_t Fill(std::uint8_t* out, std::size_t size, std::size_t& returned);

 private:
  struct Entry {
    std::uint64_t record;
    std::uint32_t name;    // index among the record's names
    std::uint32_t offset;  // of its bytes in the segment
    std::uint32_t length;
  };
  enum class State : std::uint8_t { kFree, kClaimed, kDone };
  struct Segment {
    State state = State::kFree;
    std::vector<std::uint8_t> bytes;  // the records, back to back
    std::vector<Entry> entries;
    std::uint32_t error = 0;          // the read that ended the segment early
    std::exception_ptr failure;
  };

  Segment& Slot(std::size_t index) { return m_slots[index % m_slots.size()]; }
  // Reads segment `index` on the calling thread into its slot (claimed, the lock not held).
  void Read(TableNames& names, std::size_t index);
  // Segment `index` as read by the helper (or here, meanwhile); null when nobody had taken it
  // and it is the caller's to read straight into the requests' buffers (FillDirect).
  Segment* Claim(std::size_t index);
  // Writes the caller's segment from m_record, m_name on; kFull when the buffer is full there.
  static constexpr std::uint32_t kFull = ~std::uint32_t{0};
  std::uint32_t FillDirect(std::uint8_t* out, std::size_t size, std::size_t& used, bool& any);
  void HelperLoop();

  TableNames& m_own;
  std::unique_ptr<TableNames> m_helperNames;
  const std::uint64_t m_first;      // the start record
  const std::uint32_t m_firstName;  // names of the start record before this one are skipped
  const std::uint64_t m_end;
  const std::size_t m_records;
  const std::size_t m_count;        // segments
  const bool m_mindCores;
  const bool m_callerReads;
  std::uint64_t m_next;             // start number where the next Fill goes on
  std::size_t m_segment = 0;        // the caller's segment
  std::size_t m_entry = 0;          // and its next entry, when read into a slot
  bool m_direct = false;            // or read straight into the requests' buffers from
  std::uint64_t m_record;           //   this record
  std::size_t m_name;               //   and this name of it

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::vector<Segment> m_slots;     // segment i lives in slot i % window
  std::size_t m_claimed = 0;        // segments before this one have been taken
  std::size_t m_consumed = 0;       // segments before this one have been handed out
  bool m_stop = false;
  std::thread m_helper;
};

}  // namespace platform::ntfs
