/*
 * Packs names end to end in one buffer, with end offsets marking the boundaries.
 */
#include "fsenum/NameList.h"

#include <limits>
#include <new>

namespace fsenum {

std::uint32_t NameList::Add(std::string_view name) {
  constexpr std::size_t kLimit = std::numeric_limits<std::uint32_t>::max();
  // Subtracting keeps the check itself from overflowing; every end offset must fit 32 bits.
  if (name.size() > kLimit - m_bytes.size() || m_ends.size() >= kLimit) throw std::bad_alloc();
  m_bytes.append(name);
  m_ends.push_back(static_cast<std::uint32_t>(m_bytes.size()));
  return static_cast<std::uint32_t>(m_ends.size() - 1);
}

void NameList::Clear() {
  // Swapping with a temporary frees the capacity that clear() would keep.
  std::string().swap(m_bytes);
  std::vector<std::uint32_t>().swap(m_ends);
}

}  // namespace fsenum
