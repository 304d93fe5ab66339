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
  // The distinct texts; a text equal to the one before costs one comparison.
  std::unordered_map<std::wstring_view, std::uint32_t> ids;
  std::vector<std::wstring_view> distinct;
  std::vector<std::uint32_t> idOf(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0 && texts[i] == texts[i - 1]) {
      idOf[i] = idOf[i - 1];
      continue;
    }
    auto [it, added] = ids.try_emplace(texts[i], static_cast<std::uint32_t>(distinct.size()));
    if (added) distinct.push_back(texts[i]);
    idOf[i] = it->second;
  }
  ids = {};
  // Each distinct text as its run elements, its text runs first numbered as met (folded, once
  // per distinct run), then ranked by the collation.
  std::unordered_map<std::wstring, std::uint32_t> runIds;
  std::vector<const std::wstring*> runs;
  std::vector<std::uint64_t> elements;
  std::vector<std::size_t> start(distinct.size() + 1);
  std::wstring folded;
  for (std::size_t d = 0; d < distinct.size(); ++d) {
    start[d] = elements.size();
    std::wstring_view rest = distinct[d];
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
  start[distinct.size()] = elements.size();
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
  for (std::size_t d = 0; d < distinct.size(); ++d) {
    // Only text elements carry the tag bit alone at the top; digit chunks after the first are
    // below 2^50 and the first digit element has kDigitTag.
    for (std::size_t e = start[d]; e < start[d + 1]; ++e)
      if ((elements[e] >> 62) == 2) elements[e] = kTextTag | runRank[elements[e] & 0xFFFFFFFFu];
  }
  // The distinct texts ordered by their elements.
  auto less = [&](std::uint32_t x, std::uint32_t y) {
    return std::lexicographical_compare(elements.begin() + start[x], elements.begin() + start[x + 1],
                                        elements.begin() + start[y], elements.begin() + start[y + 1]);
  };
  auto equal = [&](std::uint32_t x, std::uint32_t y) {
    return std::equal(elements.begin() + start[x], elements.begin() + start[x + 1], elements.begin() + start[y],
                      elements.begin() + start[y + 1]);
  };
  std::vector<std::uint32_t> order(distinct.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), less);
  std::vector<std::uint32_t> rankOf(distinct.size());
  rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && !equal(order[i - 1], order[i])) ++rank;
    rankOf[order[i]] = rank;
  }
  for (auto& id : idOf) id = rankOf[id];
  return idOf;
}

}  // namespace platform
