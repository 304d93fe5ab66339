#include "scan/Categories.h"

#include <algorithm>

#include "platform/CaseFold.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "res/StringTable.h"

namespace scan {

const std::wstring& CategoryName(int index) {
  return res::LoadString(res::IDS_DOCUMENTS + static_cast<unsigned>(index));
}

const std::wstring& CategoryPatterns(int index) {
  return res::LoadString(res::IDS_DOCUMENTS_PATTERNS + static_cast<unsigned>(index));
}

int CategoryIndex(std::wstring_view name) {
  for (int i = 0; i < kCategoryCount; ++i)
    if (CategoryName(i) == name) return i;
  return -1;
}

std::vector<std::wstring> SplitPatterns(std::wstring_view list) {
  std::vector<std::wstring> tokens;
  std::size_t i = 0;
  for (;;) {
    while (i < list.size() && (list[i] == L' ' || list[i] == L';')) ++i;
    std::size_t end = i;
    while (end < list.size() && list[end] != L' ' && list[end] != L';') ++end;
    if (end == i) break;  // the first empty token ends the list
    tokens.emplace_back(list.substr(i, end - i));
    i = end;
  }
  return tokens;
}

namespace {
// "*.ext" with a plain extension: a text matches exactly when its last "." is followed by ext.
bool IsExtensionToken(std::wstring_view token) {
  if (token.size() < 2 || token[0] != L'*' || token[1] != L'.') return false;
  return token.substr(2).find_first_of(L"*?./") == std::wstring_view::npos;
}

// Extensions up to this length are folded on the stack.
constexpr std::size_t kShortExtension = 64;
}  // namespace

void CategoryTable::Add(const std::wstring& name, const std::wstring& patterns) {
  auto same = std::find_if(m_table.begin(), m_table.end(),
                           [&](const auto& entry) { return entry.first == name; });
  if (same != m_table.end()) {
    same->second = patterns;
  } else {
    // One of the four goes before every later one of the four and before every other name.
    const int index = CategoryIndex(name);
    auto at = m_table.end();
    if (index >= 0) {
      at = std::find_if(m_table.begin(), m_table.end(), [&](const auto& entry) {
        const int other = CategoryIndex(entry.first);
        return other < 0 || other > index;
      });
    }
    m_table.emplace(at, name, patterns);
  }
  Compile();
}

void CategoryTable::Compile() {
  m_order.clear();
  m_byExtension.clear();
  // Most names have an extension that is no key: with few keys per bucket most of those lookups
  // end at an empty bucket.
  m_byExtension.max_load_factor(0.25f);
  m_longestExtension = 0;
  m_general.clear();
  for (const auto& [name, patterns] : m_table) {
    const int priority = static_cast<int>(m_order.size());
    m_order.push_back(&name);
    for (auto& token : SplitPatterns(patterns)) {
      if (!IsExtensionToken(token)) {
        m_general.push_back({priority, std::move(token)});
        continue;
      }
      // Categories come in priority order: the first one to list an extension keeps it.
      std::wstring key = platform::FoldCase(std::wstring_view(token).substr(2));
      m_longestExtension = std::max(m_longestExtension, key.size());
      m_byExtension.emplace(std::move(key), priority);
    }
  }
  // The short ASCII keys again, packed into one number each, in a table of open addressing.
  std::size_t slots = 64;
  while (slots < m_byExtension.size() * 4) slots *= 2;
  m_ascii.assign(slots, AsciiSlot{});
  for (const auto& [key, priority] : m_byExtension) {
    std::uint64_t packed = 0;
    if (!PackAscii(key, packed)) continue;
    std::size_t at = AsciiSlotOf(packed);
    while (m_ascii[at].key != 0) at = (at + 1) & (m_ascii.size() - 1);
    m_ascii[at] = {packed, priority};
  }
}

// The folded extension's characters one byte each into a number, the first in the lowest byte;
// false unless it has 1 to 8 characters, all ASCII (no two such keys pack alike, none packs to 0).
bool CategoryTable::PackAscii(std::wstring_view folded, std::uint64_t& packed) {
  if (folded.empty() || folded.size() > 8) return false;
  packed = 0;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (folded[i] <= 0 || folded[i] >= 0x80) return false;
    packed |= static_cast<std::uint64_t>(folded[i]) << (8 * i);
  }
  return true;
}

