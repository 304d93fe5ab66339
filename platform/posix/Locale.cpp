#include "platform/Locale.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <wchar.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "platform/common/DigitGrouping.h"
#include "platform/posix/CalendarFormat.h"
#include "platform/posix/NameElements.h"

namespace platform {

namespace {

using detail::Elements;
using detail::ElementOrder;
using detail::OrderByElements;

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
  return posix::FormatCalendar(t, format.c_str(), loc);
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
// first 15 of them, then the rest 15 at a time, each plus one (runs of one length line up, and no
// element is 0, which stands for the end of a name). Text: its rank among the texts, above every
// digit element, so digits go before text at the same place.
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
  if (significant.size() <= kChunk) {  // most numbers: one element
    out.push_back(kDigitTag | (std::uint64_t{significant.size()} << 50) | value(significant));
    return;
  }
  const std::uint64_t length = std::min<std::size_t>(significant.size(), 4095);
  const std::size_t first = std::min(significant.size(), kChunk);
  out.push_back(kDigitTag | (length << 50) | value(significant.substr(0, first)));
  for (std::size_t at = first; at < significant.size(); at += kChunk)
    out.push_back(value(significant.substr(at, kChunk)) + 1);
}

void FoldInto(std::wstring_view text, std::wstring& out) {
  out.assign(text);
  for (auto& c : out) c = FoldCase(c);
}

int Collate(const wchar_t* a, std::size_t na, const wchar_t* b, std::size_t nb, locale_t loc) {
  // The C library reads up to a NUL, which a folded run ends with.
  const int r = loc ? wcscoll_l(a, b, loc) : std::wstring_view(a, na).compare(std::wstring_view(b, nb));
  return (r > 0) - (r < 0);
}

// The folded text runs of many names, each kept once: their characters one after another, each
// run followed by a NUL, found again through an open-addressing table of their hashes.
class RunSet {
 public:
  // The hash of a text: HashStep over its characters from kHashStart.
  static constexpr std::uint64_t kHashStart = 14695981039346656037ULL;
  static std::uint64_t HashStep(std::uint64_t h, wchar_t c) {
    return (h ^ static_cast<std::uint32_t>(c)) * 1099511628211ULL;
  }

  // The number of the run `folded` whose hash is `hash`, added when it is new.
  std::uint32_t Intern(std::wstring_view folded, std::uint64_t hash) {
    std::size_t i = Slot(hash);
    for (; m_slots[i] != 0; i = (i + 1) & (m_slots.size() - 1)) {
      const std::uint32_t id = m_slots[i] - 1;
      if (m_hashes[id] == hash && Equal(Text(id), folded)) return id;
    }
    const auto id = static_cast<std::uint32_t>(m_hashes.size());
    m_chars.insert(m_chars.end(), folded.begin(), folded.end());
    m_chars.push_back(L'\0');
    m_end.push_back(m_chars.size());
    m_hashes.push_back(hash);
    m_slots[i] = id + 1;
    if (m_hashes.size() * 2 > m_slots.size()) Grow();
    return id;
  }

  // The number of run `id` of `other`, added when it is new.
  std::uint32_t Intern(const RunSet& other, std::uint32_t id) { return Intern(other.Text(id), other.m_hashes[id]); }

  std::size_t size() const { return m_hashes.size(); }
  std::wstring_view Text(std::uint32_t id) const {
    const std::size_t begin = id == 0 ? 0 : m_end[id - 1];
    return std::wstring_view(m_chars.data() + begin, m_end[id] - begin - 1);
  }
  int Collate(std::uint32_t a, std::uint32_t b, locale_t loc) const {
    const std::wstring_view x = Text(a), y = Text(b);
    return platform::Collate(x.data(), x.size(), y.data(), y.size(), loc);
  }

 private:
  // Runs are short: a loop beats a call to the library's comparison.
  static bool Equal(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) return false;
    return true;
  }
  std::size_t Slot(std::uint64_t hash) const { return (hash * 0x9E3779B97F4A7C15ULL) >> m_shift; }
  void Grow() {
    m_slots.assign(m_slots.size() * 2, 0);
    --m_shift;
    for (std::uint32_t id = 0; id < m_hashes.size(); ++id) {
      std::size_t i = Slot(m_hashes[id]);
      while (m_slots[i] != 0) i = (i + 1) & (m_slots.size() - 1);
      m_slots[i] = id + 1;
    }
  }

