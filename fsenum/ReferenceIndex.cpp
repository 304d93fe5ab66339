/*
 * Insert and Find share Slot, which returns either the key's own position or the free one ending
 * its probe run, so both compare the key found there. Key 0 bypasses the arrays. No single entry
 * is ever removed, so probe runs have no holes.
 */
#include "fsenum/ReferenceIndex.h"

namespace fsenum {

namespace {
// Reference numbers are record numbers in the low bits, a small sequence number in the high ones:
// mix them so that consecutive records spread over the table.
std::uint64_t Mix(std::uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdull;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ull;
  k ^= k >> 33;
  return k;
}
}  // namespace

std::size_t ReferenceIndex::Slot(std::uint64_t key) const {
  // Needs a non-empty table whose size is a power of two: 64, then doubled.
  const std::size_t mask = m_keys.size() - 1;
  std::size_t i = static_cast<std::size_t>(Mix(key)) & mask;
  while (m_keys[i] != 0 && m_keys[i] != key) i = (i + 1) & mask;
  return i;
}

void ReferenceIndex::Grow() {
  std::vector<std::uint64_t> keys;
  std::vector<std::uint32_t> values;
  keys.swap(m_keys);
  values.swap(m_values);
  const std::size_t size = keys.empty() ? 64 : keys.size() * 2;
  m_keys.assign(size, 0);
  m_values.assign(size, 0);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == 0) continue;
    // The mask changed with the size, so old positions no longer hold.
    const std::size_t slot = Slot(keys[i]);
    m_keys[slot] = keys[i];
    m_values[slot] = values[i];
  }
}

bool ReferenceIndex::Insert(std::uint64_t key, std::uint32_t value) {
  if (key == 0) {
    if (m_hasZero) return false;
    m_hasZero = true;
    m_zeroValue = value;
    return true;
  }
  // Growing first leaves free slots to end Slot's loop: at 64 slots the 32nd key fits, the 33rd
  // doubles to 128.
  if ((m_count + 1) * 2 > m_keys.size()) Grow();
  const std::size_t slot = Slot(key);
  if (m_keys[slot] == key) return false;
  m_keys[slot] = key;
  m_values[slot] = value;
  ++m_count;
  return true;
}

bool ReferenceIndex::Find(std::uint64_t key, std::uint32_t& value) const {
  if (key == 0) {
    if (m_hasZero) value = m_zeroValue;
    return m_hasZero;
  }
  if (m_keys.empty()) return false;
  const std::size_t slot = Slot(key);
  if (m_keys[slot] != key) return false;
  value = m_values[slot];
  return true;
}

void ReferenceIndex::Clear() {
  // Unlike clear(), the swap releases the capacity.
  std::vector<std::uint64_t>().swap(m_keys);
  std::vector<std::uint32_t>().swap(m_values);
  m_count = 0;
  m_hasZero = false;
}

}  // namespace fsenum
