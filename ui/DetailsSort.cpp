#include "ui/DetailsSort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "platform/CaseFold.h"
#include "platform/Path.h"
#include "platform/Text.h"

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

// Names as the store keeps them, the file system's bytes, compared as CompareNoCase compares their
// wide forms: ASCII bytes are the very characters, so a difference found before any other byte
// decides; from the first byte beyond ASCII on, the wide forms decide.
int CompareNameBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 0x80 || cb >= 0x80) return CompareNoCase(platform::FromFsBytes(a), platform::FromFsBytes(b));
    if (ca == cb) continue;
    const auto fa = static_cast<std::uint32_t>(platform::FoldCase(static_cast<wchar_t>(ca)));
    const auto fb = static_cast<std::uint32_t>(platform::FoldCase(static_cast<wchar_t>(cb)));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// What a sort orders by: an order-preserving key, then (names only) the text, then the position.
struct SortKey {
  std::uint64_t high = 0, low = 0;
  std::uint32_t index = 0;
};

// The first 16 characters of a name, folded, as two 64-bit numbers that order as the texts do: a
// folded character below 0x80 is one byte (texts never hold NUL, so a shorter text's zero fill
// sorts first); any other ends the key with 0xFF, above every such byte, and the texts decide.
// Read from the name's bytes: up to the first byte beyond ASCII they are its characters.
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

// The same from a name's bytes: while they are ASCII they are its characters; a name with other
// bytes among its first 16 is decoded (a character beyond ASCII may fold into it).
void PrefixKey(std::string_view name, SortKey& key) {
  const std::size_t n = std::min<std::size_t>(16, name.size());
  for (std::size_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(name[i]) >= 0x80) return PrefixKey(std::wstring_view(platform::FromFsBytes(name)), key);
  unsigned char bytes[16] = {};
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c == 0) {
      bytes[i] = 0xFF;
      break;
    }
    bytes[i] = static_cast<unsigned char>(platform::FoldCase(static_cast<wchar_t>(c)));
  }
  for (int i = 0; i < 8; ++i) {
    key.high = key.high << 8 | bytes[i];
    key.low = key.low << 8 | bytes[8 + i];
  }
}

