// record-journal IMAGE OUTDIR: reads the file table of the NTFS volume in IMAGE through the Linux
// volume-journal device, as the NTFS enumerator would, and writes what the device answered:
//   OUTDIR/enum-<n>.bin   the bytes of the n-th enumeration answer (next start number, records)
//   OUTDIR/journal.txt    the root's reference and, for every file record, what the device
//                         answers when asked for the file's facts by reference
// (format: tests/journal/RecordedJournal.h). Run by record.sh; Linux only.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/VolumeJournal.h"

namespace {

template <typename T>
T Load(const std::uint8_t* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

int Fail(const char* what, std::uint32_t error) {
  std::fprintf(stderr, "record-journal: %s failed (%" PRIu32 ")\n", what, error);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: record-journal IMAGE OUTDIR\n");
    return 2;
  }
  const std::string out = argv[2];
  std::uint32_t error = 0;
  auto device = platform::OpenNtfsVolumeJournal(argv[1], error);
  if (!device) return Fail("open", error);
  platform::UsnJournalData journal;
  if ((error = device->QueryJournal(journal)) != 0) return Fail("journal query", error);
  std::uint64_t root = 0;
  if ((error = device->QueryRootReference(root)) != 0) return Fail("root query", error);

  std::vector<std::uint8_t> buffer(platform::kEnumBufferSize);
  std::set<std::uint64_t> files;  // every non-directory record's reference, once
  platform::MftEnumData request;
  request.HighUsn = journal.NextUsn;
  for (int n = 0;; ++n) {
    std::size_t returned = 0;
    error = device->EnumerateUsnData(request, buffer.data(), buffer.size(), returned);
    if (error == platform::kErrorHandleEof) break;
    if (error != 0) return Fail("enumeration", error);
    std::ofstream(out + "/enum-" + std::to_string(n) + ".bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(buffer.data()), static_cast<std::streamsize>(returned));
    for (std::size_t at = 8; at + platform::usn::kFixedSize <= returned;) {
      const std::uint8_t* record = buffer.data() + at;
      const auto length = Load<std::uint32_t>(record + platform::usn::kRecordLength);
      if (length == 0) break;
      if (!(Load<std::uint32_t>(record + platform::usn::kFileAttributes) & platform::kFileAttributeDirectory))
        files.insert(Load<std::uint64_t>(record + platform::usn::kFileReferenceNumber));
      at += length;
    }
    request.StartFileReferenceNumber = Load<std::uint64_t>(buffer.data());
  }

  std::ofstream text(out + "/journal.txt");
  text << "# Recorded by tests/journal/record.sh from the Linux device; format in RecordedJournal.h.\n";
  char line[160];
  std::snprintf(line, sizeof line, "root %016" PRIx64 "\nnext-usn %" PRId64 "\n", root, journal.NextUsn);
  text << line;
  for (std::uint64_t reference : files) {
    platform::FileFacts facts;
    error = device->QueryFileFacts(reference, facts);
    if (error == platform::kErrorNotARegularFile)
      std::snprintf(line, sizeof line, "not-regular %016" PRIx64 "\n", reference);
    else if (error != 0)
      return Fail("file facts", error);
    else
      std::snprintf(line, sizeof line, "facts %016" PRIx64 " %" PRId64 " %" PRId64 " %" PRId32 "\n", reference,
                    facts.size, facts.modifiedSeconds, facts.modifiedNanoseconds);
    text << line;
  }
  return text ? 0 : 1;
}
