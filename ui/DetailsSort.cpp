#include "ui/DetailsSort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "platform/CaseFold.h"
#include "platform/Path.h"

namespace ui {

namespace {
using scan::FileProperty;

int CompareNoCase(std::wstring_view a, std::wstring_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] == b[i]) continue;
    const auto fa = static_cast<std::uint32_t>(platform::FoldCase(a[i]));
    const auto fb = static_cast<std::uint32_t>(platform::FoldCase(b[i]));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsValidTime(const scan::OleDateTime& t) {
  return t.GetStatus() == scan::OleDateTime::valid && !std::isnan(t.TimeValue());
}

int CompareTimes(const scan::OleDateTime& a, const scan::OleDateTime& b) {
  const bool va = IsValidTime(a), vb = IsValidTime(b);
  if (va && vb) {
    const double ta = a.TimeValue(), tb = b.TimeValue();
    return ta == tb ? 0 : (ta < tb ? -1 : 1);
  }
  if (va != vb) return va ? -1 : 1;
  return 0;
}

// The name and folder as views into Path, equal to GetName and GetFolder for every path an
// enumerator builds ("<folder>/<name>"); other forms return false and take the accessors.
std::wstring_view NameView(const FileProperty& r) { return platform::FindFileName(r.Path); }

bool FolderView(const FileProperty& r, std::wstring_view& folder) {
  const std::wstring_view p = r.Path;
  if (p.empty() || p.back() == platform::kPathSeparator) return false;
  const auto slash = p.rfind(platform::kPathSeparator);
  if (slash == std::wstring_view::npos) return false;
  if (slash > 0 && p[slash - 1] == platform::kPathSeparator) return false;
  folder = p.substr(0, slash + 1);
  return true;
}

// What a sort orders by: an order-preserving key, then (names only) the text, then the position.
struct SortKey {
  std::uint64_t high = 0, low = 0;
  std::uint32_t index = 0;
};

// The first 16 characters of a name, folded, as two 64-bit numbers that order as the texts do: a
// folded character below 0x80 is one byte (texts never hold NUL, so a shorter text's zero fill
// sorts first); any other ends the key with 0xFF, above every such byte, and the texts decide.
void PrefixKey(std::wstring_view text, SortKey& key) {
  unsigned char bytes[16] = {};
  for (std::size_t i = 0; i < 16 && i < text.size(); ++i) {
    const auto folded = static_cast<std::uint32_t>(platform::FoldCase(text[i]));
    if (folded >= 0x80 || folded == 0) {
      bytes[i] = 0xFF;
      break;
    }
    bytes[i] = static_cast<unsigned char>(folded);
  }
  for (int i = 0; i < 8; ++i) {
    key.high = key.high << 8 | bytes[i];
    key.low = key.low << 8 | bytes[8 + i];
  }
}

// The rank of each text among the distinct texts, by CompareNoCase; texts that compare equal share
// a rank. Few distinct texts (folders, type names) make this cheap for any number of records.
std::vector<std::uint32_t> RankTexts(const std::vector<std::wstring_view>& texts) {
  std::unordered_map<std::wstring_view, std::uint32_t> ids;
  std::vector<std::wstring_view> distinct;
  std::vector<std::uint32_t> idOf(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && texts[i] == texts[i - 1]) {
      idOf[i] = idOf[i - 1];
      continue;
    }
    auto [it, added] = ids.emplace(texts[i], static_cast<std::uint32_t>(distinct.size()));
    if (added) distinct.push_back(texts[i]);
    idOf[i] = it->second;
  }
  std::vector<std::uint32_t> order(distinct.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return CompareNoCase(distinct[a], distinct[b]) < 0; });
  std::vector<std::uint32_t> rankOfId(distinct.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && CompareNoCase(distinct[order[i - 1]], distinct[order[i]]) != 0) ++rank;
    rankOfId[order[i]] = rank;
  }
  for (auto& id : idOf) id = rankOfId[id];
  return idOf;
}

std::uint64_t OrderedBits(std::int64_t v) { return static_cast<std::uint64_t>(v) ^ (1ULL << 63); }

std::uint64_t OrderedBits(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v + 0.0);  // -0.0 becomes 0.0
  return (bits >> 63) ? ~bits : bits | (1ULL << 63);
}
}  // namespace

int CompareItems(const FileProperty& first, const FileProperty& second, std::uint32_t param) {
  const int column = static_cast<int>(param & 0xFFFFu);
  const bool ascending = (param >> 16) != 0;
  int r = 0;
  switch (column) {
    case kColumnName: r = CompareNoCase(first.GetName(), second.GetName()); break;
    case kColumnPath: r = CompareNoCase(first.GetFolder(), second.GetFolder()); break;
    case kColumnType: r = CompareNoCase(first.TypeName, second.TypeName); break;
    case kColumnSize: r = first.Size == second.Size ? 0 : (first.Size > second.Size ? 1 : -1); break;
    case kColumnModified: r = CompareTimes(first.Modified, second.Modified); break;
    default: r = 0; break;
  }
  return ascending ? r : -r;
}

std::vector<FileProperty*> SortRecords(const std::vector<FileProperty*>& records, int column, bool ascending) {
  if (column < 0 || column >= kDetailsColumns) return records;
  std::vector<SortKey> keys(records.size());
  for (std::uint32_t i = 0; i < keys.size(); ++i) keys[i].index = i;

  bool textTies = false;  // equal keys still need the names compared
  if (column == kColumnName) {
    for (std::size_t i = 0; i < records.size(); ++i) PrefixKey(NameView(*records[i]), keys[i]);
    textTies = true;
  } else if (column == kColumnPath || column == kColumnType) {
    // Folders that are not views of their path (unusual forms) are made once and kept here; a
    // deque keeps its strings in place as it grows.
    std::deque<std::wstring> made;
    std::vector<std::wstring_view> texts(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (column == kColumnType) {
        texts[i] = records[i]->TypeName;
      } else if (!FolderView(*records[i], texts[i])) {
        made.push_back(records[i]->GetFolder());
        texts[i] = made.back();
      }
    }
    const std::vector<std::uint32_t> ranks = RankTexts(texts);
    for (std::size_t i = 0; i < records.size(); ++i) keys[i].high = ranks[i];
  } else if (column == kColumnSize) {
    for (std::size_t i = 0; i < records.size(); ++i) keys[i].high = OrderedBits(records[i]->Size);
  } else {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const scan::OleDateTime& t = records[i]->Modified;
      // Dates that are not valid go after every valid one, all equal.
      keys[i].high = IsValidTime(t) ? 0 : 1;
      keys[i].low = IsValidTime(t) ? OrderedBits(t.TimeValue()) : 0;
    }
  }

  auto columnOrder = [&](const SortKey& a, const SortKey& b) -> int {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    if (!textTies) return 0;
    return CompareNoCase(NameView(*records[a.index]), NameView(*records[b.index]));
  };
  std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
    const int r = columnOrder(a, b);
    if (r != 0) return ascending ? r < 0 : r > 0;
    return a.index < b.index;
  });
  std::vector<FileProperty*> sorted(records.size());
  for (std::size_t i = 0; i < keys.size(); ++i) sorted[i] = records[keys[i].index];
  return sorted;
}

}  // namespace ui
