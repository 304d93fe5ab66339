#include "ui/DetailsSort.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "platform/CaseFold.h"
#include "platform/Locale.h"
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
    case kColumnName: r = platform::CompareNames(first.GetName(), second.GetName()); break;
    case kColumnPath: r = platform::CompareNames(first.GetFolder(), second.GetFolder()); break;
    case kColumnType: r = CompareNoCase(firstRow.type, secondRow.type); break;
    case kColumnSize: r = first.Size == second.Size ? 0 : (first.Size > second.Size ? 1 : -1); break;
    case kColumnModified: r = CompareTimes(first.Modified, second.Modified); break;
    default: r = 0; break;
  }
  return ascending ? r : -r;
}

namespace {

// The rank of each record's text for a Name, Path or Type sort (the column), records read in
// their own order: records of one folder (or one kind) follow each other, which the ranking of
// texts exploits.
std::vector<std::uint32_t> TextRanks(const output::ScanResults& store,
                                     const std::vector<const output::Record*>& records, const RowTypes& types,
                                     int column) {
  if (column == kColumnName) {
    // The names' wide forms, one at a time: the locale's order is a matter of characters. Asked
    // for from several threads at once: this only reads the records.
    return platform::RankNames(records.size(), [&](std::size_t i, std::wstring& wide) -> std::wstring_view {
      const std::string_view name = records[i]->Name();
      // ASCII bytes are their characters; a name with any other byte is decoded whole.
      wide.resize(name.size());
      for (std::size_t n = 0; n < name.size(); ++n) {
        if (static_cast<unsigned char>(name[n]) >= 0x80) {
          wide = platform::FromFsBytes(name);
          break;
        }
        wide[n] = static_cast<wchar_t>(name[n]);
      }
      return wide;
    });
  }
  if (column == kColumnType) {
    // Type names are kept per kind: the few kinds are ranked, and each row takes its kind's rank.
    const std::vector<std::wstring>& names = types.Names();
    const std::vector<std::uint32_t> rankOfKind =
        RankTexts(names.size(), [&](std::size_t k) -> std::wstring_view { return names[k]; });
    std::vector<std::uint32_t> ranks(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) ranks[i] = rankOfKind[types.KindOf(i)];
    return ranks;
  }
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
  std::vector<std::wstring_view> folders(records.size());
  for (std::size_t i = 0; i < records.size(); ++i) folders[i] = text(i);
  return platform::RankNames(folders);
}

}  // namespace

void SortRecords(const output::ScanResults& store, const std::vector<const output::Record*>& records,
                 const RowTypes& types, std::vector<std::uint32_t>& order, int column, bool ascending) {
  if (column < 0 || column >= kDetailsColumns || order.size() != records.size()) return;
  if (column == kColumnType && types.Rows() != records.size()) return;
  if (column == kColumnName || column == kColumnPath || column == kColumnType) {
    const std::vector<std::uint32_t> ranks = TextRanks(store, records, types, column);
    // Ranks are dense and below the number of texts ranked: one counting pass over the rows in
    // their present order keeps equal rows in that order, where a comparison sort would cost
    // n log n more.
    std::uint32_t top = 0;
    for (const std::uint32_t r : ranks) top = std::max(top, r);
    auto key = [&](std::uint32_t index) { return ascending ? ranks[index] : top - ranks[index]; };
    std::vector<std::uint32_t> next(static_cast<std::size_t>(top) + 2, 0);
    for (std::uint32_t index = 0; index < ranks.size(); ++index) ++next[key(index) + 1];
    for (std::size_t k = 1; k < next.size(); ++k) next[k] += next[k - 1];
    std::vector<std::uint32_t> sorted(order.size());
    for (const std::uint32_t index : order) sorted[next[key(index)]++] = index;
    order = std::move(sorted);
    return;
  }
  // One row per record, in the records' own order: the walk through memory stays sequential.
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
  if (column == kColumnSize) {
    for (std::size_t i = 0; i < records.size(); ++i) rows[i].high = OrderedBits(records[i]->size);
  } else {
    for (std::size_t i = 0; i < records.size(); ++i) {
      const scan::OleDateTime t = records[i]->Modified();
      // Dates that are not valid go after every valid one, all equal.
      rows[i].high = IsValidTime(t) ? 0 : 1;
      rows[i].low = IsValidTime(t) ? OrderedBits(t.TimeValue()) : 0;
    }
  }
  auto columnOrder = [](const Row& a, const Row& b) -> int {
    if (a.high != b.high) return a.high < b.high ? -1 : 1;
    if (a.low != b.low) return a.low < b.low ? -1 : 1;
    return 0;
  };
  std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
    const int r = columnOrder(a, b);
    if (r != 0) return ascending ? r < 0 : r > 0;
    return a.position < b.position;
  });
  for (std::size_t i = 0; i < rows.size(); ++i) order[i] = rows[i].index;
}

}  // namespace ui
