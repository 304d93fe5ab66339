#pragma once
// ReferenceIndex: file reference number (64-bit, compared whole) to a 32-bit index.
//
// The directory index of the NTFS enumerator holds one entry per directory of the volume and is
// asked once per level of every path it builds. An open-addressing table (linear probing, kept at
// most half full) costs 12 bytes per slot and no allocation per entry, where a node-based map
// would cost several times that.
//
// Contract
//   - Insert(key, value): false and nothing changed when the key is present (the first entry for
//     a key wins); otherwise stores it and returns true. Every key is allowed, 0 included.
//   - Find(key, value): true with the stored value when present.
//   - Clear() empties the table and gives the memory back.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fsenum {

class ReferenceIndex {
 public:
  bool Insert(std::uint64_t key, std::uint32_t value);
  bool Find(std::uint64_t key, std::uint32_t& value) const;
  std::size_t size() const { return m_count + (m_hasZero ? 1 : 0); }
  void Clear();

 private:
  friend class MftEnumProbe;  // the benchmark's memory figures
  std::size_t Slot(std::uint64_t key) const;
  void Grow();

  // Key 0 marks a free slot, so the entry for key 0 is kept beside the table.
  std::vector<std::uint64_t> m_keys;
  std::vector<std::uint32_t> m_values;
  std::size_t m_count = 0;
  bool m_hasZero = false;
  std::uint32_t m_zeroValue = 0;
};

}  // namespace fsenum
