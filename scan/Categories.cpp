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
std::size_t HashKey(std::wstring_view key) {
  std::size_t h = 1469598103934665603ull;
  for (wchar_t c : key) h = (h ^ static_cast<std::size_t>(c)) * 1099511628211ull;
  return h;
}

// "*.ext" with a plain extension: a text matches exactly when its last "." is followed by ext.
bool IsExtensionToken(std::wstring_view token) {
  if (token.size() < 2 || token[0] != L'*' || token[1] != L'.') return false;
  return token.substr(2).find_first_of(L"*?./") == std::wstring_view::npos;
}
}  // namespace

void CategoryTable::Add(const std::wstring& name, const std::wstring& patterns) {
  m_table[name] = patterns;
  Compile();
}

void CategoryTable::Compile() {
  m_order.clear();
  m_general.clear();
  std::vector<std::pair<std::wstring, int>> keys;
  for (const auto& [name, patterns] : m_table) {
    const int priority = static_cast<int>(m_order.size());
    m_order.push_back(&name);
    for (auto& token : SplitPatterns(patterns)) {
      if (IsExtensionToken(token))
        keys.emplace_back(platform::FoldCase(std::wstring_view(token).substr(2)), priority);
      else
        m_general.push_back({priority, std::move(token)});
    }
  }
  std::size_t size = 16;
  while (size < keys.size() * 4) size *= 2;
  m_slots.assign(size, Slot{});
  m_maxKey = 0;
  for (auto& [key, priority] : keys) {
    std::size_t i = HashKey(key) & (size - 1);
    while (m_slots[i].priority >= 0 && m_slots[i].key != key) i = (i + 1) & (size - 1);
    // The earliest category that lists the extension keeps it.
    if (m_slots[i].priority < 0 || priority < m_slots[i].priority) m_slots[i].priority = priority;
    m_maxKey = std::max(m_maxKey, key.size());
    m_slots[i].key = std::move(key);
  }
}

int CategoryTable::LookupFolded(std::wstring_view key) const {
  if (key.size() > m_maxKey || m_slots.empty()) return -1;
  const std::size_t mask = m_slots.size() - 1;
  for (std::size_t i = HashKey(key) & mask;; i = (i + 1) & mask) {
    const Slot& s = m_slots[i];
    if (s.priority < 0) return -1;
    if (s.key == key) return s.priority;
  }
}

const std::wstring* CategoryTable::MatchExtension(std::wstring_view ext) const {
  if (ext.size() > m_maxKey) return nullptr;
  wchar_t buf[64];
  std::wstring big;
  wchar_t* folded = buf;
  if (ext.size() > std::size(buf)) {
    big.resize(ext.size());
    folded = big.data();
  }
  for (std::size_t i = 0; i < ext.size(); ++i) folded[i] = platform::FoldCase(ext[i]);
  const int p = LookupFolded(std::wstring_view(folded, ext.size()));
  return p < 0 ? nullptr : m_order[static_cast<std::size_t>(p)];
}

const std::wstring* CategoryTable::MatchExtensionBytes(std::string_view ext) const {
  // A UTF-8 sequence has at least as many bytes as characters, so a longer ASCII run cannot be a
  // key, and a short one folds without decoding.
  wchar_t folded[64];
  if (ext.size() <= std::size(folded)) {
    std::size_t i = 0;
    for (; i < ext.size(); ++i) {
      const auto b = static_cast<unsigned char>(ext[i]);
      if (b >= 0x80) break;
      folded[i] = platform::FoldCase(static_cast<wchar_t>(b));
    }
    if (i == ext.size()) {
      if (ext.size() > m_maxKey) return nullptr;
      const int p = LookupFolded(std::wstring_view(folded, ext.size()));
      return p < 0 ? nullptr : m_order[static_cast<std::size_t>(p)];
    }
  }
  return MatchExtension(platform::FromFsBytes(ext));
}

const std::wstring* CategoryTable::Match(std::wstring_view text) const {
  int best = -1;
  const auto dot = text.rfind(L'.');
  if (dot != std::wstring_view::npos) {
    const std::wstring* hit = MatchExtension(text.substr(dot + 1));
    if (hit) best = static_cast<int>(std::find(m_order.begin(), m_order.end(), hit) - m_order.begin());
  }
  for (const auto& g : m_general) {
    if (best >= 0 && g.priority >= best) break;
    if (platform::MatchSpec(text, g.pattern)) {
      best = g.priority;
      break;
    }
  }
  return best < 0 ? nullptr : m_order[static_cast<std::size_t>(best)];
}

const std::wstring* CategoryTable::MatchByRule(std::wstring_view text) const {
  for (const auto& [name, patterns] : m_table)
    for (const auto& token : SplitPatterns(patterns))
      if (platform::MatchSpec(text, token)) return &name;
  return nullptr;
}

}  // namespace scan
