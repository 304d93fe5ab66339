#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <unordered_map>

#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "platform/common/DigitGrouping.h"

namespace platform {

namespace {

std::atomic<locale_t> g_chosen{static_cast<locale_t>(0)};

// The locale the environment names, whatever setlocale() the process has called since.
locale_t UserLocale() {
  static const locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  }();
  const locale_t chosen = g_chosen.load();
  return chosen ? chosen : loc;
}

}  // namespace

std::wstring GroupDigits(std::int64_t value) {
  const locale_t loc = UserLocale();
  std::wstring separator;
  std::vector<int> sizes;
  bool repeatLast = true;
  if (loc) {
    const char* sep = nl_langinfo_l(THOUSEP, loc);
    const char* grouping = nl_langinfo_l(GROUPING, loc);
    if (sep != nullptr) separator = FromFsBytes(sep);
    for (const char* g = grouping; g != nullptr && *g != 0; ++g) {
      if (*g == CHAR_MAX || *g < 0) {
        repeatLast = false;
        break;
      }
      sizes.push_back(*g);
    }
  }
  return detail::GroupDigitsWith(value, separator, sizes, repeatLast);
}

std::optional<std::wstring> FormatLocaleDateFullYear(const CalendarTime& t) {
  const locale_t loc = UserLocale();
  if (!loc) return std::nullopt;
  const char* dateFormat = nl_langinfo_l(D_FMT, loc);
  const std::string given = dateFormat != nullptr && *dateFormat != 0 ? dateFormat : "%m/%d/%y";
  // The locale's own order and separators; only the two-digit year becomes the whole year.
  std::string format;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i] != '%' || i + 1 == given.size()) {
      format += given[i];
      continue;
    }
    char c = given[++i];
    if ((c == 'E' || c == 'O') && i + 1 < given.size() && given[i + 1] == 'y') c = given[++i];
    if (c == 'y') format += "%Y";
    else if (c == 'D') format += "%m/%d/%Y";
    else (format += '%') += c;
  }
  struct tm tm {};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  // The weekday and day of the year, in case the locale's format names them.
  struct tm probe = tm;
  if (timegm(&probe) != static_cast<time_t>(-1)) {
    tm.tm_wday = probe.tm_wday;
    tm.tm_yday = probe.tm_yday;
  }
  char buf[256];
  const size_t n = strftime_l(buf, sizeof buf, format.c_str(), &tm, loc);
  if (n == 0) return std::nullopt;
  return FromFsBytes(std::string_view(buf, n));
}

bool UseTextLocale(const char* name) {
  const locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
  if (!loc) return false;
  // Kept for the life of the process: a text may still be made with the previous one.
  g_chosen.store(loc);
  return true;
}

namespace {

// A name is read as runs: ASCII digits, or everything between them.
struct Run {
  enum Kind { kEnd, kDigits, kText } kind = kEnd;
  std::wstring_view text;
};

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

Run NextRun(std::wstring_view& rest) {
  if (rest.empty()) return {};
  const bool digits = IsDigit(rest[0]);
  std::size_t n = 1;
  while (n < rest.size() && IsDigit(rest[n]) == digits) ++n;
  Run run{digits ? Run::kDigits : Run::kText, rest.substr(0, n)};
  rest.remove_prefix(n);
  return run;
}

// A run as numbers that order as the runs do. Digits: the number of significant digits with the
// first 15 of them, then the rest 15 at a time (runs of one length line up). Text: its rank among
// the texts, above every digit element, so digits go before text at the same place.
constexpr std::uint64_t kDigitTag = 1ULL << 62;
constexpr std::uint64_t kTextTag = 2ULL << 62;
constexpr std::size_t kChunk = 15;  // 10^15 < 2^50

void AppendDigits(std::wstring_view run, std::vector<std::uint64_t>& out) {
  std::size_t zeros = 0;
  while (zeros + 1 < run.size() && run[zeros] == L'0') ++zeros;
  const std::wstring_view significant = run.substr(zeros);
  auto value = [](std::wstring_view d) {
    std::uint64_t v = 0;
    for (wchar_t c : d) v = v * 10 + static_cast<std::uint64_t>(c - L'0');
    return v;
  };
  const std::uint64_t length = std::min<std::size_t>(significant.size(), 4095);
  const std::size_t first = std::min(significant.size(), kChunk);
  out.push_back(kDigitTag | (length << 50) | value(significant.substr(0, first)));
  for (std::size_t at = first; at < significant.size(); at += kChunk) out.push_back(value(significant.substr(at, kChunk)));
}

void FoldInto(std::wstring_view text, std::wstring& out) {
  out.assign(text);
  for (auto& c : out) c = FoldCase(c);
}

int Collate(const std::wstring& a, const std::wstring& b, locale_t loc) {
  const int r = loc ? wcscoll_l(a.c_str(), b.c_str(), loc) : a.compare(b);
  return (r > 0) - (r < 0);
}

}  // namespace