  std::vector<wchar_t> m_chars;
  std::vector<std::size_t> m_end;  // where each run's NUL ends
  std::vector<std::uint64_t> m_hashes;
  std::vector<std::uint32_t> m_slots = std::vector<std::uint32_t>(1024, 0);  // a run's number + 1
  int m_shift = 64 - 10;
};

// Whether `loc` collates by character codes alone (the C and C.UTF-8 locales: glibc's wcscoll
// is then wcscmp, as it is for a locale without collation rules).
bool CollatesByCode(locale_t loc) {
#ifdef __GLIBC__
  const auto rules = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(_NL_COLLATE_NRULES, loc)));
  return rules == 0;
#else
  (void)loc;
  return false;
#endif
}

// The runs ordered by the beginnings of their collation keys (wcsxfrm_l), which nearly always
// order as the collation does, at the cost of one key per run instead of log n collations; runs
// whose keys begin alike ordered by the collation itself. Empty when a key cannot be made.
std::vector<std::uint32_t> OrderByCollationKeys(const RunSet& runs, locale_t loc) {
  constexpr std::size_t kFirst = 8;
  struct Start {
    std::uint64_t w[kFirst / 2] = {};  // two weights each, the first above; 0 after the key's end
    std::uint32_t run = 0;
  };
  std::vector<Start> starts(runs.size());
  std::vector<wchar_t> key(64);
  for (std::uint32_t id = 0; id < runs.size(); ++id) {
    const wchar_t* text = runs.Text(id).data();
    errno = 0;
    std::size_t n = wcsxfrm_l(key.data(), text, key.size(), loc);
    if (errno == 0 && n >= key.size()) {
      key.resize(n + 1);
      n = wcsxfrm_l(key.data(), text, key.size(), loc);
    }
    if (errno != 0 || n >= key.size()) return {};
    for (std::size_t i = 0; i < std::min(n, kFirst); ++i)
      starts[id].w[i / 2] |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(key[i])) << (i % 2 ? 0 : 32);
    starts[id].run = id;
  }
  auto alike = [](const Start& x, const Start& y) { return std::equal(x.w, x.w + kFirst / 2, y.w); };
  std::sort(starts.begin(), starts.end(), [](const Start& x, const Start& y) {
    return std::lexicographical_compare(x.w, x.w + kFirst / 2, y.w, y.w + kFirst / 2);
  });
  for (std::size_t i = 0; i < starts.size();) {
    std::size_t j = i + 1;
    while (j < starts.size() && alike(starts[i], starts[j])) ++j;
    if (j - i > 1) {
      std::sort(starts.begin() + static_cast<std::ptrdiff_t>(i), starts.begin() + static_cast<std::ptrdiff_t>(j),
                [&](const Start& x, const Start& y) { return runs.Collate(x.run, y.run, loc) < 0; });
    }
    i = j;
  }
  std::vector<std::uint32_t> order(runs.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = starts[i].run;
  return order;
}

