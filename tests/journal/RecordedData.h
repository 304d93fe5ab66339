#pragma once
// The files of tests/journal/data, built into the test program (EmbedData.cmake).
#include <cstddef>
#include <string>
#include <vector>

namespace journal_test {

struct RecordedFile {
  std::string name;  // e.g. "enum-0.bin"
  const unsigned char* bytes;
  std::size_t size;
};

// Sorted by name.
const std::vector<RecordedFile>& RecordedFiles();

}  // namespace journal_test
