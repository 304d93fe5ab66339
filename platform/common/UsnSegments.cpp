/*
 * Turns the records of an NTFS file table into USN enumeration records and hands them out in
 * caller-sized buffers. Segments are claimed in table order under m_lock, by the helper or by the
 * caller, and decoded with the lock released. Fill walks the segments in the same order: it copies
 * one that Read put into a slot, or has FillDirect decode an unclaimed one into the buffer.
 * Finishing a segment raises m_consumed, which frees its slot and lets the helper claim further.
 */
#include "platform/common/UsnSegments.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/VolumeJournal.h"
#include "platform/testing/UsnSegmentsProbe.h"

namespace platform::ntfs {

namespace {

template <typename T>
void Store(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

// Name 2 of record 5 gives 0x0002000000000005; the constructor takes the two parts apart again.
std::uint64_t StartNumber(std::uint64_t record, std::uint32_t name) {
  return record | (std::uint64_t{name} << 48);
}

// Threads reading file tables, in this process: one per table being read, one per helper. A
// helper is worth its cost only on a core of its own; with several drives read at once, each
// drive's own thread keeps the cores busy, so helpers give way.
std::atomic<int> g_readers{0};
std::atomic<int> g_helpers{0};
std::atomic<std::size_t> g_started{0};  // only tests read it

// Callers count themselves first, so the sum includes the one asking: on two cores, one table and
// its helper make 2 and fit, a second table makes 3. An unknown core count is reported as 0 and
// taken as 1.
bool RoomForHelper() {
  static const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return g_readers.load() + g_helpers.load() <= cores;
}

// One enumeration record for one name, `length` bytes at `r`, which are zero.
void WriteRecord(std::uint8_t* r, std::size_t length, std::uint64_t reference,
                 std::uint32_t attributes, const PendingName& n) {
  Store<std::uint32_t>(r + usn::kRecordLength, static_cast<std::uint32_t>(length));
  Store<std::uint16_t>(r + usn::kMajorVersion, 2);
  Store<std::uint64_t>(r + usn::kFileReferenceNumber, reference);
  Store<std::uint64_t>(r + usn::kParentFileReferenceNumber, n.parent);
  Store<std::uint32_t>(r + usn::kFileAttributes, attributes);
  // The field counts bytes, while PendingName counts UTF-16 units.
  Store<std::uint16_t>(r + usn::kFileNameLength, static_cast<std::uint16_t>(2 * n.length));
  Store<std::uint16_t>(r + usn::kFileNameOffset, static_cast<std::uint16_t>(usn::kFileName));
  std::memcpy(r + usn::kFileName, n.name, 2 * n.length);
}

// Rounded up to a multiple of 8 so that the next record starts aligned: 70 bytes become 72, and 72
// stay 72.
std::size_t RecordLength(const PendingName& n) {
  return (usn::kFixedSize + 2 * n.length + 7) & ~std::size_t{7};
}

}  // namespace

}  // namespace platform::ntfs

namespace platform::testing {
std::size_t HelpersStarted() { return ntfs::g_started.load(); }
}  // namespace platform::testing

namespace platform::ntfs {

// The segment count is rounded up: 2500 records in segments of 1024 make 3. A start at or past the
// end makes none, which also keeps the unsigned subtraction from wrapping. At least two slots
// leave one to read ahead into while the other is handed out.
UsnSegments::UsnSegments(TableNames& own, std::unique_ptr<TableNames> helper, std::uint64_t start,
                         std::uint64_t end, SegmentSplit split)
    : m_own(own),
      m_helperNames(std::move(helper)),
      m_first(start & kRecordMask),
      m_firstName(static_cast<std::uint32_t>(start >> 48)),
      m_end(end),
      m_records(std::max<std::size_t>(split.records, 1)),
      m_count(m_first < end ? (end - m_first + m_records - 1) / m_records : 0),
      m_mindCores(split.mindCores),
      m_callerReads(split.callerReads),
      m_next(start),
      m_record(m_first),
      m_name(m_firstName),
      m_slots(std::max<std::size_t>(split.window, 2)) {
  ++g_readers;
  if (!m_helperNames || m_count < 2) return;
  // Counted before the check, so two objects starting together see each other's helper; both may
  // give way, but they cannot both overlook the other.
  ++g_helpers;
  if (m_mindCores && !RoomForHelper()) {
    --g_helpers;
    return;
  }
  try {
    m_helper = std::thread([this] { HelperLoop(); });
    ++g_started;
  } catch (const std::system_error&) {
    --g_helpers;  // no thread to be had: every segment is read here
  }
}

UsnSegments::~UsnSegments() {
  {
    // Set under the lock, or the helper could test m_stop, miss the change and then sleep through
    // the notification. A segment being read is finished before the join returns.
    std::lock_guard<std::mutex> lock(m_lock);
    m_stop = true;
  }
  m_changed.notify_all();
  if (m_helper.joinable()) m_helper.join();
  --g_readers;
}

void UsnSegments::Read(TableNames& names, std::size_t index) {
  Segment& s = Slot(index);
  // Clearing keeps the capacity, so later segments in this slot reuse its memory.
  s.bytes.clear();
  s.entries.clear();
  s.error = 0;
  s.failure = nullptr;
  const std::uint64_t first = m_first + index * m_records;
  const std::uint64_t end = std::min<std::uint64_t>(m_end, first + m_records);
  try {
    // Most records have one short name: room for that at once rather than growing in steps.
    const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(end - first, 4096));
    s.bytes.reserve(expected * 96);
    s.entries.reserve(expected);
    for (std::uint64_t record = first; record < end; ++record) {
      std::uint64_t reference = 0;
      std::uint32_t attributes = 0;
      s.error = names.Names(record, reference, attributes);
      if (s.error) break;
      const std::vector<PendingName>& pending = names.Pending();
      for (std::size_t i = 0; i < pending.size(); ++i) {
        // A start number of record 5, name 2 skips names 0 and 1 of record 5. Entries keep the
        // unskipped index, so a resume number made from them stays right.
        if (record == m_first && i < m_firstName) continue;
        const PendingName& n = pending[i];
        const std::size_t length = RecordLength(n);
        // Kept as an offset, because a later resize may move the bytes.
        const std::size_t at = s.bytes.size();
        s.bytes.resize(at + length);  // zeroes the fields an NTFS volume has no value for
        WriteRecord(s.bytes.data() + at, length, reference, attributes, n);
        s.entries.push_back({record, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(at),
                             static_cast<std::uint32_t>(length)});
      }
    }
  } catch (...) {
    // An exception leaving the helper's thread would end the process; Claim rethrows it to the
    // caller.
    s.failure = std::current_exception();
  }
}

void UsnSegments::HelperLoop() {
  struct Leave {
    ~Leave() { --g_helpers; }
  } leave;
  std::unique_lock<std::mutex> lock(m_lock);
  while (true) {
    // With 4 slots and 3 segments handed out, segments up to index 6 may be claimed. The bound
    // guarantees that the slot's previous segment has been handed out.
    m_changed.wait(lock, [this] {
      return m_stop || m_claimed >= m_count || m_claimed < m_consumed + m_slots.size();
    });
    // Another table being read now takes the core: the caller reads the rest alone.
    if (m_stop || m_claimed >= m_count || (m_mindCores && !RoomForHelper())) return;
    const std::size_t index = m_claimed++;
    Slot(index).state = State::kClaimed;
    lock.unlock();
    Read(*m_helperNames, index);
    lock.lock();
    Slot(index).state = State::kDone;
    m_changed.notify_all();
  }
}

UsnSegments::Segment* UsnSegments::Claim(std::size_t index) {
  if (m_direct) return nullptr;
  const bool callerReads = m_callerReads || !m_helper.joinable();
  std::unique_lock<std::mutex> lock(m_lock);
  while (true) {
    Segment& s = Slot(index);
    // Claims go in order, so an unclaimed segment here is the very next one.
    if (m_claimed <= index && callerReads) {
      // Nobody has taken it yet (no helper, or it is behind): it is read here, straight into
      // the requests' buffers.
      m_claimed = index + 1;
      s.state = State::kClaimed;
      m_direct = true;
      return nullptr;
    }
    if (s.state == State::kDone) {
      if (s.failure) std::rethrow_exception(s.failure);
      // The pointer outlives the lock: the slot is not claimed again until Fill raises m_consumed.
      return &s;
    }
    // The helper is reading it: read the next free segment meanwhile rather than wait.
    if (callerReads && m_claimed < m_count && m_claimed < m_consumed + m_slots.size()) {
      const std::size_t next = m_claimed++;
      Slot(next).state = State::kClaimed;
      lock.unlock();
      Read(m_own, next);
      lock.lock();
      Slot(next).state = State::kDone;
      continue;
    }
    // Woken for any reason, the loop looks at the state again.
    m_changed.wait(lock);
  }
}

std::uint32_t UsnSegments::FillDirect(std::uint8_t* out, std::size_t size, std::size_t& used,
                                      bool& any) {
  const std::uint64_t end = std::min<std::uint64_t>(m_end, m_first + (m_segment + 1) * m_records);
  // No starting value is set: m_record and m_name carry on from where the last full buffer
  // stopped.
  for (; m_record < end; ++m_record, m_name = 0) {
    std::uint64_t reference = 0;
    std::uint32_t attributes = 0;
    const std::uint32_t error = m_own.Names(m_record, reference, attributes);
    if (error) return error;
    const std::vector<PendingName>& pending = m_own.Pending();
    for (; m_name < pending.size(); ++m_name) {
      const std::size_t length = RecordLength(pending[m_name]);
      if (size - used < length) return kFull;
      // The caller's buffer may hold old bytes, and WriteRecord leaves the padding and some fields
      // untouched.
      std::memset(out + used, 0, length);
      WriteRecord(out + used, length, reference, attributes, pending[m_name]);
      used += length;
      any = true;
    }
  }
  return 0;
}

std::uint32_t UsnSegments::Fill(std::uint8_t* out, std::size_t size, std::size_t& returned) {
  returned = 0;
  // Leaves room for the next start number, which is written last.
  std::size_t used = 8;
  bool any = false;
  while (m_segment < m_count) {
    Segment* s = Claim(m_segment);
    if (!s) {
      const std::uint32_t error = FillDirect(out, size, used, any);
      if (error == kFull) {
        m_next = StartNumber(m_record, static_cast<std::uint32_t>(m_name));
        Store<std::uint64_t>(out, m_next);
        returned = used;
        return 0;
      }
      if (error) return error;
    } else {
      for (; m_entry < s->entries.size(); ++m_entry) {
        const Entry& e = s->entries[m_entry];
        if (size - used < e.length) {
          m_next = StartNumber(e.record, e.name);
          Store<std::uint64_t>(out, m_next);
          returned = used;
          return 0;
        }
        std::memcpy(out + used, s->bytes.data() + e.offset, e.length);
        used += e.length;
        any = true;
      }
      // Reported after the entries read before it, at the same point where direct reading would
      // meet it.
      if (s->error) return s->error;
    }
    {
      // The helper reads m_consumed under this lock; raising it opens one more segment to claim.
      std::lock_guard<std::mutex> lock(m_lock);
      Slot(m_segment).state = State::kFree;
      m_consumed = ++m_segment;
      m_direct = false;
    }
    m_changed.notify_all();
    m_entry = 0;
    m_record = m_first + m_segment * m_records;
    m_name = 0;
  }
  if (!any) return kErrorHandleEof;
  // All segments are done by now, so the next request finds no record and gets the end-of-file
  // code.
  m_next = m_end;
  Store<std::uint64_t>(out, m_next);
  returned = used;
  return 0;
}

}  // namespace platform::ntfs
