#pragma once
// A volume-journal device that plays back a script: the answers of the journal query, the root
// reference, and one crafted buffer or error code per enumeration request. It records what the
// enumerator asked, so tests can check the requests as well as the outcome.
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/VolumeJournal.h"

namespace ntfs_test {

// Builds the bytes of one enumeration answer: the next start number, then records.
class BufferBuilder {
 public:
  explicit BufferBuilder(std::uint64_t next = 0) { Put<std::uint64_t>(next); }

  // One well-formed record in the USN_RECORD_V2 layout; the name is given as UTF-16.
  BufferBuilder& Record(std::uint64_t reference, std::uint64_t parent, std::uint32_t attributes,
                        const std::u16string& name) {
    namespace usn = platform::usn;
    const std::size_t length = (usn::kFixedSize + 2 * name.size() + 7) & ~std::size_t{7};
    const std::size_t at = bytes.size();
    bytes.resize(at + length, 0);
    Store<std::uint32_t>(at + usn::kRecordLength, static_cast<std::uint32_t>(length));
    Store<std::uint16_t>(at + usn::kMajorVersion, 2);
    Store<std::uint64_t>(at + usn::kFileReferenceNumber, reference);
    Store<std::uint64_t>(at + usn::kParentFileReferenceNumber, parent);
    Store<std::uint32_t>(at + usn::kFileAttributes, attributes);
    Store<std::uint16_t>(at + usn::kFileNameLength, static_cast<std::uint16_t>(2 * name.size()));
    Store<std::uint16_t>(at + usn::kFileNameOffset, static_cast<std::uint16_t>(usn::kFileName));
    std::memcpy(bytes.data() + at + usn::kFileName, name.data(), 2 * name.size());
    return *this;
  }
  BufferBuilder& File(std::uint64_t reference, std::uint64_t parent, const std::u16string& name) {
    return Record(reference, parent, 0x20, name);
  }
  BufferBuilder& Dir(std::uint64_t reference, std::uint64_t parent, const std::u16string& name) {
    return Record(reference, parent, platform::kFileAttributeDirectory, name);
  }
  // Byte offset where the next record will start (to damage a record afterwards).
  std::size_t End() const { return bytes.size(); }

  template <typename T>
  void Store(std::size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
  }
  template <typename T>
  void Put(T v) {
    bytes.resize(bytes.size() + sizeof v);
    Store<T>(bytes.size() - sizeof v, v);
  }

  std::vector<std::uint8_t> bytes;
};

// One answer to an enumeration request.
struct EnumAnswer {
  EnumAnswer() = default;
  EnumAnswer(std::uint32_t e, std::vector<std::uint8_t> b, std::size_t r = SIZE_MAX)
      : error(e), bytes(std::move(b)), returned(r) {}

  std::uint32_t error = 0;             // non-zero: the request fails with it
  std::vector<std::uint8_t> bytes;     // copied into the caller's buffer (at most its size)
  std::size_t returned = SIZE_MAX;     // bytes reported; SIZE_MAX: bytes.size()
  std::function<void()> before;        // runs when the request arrives (e.g. to stop the scan)
};

struct Script {
  // Open.
  std::uint32_t openError = 0;
  // Query answers in order; the last one repeats.
  std::deque<std::uint32_t> queryAnswers{0};
  std::int64_t nextUsn = 0x1234;
  // Root.
  std::uint32_t rootError = 0;
  std::uint64_t rootReference = platform::MakeFileReference(5, 5);
  // Enumeration answers in order; once exhausted every request fails with end of file.
  std::deque<EnumAnswer> answers;
  // Records in use the device says it left out as damaged.
  std::uint64_t damagedRecords = 0;

  // What the enumerator did.
  std::vector<std::string> opened;
  int queries = 0;
  std::vector<platform::CreateUsnJournalData> creates;
  std::vector<platform::DeleteUsnJournalData> deletes;
  std::vector<platform::MftEnumData> requests;
  std::vector<std::size_t> requestSizes;
  int rootQueries = 0;
  std::vector<std::vector<std::uint64_t>> expectedFacts;  // each ExpectFileFacts call's files
  int closed = 0;
  // The order of the operations, one letter each: O(pen) Q(uery) C(reate) D(elete/wait)
  // R(oot) E(numerate) X (closed).
  std::string trace;
};

class FakeVolumeJournal final : public platform::IVolumeJournal {
 public:
  explicit FakeVolumeJournal(std::shared_ptr<Script> s) : m_s(std::move(s)) {}
  ~FakeVolumeJournal() override {
    ++m_s->closed;
    m_s->trace += 'X';
  }

  std::uint32_t QueryJournal(platform::UsnJournalData& out) override {
    ++m_s->queries;
    m_s->trace += 'Q';
    const std::uint32_t answer = m_s->queryAnswers.front();
    if (m_s->queryAnswers.size() > 1) m_s->queryAnswers.pop_front();
    out = platform::UsnJournalData{};
    if (answer == 0) out.NextUsn = m_s->nextUsn;
    return answer;
  }
  std::uint32_t CreateJournal(const platform::CreateUsnJournalData& in) override {
    m_s->trace += 'C';
    m_s->creates.push_back(in);
    return 0;
  }
  std::uint32_t DeleteJournal(const platform::DeleteUsnJournalData& in) override {
    m_s->trace += 'D';
    m_s->deletes.push_back(in);
    return 0;
  }
  std::uint32_t EnumerateUsnData(const platform::MftEnumData& in, void* buffer, std::size_t size,
                                 std::size_t& returned) override {
    m_s->trace += 'E';
    m_s->requests.push_back(in);
    m_s->requestSizes.push_back(size);
    returned = 0;
    if (m_s->answers.empty()) return platform::kErrorHandleEof;
    EnumAnswer a = std::move(m_s->answers.front());
    m_s->answers.pop_front();
    if (a.before) a.before();
    if (a.error) return a.error;
    std::memcpy(buffer, a.bytes.data(), std::min(a.bytes.size(), size));
    returned = a.returned == SIZE_MAX ? a.bytes.size() : a.returned;
    return 0;
  }
  void ExpectFileFacts(const std::uint64_t* references, std::size_t count) override {
    m_s->expectedFacts.emplace_back(references, references + count);
  }
  std::uint64_t DamagedRecords() const override { return m_s->damagedRecords; }
  std::uint32_t QueryRootReference(std::uint64_t& reference) override {
    ++m_s->rootQueries;
    m_s->trace += 'R';
    if (m_s->rootError) return m_s->rootError;
    reference = m_s->rootReference;
    return 0;
  }

 private:
  std::shared_ptr<Script> m_s;
};

inline platform::VolumeJournalFactory FactoryFor(std::shared_ptr<Script> s) {
  return [s](const std::string& source, std::uint32_t& error) -> std::unique_ptr<platform::IVolumeJournal> {
    s->opened.push_back(source);
    s->trace += 'O';
    if (s->openError) {
      error = s->openError;
      return nullptr;
    }
    error = 0;
    return std::make_unique<FakeVolumeJournal>(s);
  };
}

}  // namespace ntfs_test
