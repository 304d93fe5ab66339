#pragma once
// MftEnumProbe: a read-only view of an NTFS enumerator's tables, for the tests that check what the
// table walk kept and for the benchmark driver that prints what those tables cost.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// fsenum/MftEnum.cpp may, and it does not: CMftEnum only names the probe as a friend.
//
// The figures describe the tables as the last EnumerateRoot left them.
#include <cstddef>
#include <cstdint>

#include "fsenum/MftEnum.h"

namespace fsenum {

class MftEnumProbe {
 public:
  explicit MftEnumProbe(const CMftEnum& e) : m_e(e) {}

  // Entries of the directory index (the root's included) and files kept for resolution.
  std::size_t DirectoryCount() const { return m_e.dirNames.size(); }
  std::size_t GatheredFileCount() const { return m_e.fileNames.size(); }

  // Bytes reserved by the directory index and by the gathered files.
  std::size_t DirectoryMemory() const {
    return Bytes(m_e.dirNames) + m_e.dirParents.capacity() * sizeof(std::uint64_t) + Bytes(m_e.dirIndex);
  }
  std::size_t FileMemory() const {
    return Bytes(m_e.fileNames) + m_e.fileParents.capacity() * sizeof(std::uint64_t) +
           m_e.fileCategories.capacity();
  }

 private:
  static std::size_t Bytes(const NameList& names) {
    return names.m_bytes.capacity() + names.m_ends.capacity() * sizeof(std::uint32_t);
  }
  static std::size_t Bytes(const ReferenceIndex& index) {
    return index.m_keys.capacity() * sizeof(std::uint64_t) + index.m_values.capacity() * sizeof(std::uint32_t);
  }

  const CMftEnum& m_e;
};

}  // namespace fsenum