// The rank of each distinct run in the collation. Where the locale collates by character codes,
// the runs are sorted by their first characters, which decide most comparisons with a few integer
// comparisons where a collation call would look at both texts again each time; runs whose first
// characters agree are collated in full. Any other locale's runs are ordered by their collation
// keys where the collation confirms that order, else sorted by the collation: glibc's keys
// (wcsxfrm) do not always order as its comparison (wcscoll) does, around combining marks, so they
// cannot stand in for it.
std::vector<std::uint32_t> RankRuns(const RunSet& runs, locale_t loc) {
  constexpr std::size_t kFirst = 6;
  struct Key {
    std::uint64_t w[kFirst / 2] = {};  // two characters each, the first above; 0 after the run's end
    bool keyed = false;                // `w` is the beginning of the run
    bool whole = false;                // ... and all of it
    std::uint32_t run = 0;
  };
  const bool byCode = loc != static_cast<locale_t>(0) && CollatesByCode(loc);
  std::vector<std::uint32_t> rankOf(runs.size());
  if (loc != static_cast<locale_t>(0) && !byCode) {
    // The order of the keys, where the collation confirms it: each run collates at or before the
    // next (glibc's keys and collation disagree around combining marks, so this is checked).
    const std::vector<std::uint32_t> order = OrderByCollationKeys(runs, loc);
    bool confirmed = !order.empty();
    std::uint32_t rank = 0;
    for (std::size_t i = 0; confirmed && i < order.size(); ++i) {
      const int r = i == 0 ? 0 : runs.Collate(order[i - 1], order[i], loc);
      confirmed = r <= 0;
      if (r < 0) ++rank;
      rankOf[order[i]] = rank;
    }
    if (confirmed) return rankOf;
  }
  std::vector<Key> keys(runs.size());
  for (std::uint32_t id = 0; id < runs.size(); ++id) {
    Key& k = keys[id];
    k.run = id;
    if (!byCode) continue;
    // As the C library reads it: up to a NUL.
    std::wstring_view text = runs.Text(id);
    text = text.substr(0, std::min(text.size(), text.find(L'\0')));
    for (std::size_t i = 0; i < std::min(text.size(), kFirst); ++i)
      k.w[i / 2] |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(text[i])) << (i % 2 ? 0 : 32);
    k.keyed = true;
    k.whole = text.size() <= kFirst;
  }
  auto compare = [&](const Key& x, const Key& y) {
    if (x.keyed && y.keyed) {
      for (std::size_t i = 0; i < kFirst / 2; ++i)
        if (x.w[i] != y.w[i]) return x.w[i] < y.w[i] ? -1 : 1;
      if (x.whole && y.whole) return 0;
    }
    return runs.Collate(x.run, y.run, loc);
  };
  std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) { return compare(x, y) < 0; });
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && compare(keys[i - 1], keys[i]) != 0) ++rank;
    rankOf[keys[i].run] = rank;
  }
  return rankOf;
}

// Texts are read in pieces of at least this many, at most this many pieces side by side: enough
// to pay for a thread, few enough to leave the machine to others.
constexpr std::size_t kPieceTexts = 16384;
constexpr std::size_t kMostPieces = 4;

// The elements of the texts [begin, end): their text runs numbered in `runs` as met.
struct Piece {
  std::size_t begin = 0, end = 0;
  RunSet runs;
  std::vector<std::uint64_t> values;
  std::vector<std::size_t> start;       // where each text's elements begin in `values`
  std::vector<std::uint32_t> distinct;  // the texts that are not the one before again
};

// Reads the piece's texts from `text`, and sets same[t] for each: the first of its row of equal
// texts (a text equal to the one before, as the folders of one folder's files, takes that one's
// elements).
void ReadTexts(const NameSource& text, Piece& piece, std::vector<std::uint32_t>& same) {
  const std::size_t count = piece.end - piece.begin;
  piece.values.reserve(count * 3);  // most names: a text, a number, an extension
  piece.start.resize(count);
  piece.distinct.reserve(count);
  std::wstring folded;
  // The source writes a text into one of them while the one before may still lie in the other.
  std::wstring buffers[2];
  std::wstring_view previous;
  for (std::size_t t = piece.begin; t < piece.end; ++t) {
    piece.start[t - piece.begin] = piece.values.size();
    const std::wstring_view name = text(t, buffers[t % 2]);
    if (t > piece.begin && name.size() == previous.size() && (name.data() == previous.data() || name == previous)) {
      same[t] = same[t - 1];
      previous = name;
      continue;
    }
    previous = name;
    same[t] = static_cast<std::uint32_t>(t);
    piece.distinct.push_back(static_cast<std::uint32_t>(t));
    if (folded.size() < name.size()) folded.resize(name.size());
    // The runs as NextRun reads them; a text run folded and hashed in the same pass.
    for (std::size_t i = 0; i < name.size();) {
      std::size_t j = i + 1;
      if (IsDigit(name[i])) {
        while (j < name.size() && IsDigit(name[j])) ++j;
        AppendDigits(name.substr(i, j - i), piece.values);
      } else {
        folded[0] = FoldCase(name[i]);
        std::uint64_t hash = RunSet::HashStep(RunSet::kHashStart, folded[0]);
        for (; j < name.size() && !IsDigit(name[j]); ++j) {
          folded[j - i] = FoldCase(name[j]);
          hash = RunSet::HashStep(hash, folded[j - i]);
        }
        piece.values.push_back(kTextTag | piece.runs.Intern(std::wstring_view(folded).substr(0, j - i), hash));
      }
      i = j;
    }
  }
}