std::size_t CategoryTable::AsciiSlotOf(std::uint64_t packed) const {
  return static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ull) >> 40) & (m_ascii.size() - 1);
}

int CategoryTable::FoldedExtensionPriority(std::wstring_view folded) const {
  const auto it = m_byExtension.find(folded);
  return it == m_byExtension.end() ? -1 : it->second;
}

int CategoryTable::ExtensionPriority(std::wstring_view ext) const {
  if (ext.size() > m_longestExtension) return -1;
  if (ext.size() > kShortExtension) return FoldedExtensionPriority(platform::FoldCase(ext));
  wchar_t folded[kShortExtension];
  for (std::size_t i = 0; i < ext.size(); ++i) folded[i] = platform::FoldCase(ext[i]);
  return FoldedExtensionPriority(std::wstring_view(folded, ext.size()));
}

const std::wstring* CategoryTable::MatchExtension(std::wstring_view ext) const {
  return Name(ExtensionPriority(ext));
}

const std::wstring* CategoryTable::MatchExtensionBytes(std::string_view ext) const {
  // Nearly every extension a walk meets is a few ASCII letters: folded and packed into one number
  // it is found, or not, in a probe or two. Every key such an extension can equal is in m_ascii.
  if (!ext.empty() && ext.size() <= 8 && !m_ascii.empty()) {
    std::uint64_t packed = 0;
    std::size_t i = 0;
    for (; i < ext.size(); ++i) {
      const auto c = static_cast<unsigned char>(ext[i]);
      if (c == 0 || c >= 0x80) break;
      packed |= static_cast<std::uint64_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) << (8 * i);
    }
    if (i == ext.size()) {
      for (std::size_t at = AsciiSlotOf(packed);; at = (at + 1) & (m_ascii.size() - 1)) {
        if (m_ascii[at].key == packed) return Name(m_ascii[at].priority);
        if (m_ascii[at].key == 0) return nullptr;
      }
    }
  }
  // An ASCII byte is a character of its own and folds without decoding; anything else is decoded.
  if (ext.size() <= kShortExtension) {
    wchar_t folded[kShortExtension];
    std::size_t i = 0;
    for (; i < ext.size() && static_cast<unsigned char>(ext[i]) < 0x80; ++i)
      folded[i] = platform::FoldCase(static_cast<wchar_t>(ext[i]));
    if (i == ext.size()) {
      if (ext.size() > m_longestExtension) return nullptr;
      return Name(FoldedExtensionPriority(std::wstring_view(folded, ext.size())));
    }
  }
  return MatchExtension(platform::FromFsBytes(ext));
}

const std::wstring* CategoryTable::Match(std::wstring_view text) const {
  const auto dot = text.rfind(L'.');
  int best = dot == std::wstring_view::npos ? -1 : ExtensionPriority(text.substr(dot + 1));
  // Only a token of an earlier category can still win over the extension's.
  for (const auto& g : m_general) {
    if (best >= 0 && g.priority >= best) break;
    if (platform::MatchSpec(text, g.pattern)) {
      best = g.priority;
      break;
    }
  }
  return Name(best);
}

const std::wstring* CategoryTable::MatchByRule(std::wstring_view text) const {
  for (const auto& [name, patterns] : m_table)
    for (const auto& token : SplitPatterns(patterns))
      if (platform::MatchSpec(text, token)) return &name;
  return nullptr;
}

}  // namespace scan
