#pragma once
// A volume-journal device that answers as a real volume once did: the file table of an NTFS image
// as the Linux device read it (record.sh, record-journal), replayed request by request.
//
// The recording (tests/journal/data):
//   enum-<n>.bin  the n-th enumeration answer, whole: the next start number (8 bytes), then the
//                 records in the USN_RECORD_V2 layout. The first request starts at 0, each next
//                 one at the number the answer before gave; after the last, end of file.
//   journal.txt   lines "root <hex reference>", "next-usn <number>", and for every file record
//                 either "facts <hex reference> <size> <seconds> <nanoseconds>" or
//                 "not-regular <hex reference>" (a link, a pipe: the device reads no file there).
//   files.txt     every regular file of the image as its mount showed it, sorted:
//                 "<path relative to the root, with "/">\t<size>"; what the table must give.
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/VolumeJournal.h"
#include "tests/journal/RecordedData.h"

namespace journal_test {

struct Recording {
  std::vector<std::vector<std::uint8_t>> answers;  // enum-0.bin, enum-1.bin, ...
  std::uint64_t root = 0;
  std::int64_t nextUsn = 0;
  std::map<std::uint64_t, std::optional<platform::FileFacts>> facts;  // nullopt: not a regular file
  std::vector<std::pair<std::string, std::int64_t>> files;           // files.txt
};

inline Recording LoadRecording() {
  Recording r;
  std::map<int, std::vector<std::uint8_t>> answers;
  for (const RecordedFile& f : RecordedFiles()) {
    const std::string text(reinterpret_cast<const char*>(f.bytes), f.size);
    if (f.name.starts_with("enum-")) {
      answers[std::stoi(f.name.substr(5))].assign(f.bytes, f.bytes + f.size);
    } else if (f.name == "journal.txt") {
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        std::uint64_t reference = 0;
        if (kind == "root") {
          fields >> std::hex >> r.root;
        } else if (kind == "next-usn") {
          fields >> r.nextUsn;
        } else if (kind == "not-regular") {
          fields >> std::hex >> reference;
          r.facts[reference] = std::nullopt;
        } else if (kind == "facts") {
          platform::FileFacts facts;
          fields >> std::hex >> reference >> std::dec >> facts.size >> facts.modifiedSeconds >>
              facts.modifiedNanoseconds;
          r.facts[reference] = facts;
        }
      }
    } else if (f.name == "files.txt") {
      std::istringstream in(text);
      for (std::string line; std::getline(in, line);) {
        const auto tab = line.rfind('\t');
        if (tab != std::string::npos) r.files.emplace_back(line.substr(0, tab), std::stoll(line.substr(tab + 1)));
      }
    }
  }
  for (auto& [n, bytes] : answers) r.answers.push_back(std::move(bytes));
  return r;
}

// What the enumerator asked of the replaying device.
struct ReplayLog {
  std::vector<std::uint64_t> starts;      // each enumeration request's start number
  std::size_t answered = 0;               // requests answered from the recording
  std::vector<std::uint64_t> unexpected;  // start numbers the recording has no answer for
  std::vector<std::uint64_t> unknownFacts;  // references the recording has no facts for
};

class ReplayVolumeJournal final : public platform::IVolumeJournal {
 public:
  ReplayVolumeJournal(const Recording& recording, ReplayLog& log) : m_r(recording), m_log(log) {
    std::uint64_t start = 0;
    for (std::size_t n = 0; n < m_r.answers.size(); ++n) {
      m_byStart[start] = n;
      std::memcpy(&start, m_r.answers[n].data(), sizeof start);
    }
    m_end = start;
  }

  std::uint32_t QueryJournal(platform::UsnJournalData& out) override {
    out = platform::UsnJournalData{};
    out.NextUsn = m_r.nextUsn;
    return 0;
  }
  std::uint32_t CreateJournal(const platform::CreateUsnJournalData&) override { return 0; }
  std::uint32_t DeleteJournal(const platform::DeleteUsnJournalData&) override { return 0; }

  std::uint32_t EnumerateUsnData(const platform::MftEnumData& in, void* buffer, std::size_t size,
                                 std::size_t& returned) override {
    returned = 0;
    m_log.starts.push_back(in.StartFileReferenceNumber);
    const auto it = m_byStart.find(in.StartFileReferenceNumber);
    if (it == m_byStart.end()) {
      if (in.StartFileReferenceNumber == m_end) return platform::kErrorHandleEof;
      m_log.unexpected.push_back(in.StartFileReferenceNumber);
      return platform::kErrorNotSupported;
    }
    const std::vector<std::uint8_t>& answer = m_r.answers[it->second];
    if (answer.size() > size) return platform::kErrorNotSupported;
    std::memcpy(buffer, answer.data(), answer.size());
    returned = answer.size();
    ++m_log.answered;
    return 0;
  }

  std::uint32_t QueryRootReference(std::uint64_t& reference) override {
    reference = m_r.root;
    return 0;
  }

  std::uint32_t QueryFileFacts(std::uint64_t reference, platform::FileFacts& out) override {
    const auto it = m_r.facts.find(reference);
    if (it == m_r.facts.end()) {
      m_log.unknownFacts.push_back(reference);
      return platform::kErrorNotARegularFile;
    }
    if (!it->second) return platform::kErrorNotARegularFile;
    out = *it->second;
    return 0;
  }

 private:
  const Recording& m_r;
  ReplayLog& m_log;
  std::map<std::uint64_t, std::size_t> m_byStart;  // start number -> answer
  std::uint64_t m_end = 0;                         // the start number after the last answer
};

}  // namespace journal_test