// work(p) for each of `pieces` pieces, piece 0 on this thread and the others side by side on
// threads of their own (on this one, after piece 0, where no thread can be started); the first
// exception any of them threw is thrown again once all have ended.
template <typename Work>
void SideBySide(std::size_t pieces, const Work& work) {
  std::vector<std::exception_ptr> failed(pieces);
  auto run = [&](std::size_t p) {
    try {
      work(p);
    } catch (...) {
      failed[p] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  std::vector<std::size_t> left;
  for (std::size_t p = 1; p < pieces; ++p) {
    try {
      helpers.emplace_back(run, p);
    } catch (const std::system_error&) {
      left.push_back(p);
    }
  }
  run(0);
  for (const std::size_t p : left) run(p);
  for (auto& h : helpers) h.join();
  for (const auto& f : failed)
    if (f) std::rethrow_exception(f);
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
    if (const int r = Collate(fa.c_str(), fa.size(), fb.c_str(), fb.size(), loc); r != 0) return r;
  }
}

std::vector<std::uint32_t> RankNames(const std::vector<std::wstring_view>& texts) {
  return RankNames(texts.size(), [&](std::size_t i, std::wstring&) { return texts[i]; });
}

std::vector<std::uint32_t> RankNames(std::size_t count, const NameSource& text) {
  const locale_t loc = UserLocale();
  // Each text as its run elements, its text runs first numbered as met (folded, once per
  // distinct run), then ranked by the collation. Many texts are read in pieces side by side, each
  // numbering its own runs, the numbers made one afterwards: the result does not depend on how the
  // texts were cut.
  std::vector<std::uint32_t> same(count);  // the first of a row of equal texts
  std::size_t pieces = 1;
  if (count >= 2 * kPieceTexts) {
    pieces = std::min<std::size_t>({kMostPieces, count / kPieceTexts, std::max(1u, std::thread::hardware_concurrency())});
  }
  std::vector<Piece> piece(pieces);
  for (std::size_t p = 0; p < pieces; ++p) {
    piece[p].begin = count * p / pieces;
    piece[p].end = count * (p + 1) / pieces;
  }
  SideBySide(pieces, [&](std::size_t p) { ReadTexts(text, piece[p], same); });

  // The runs of all pieces in one set, ranked by the collation; then the pieces' elements in one
  // row, each text element holding its run's rank, each piece copied by a thread of its own.
  RunSet runs;
  std::vector<std::vector<std::uint32_t>> runOf(pieces);
  std::vector<std::size_t> valuesAt(pieces + 1, 0), distinctAt(pieces + 1, 0);
  for (std::size_t p = 0; p < pieces; ++p) {
    runOf[p].resize(piece[p].runs.size());
    for (std::uint32_t id = 0; id < piece[p].runs.size(); ++id) runOf[p][id] = runs.Intern(piece[p].runs, id);
    valuesAt[p + 1] = valuesAt[p] + piece[p].values.size();
    distinctAt[p + 1] = distinctAt[p] + piece[p].distinct.size();
  }
  const std::vector<std::uint32_t> runRank = RankRuns(runs, loc);
  Elements e;
  e.count = count;
  e.values = std::make_unique_for_overwrite<std::uint64_t[]>(std::max<std::size_t>(valuesAt[pieces], 1));
  e.start = std::make_unique_for_overwrite<std::size_t[]>(count + 1);
  std::vector<std::uint32_t> distinct(distinctAt[pieces]);
  SideBySide(pieces, [&](std::size_t p) {
    Piece& from = piece[p];
    std::uint64_t* to = e.values.get() + valuesAt[p];
    // Only text elements have the top bits 10: a first digit element has 01, the further digit
    // elements are below 2^50.
    for (const std::uint64_t v : from.values) *to++ = (v >> 62) == 2 ? kTextTag | runRank[runOf[p][v & 0xFFFFFFFFu]] : v;
    for (std::size_t t = from.begin; t < from.end; ++t) e.start[t] = valuesAt[p] + from.start[t - from.begin];
    std::copy(from.distinct.begin(), from.distinct.end(), distinct.begin() + static_cast<std::ptrdiff_t>(distinctAt[p]));
    from = Piece();
  });
  e.start[count] = valuesAt[pieces];

  const ElementOrder order = OrderByElements(e, std::move(distinct));
  std::vector<std::uint32_t> rankOf(count);
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.names.size(); ++i) {
    if (i > 0 && order.differs[i]) ++rank;
    rankOf[order.names[i]] = rank;
  }
  for (std::size_t t = 0; t < count; ++t) rankOf[t] = rankOf[same[t]];
  return rankOf;
}

}  // namespace platform