int CompareNames(std::wstring_view a, std::wstring_view b) {
  const locale_t loc = UserLocale();
  std::vector<std::uint64_t> da, db;
  std::wstring fa, fb;
  for (;;) {
    const Run x = NextRun(a), y = NextRun(b);
    if (x.kind == Run::kEnd || y.kind == Run::kEnd) return (x.kind != Run::kEnd) - (y.kind != Run::kEnd);
    if (x.kind != y.kind) return x.kind == Run::kDigits ? -1 : 1;
    if (x.kind == Run::kDigits) {
      da.clear();
      db.clear();
      AppendDigits(x.text, da);
      AppendDigits(y.text, db);
      if (da != db) return da < db ? -1 : 1;
      continue;
    }
    FoldInto(x.text, fa);
    FoldInto(y.text, fb);
    if (fa == fb) continue;
    if (const int r = Collate(fa, fb, loc); r != 0) return r;
  }
}

std::vector<std::uint32_t> RankNames(const std::vector<std::wstring_view>& texts) {
  const locale_t loc = UserLocale();
  // Each text as its run elements, its text runs first numbered as met (folded, once per
  // distinct run), then ranked by the collation. A text equal to the one before (the folders of
  // one folder's files) takes that one's elements.
  std::unordered_map<std::wstring, std::uint32_t> runIds;
  std::vector<const std::wstring*> runs;
  std::vector<std::uint64_t> elements;
  elements.reserve(texts.size() * 3);  // most names: a text, a number, an extension
  std::vector<std::size_t> start(texts.size() + 1);
  std::vector<std::uint32_t> same(texts.size());  // the first of a row of equal texts
  std::wstring folded;
  for (std::size_t t = 0; t < texts.size(); ++t) {
    start[t] = elements.size();
    if (t > 0 && texts[t] == texts[t - 1]) {
      same[t] = same[t - 1];
      continue;
    }
    same[t] = static_cast<std::uint32_t>(t);
    std::wstring_view rest = texts[t];
    for (Run run = NextRun(rest); run.kind != Run::kEnd; run = NextRun(rest)) {
      if (run.kind == Run::kDigits) {
        AppendDigits(run.text, elements);
        continue;
      }
      FoldInto(run.text, folded);
      auto [it, added] = runIds.try_emplace(folded, static_cast<std::uint32_t>(runs.size()));
      if (added) runs.push_back(&it->first);
      elements.push_back(kTextTag | it->second);
    }
  }
  start[texts.size()] = elements.size();
  std::vector<std::uint32_t> runOrder(runs.size());
  for (std::uint32_t i = 0; i < runOrder.size(); ++i) runOrder[i] = i;
  std::sort(runOrder.begin(), runOrder.end(),
            [&](std::uint32_t x, std::uint32_t y) { return Collate(*runs[x], *runs[y], loc) < 0; });
  std::vector<std::uint32_t> runRank(runs.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < runOrder.size(); ++i) {
    if (i > 0 && Collate(*runs[runOrder[i - 1]], *runs[runOrder[i]], loc) != 0) ++rank;
    runRank[runOrder[i]] = rank;
  }
  // Only text elements have the top bits 10: a first digit element has 01, the further digit
  // elements are below 2^50.
  for (auto& e : elements)
    if ((e >> 62) == 2) e = kTextTag | runRank[e & 0xFFFFFFFFu];

  // The texts ordered by their elements: the first two of them side by side in memory, the rest
  // read only where those tie.
  struct Key {
    std::uint64_t first = 0, second = 0;
    std::uint32_t text = 0;
  };
  std::vector<Key> keys;
  keys.reserve(texts.size());
  for (std::size_t t = 0; t < texts.size(); ++t) {
    if (same[t] != t) continue;
    const std::size_t n = start[t + 1] - start[t];
    Key k;
    k.text = static_cast<std::uint32_t>(t);
    // A missing element is 0, below every element (a shorter text first).
    if (n > 0) k.first = elements[start[t]];
    if (n > 1) k.second = elements[start[t] + 1];
    keys.push_back(k);
  }
  auto rest = [&](const Key& x, const Key& y) {
    const auto bx = elements.begin() + static_cast<std::ptrdiff_t>(std::min(start[x.text] + 2, start[x.text + 1]));
    const auto by = elements.begin() + static_cast<std::ptrdiff_t>(std::min(start[y.text] + 2, start[y.text + 1]));
    const auto ex = elements.begin() + static_cast<std::ptrdiff_t>(start[x.text + 1]);
    const auto ey = elements.begin() + static_cast<std::ptrdiff_t>(start[y.text + 1]);
    const auto [mx, my] = std::mismatch(bx, ex, by, ey);
    if (mx == ex) return my == ey ? 0 : -1;
    if (my == ey) return 1;
    return *mx < *my ? -1 : 1;
  };
  auto compare = [&](const Key& x, const Key& y) {
    if (x.first != y.first) return x.first < y.first ? -1 : 1;
    if (x.second != y.second) return x.second < y.second ? -1 : 1;
    return rest(x, y);
  };
  std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) { return compare(x, y) < 0; });
  std::vector<std::uint32_t> rankOf(texts.size());
  rank = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && compare(keys[i - 1], keys[i]) != 0) ++rank;
    rankOf[keys[i].text] = rank;
  }
  for (std::size_t t = 0; t < texts.size(); ++t) rankOf[t] = rankOf[same[t]];
  return rankOf;
}

}  // namespace platform