// The rank of each of `count` texts (text(i) gives the i-th) among the distinct texts, by
// CompareNoCase; texts that compare equal share a rank. Few distinct texts (folders, type names)
// make this cheap for any number of records; a text equal to the one before costs one comparison.
template <typename Text>
std::vector<std::uint32_t> RankTexts(std::size_t count, Text text) {
  std::unordered_map<std::wstring_view, std::uint32_t> ids;
  std::vector<std::wstring_view> distinct;
  std::vector<std::uint32_t> idOf(count);
  std::wstring_view previous;
  for (std::size_t i = 0; i < count; ++i) {
    const std::wstring_view t = text(i);
    if (i > 0 && t == previous) {
      idOf[i] = idOf[i - 1];
      continue;
    }
    previous = t;
    auto [it, added] = ids.try_emplace(t, static_cast<std::uint32_t>(distinct.size()));
    if (added) distinct.push_back(t);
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

int CompareItems(const DetailsRow& firstRow, const DetailsRow& secondRow, std::uint32_t param) {
  const int column = static_cast<int>(param & 0xFFFFu);
  const bool ascending = (param >> 16) != 0;
  const FileProperty& first = firstRow.record;
  const FileProperty& second = secondRow.record;
  int r = 0;
  switch (column) {
    case kColumnName: r = CompareNoCase(first.GetName(), second.GetName()); break;
    case kColumnPath: r = CompareNoCase(first.GetFolder(), second.GetFolder()); break;
    case kColumnType: r = CompareNoCase(firstRow.type, secondRow.type); break;
    case kColumnSize: r = first.Size == second.Size ? 0 : (first.Size > second.Size ? 1 : -1); break;
    case kColumnModified: r = CompareTimes(first.Modified, second.Modified); break;
    default: r = 0; break;
  }
  return ascending ? r : -r;
}

void SortRecords(const output::ScanResults& store, const std::vector<const output::Record*>& records,
                 const RowTypes& types, std::vector<std::uint32_t>& order, int column, bool ascending) {
  if (column < 0 || column >= kDetailsColumns || order.size() != records.size()) return;
  if (column == kColumnType && types.Rows() != records.size()) return;
  // One row per record, in the records' own order: the walk through memory stays sequential, and
  // records of one folder (or one kind) follow each other, which the ranking of texts exploits.
  // `position` is the row's present place, so that equal rows keep their order.
  struct Row {
    std::uint64_t high = 0, low = 0;
    std::uint32_t index = 0, position = 0;
  };
  std::vector<Row> rows(records.size());
  for (std::uint32_t position = 0; position < order.size(); ++position) {
    rows[order[position]].index = order[position];
    rows[order[position]].position = position;
  }
  bool textTies = false;  // equal keys still need the names compared
  if (column == kColumnName) {
    SortKey k;
    for (std::size_t i = 0; i < records.size(); ++i) {
      k.high = k.low = 0;
      PrefixKey(records[i]->Name(), k);
      rows[i].high = k.high;
      rows[i].low = k.low;
    }
    textTies = true;
  } else if (column == kColumnType) {
    // Type names are kept per kind: the few kinds are ranked, and each row takes its kind's rank.
    const std::vector<std::wstring>& names = types.Names();
    const std::vector<std::uint32_t> rankOfKind =
        RankTexts(names.size(), [&](std::size_t k) -> std::wstring_view { return names[k]; });
    for (std::size_t i = 0; i < records.size(); ++i) rows[i].high = rankOfKind[types.KindOf(i)];
  } else if (column == kColumnPath) {
    // GetFolder of a path depends on its folder alone when it has a name: it is made once per
    // folder. A record without a name (no path a walk reports) takes its own. A deque keeps its
    // strings in place as it grows.
    std::deque<std::wstring> made;
    std::unordered_map<std::uint32_t, std::wstring_view> folderText;
    std::uint32_t lastFolder = output::kNoFolder;
    std::wstring_view last;
    auto text = [&](std::size_t i) -> std::wstring_view {
      const output::Record& r = *records[i];
      if (r.nameLength == 0) {
        made.push_back(store.Property(r).GetFolder());
        return made.back();
      }
      if (r.folder == lastFolder) return last;
      auto [it, added] = folderText.try_emplace(r.folder);
      if (added) {
        FileProperty probe;
        probe.Path = platform::FromFsBytes(store.FolderText(r.folder)) + L"x";
        made.push_back(probe.GetFolder());
        it->second = made.back();
      }
      lastFolder = r.folder;
      last = it->second;
      return last;
    };
    const std::vector<std::uint32_t> ranks = RankTexts(records.size(), text);
    for (std::size_t i = 0; i < records.size(); ++i) rows[i].high = ranks[i];
  } else if (column == kColumnSize) {
    for (std::size_t i = 0; i < records.size(); ++i) rows[i].high = OrderedBits(records[i]->size);
  } else {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const scan::OleDateTime t = records[i]->Modified();
      // Dates that are not valid go after every valid one, all equal.
      rows[i].high = IsValidTime(t) ? 0 : 1;
      rows[i].low = IsValidTime(t) ? OrderedBits(t.TimeValue()) : 0;
    }
  }

  // Two sorts: the keys alone decide every column but Name, whose comparison stays out of their
  // inner loop.
  auto keyOrder = [](const Row& a, const Row& b) -> int {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return 0;
  };
  auto by = [&](auto columnOrder) {
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
      const int r = columnOrder(a, b);
      if (r != 0) return ascending ? r < 0 : r > 0;
      return a.position < b.position;
    });
  };
  if (textTies)
    by([&](const Row& a, const Row& b) {
      const int r = keyOrder(a, b);
      return r != 0 ? r : CompareNameBytes(records[a.index]->Name(), records[b.index]->Name());
    });
  else
    by(keyOrder);
  for (std::size_t i = 0; i < rows.size(); ++i) order[i] = rows[i].index;
}

}  // namespace ui
