#pragma once
// NameList: many short names in one block of memory.
//
// The NTFS enumerator keeps the name of every directory of a volume and of every matching file
// until the whole file table has been read; on a large volume that is millions of names. Each
// name is kept as its file-system bytes (UTF-8, see platform/Text.h) in one shared buffer, plus
// the 4-byte offset where it ends: no per-name allocation, no per-name header.
//
// Contract
//   - Add(name) appends a copy and returns its index (0, 1, 2, ... in order of addition).
//   - operator[](i) views name i; the view stays valid until the next Add or Clear.
//   - Clear() forgets every name and gives the memory back.
//   - The buffer holds at most 4 GiB of name bytes; adding past that throws std::bad_alloc, like
//     any other exhausted memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fsenum {

class NameList {
 public:
  std::uint32_t Add(std::string_view name);
  std::string_view operator[](std::size_t i) const {
    const std::uint32_t begin = i == 0 ? 0 : m_ends[i - 1];
    return std::string_view(m_bytes.data() + begin, m_ends[i] - begin);
  }
  std::size_t size() const { return m_ends.size(); }
  bool empty() const { return m_ends.empty(); }
  void Clear();

 private:
  friend class MftEnumProbe;  // the benchmark's memory figures
  std::string m_bytes;
  std::vector<std::uint32_t> m_ends;
};

}  // namespace fsenum
