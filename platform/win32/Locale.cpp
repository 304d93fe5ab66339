/*
 * Formats numbers and dates by the user's locale settings and orders names as the shell does. The
 * settings are fetched as text and parsed on each call, with nothing cached. Ranking sorts the
 * distinct texts of a list once, so that later ordering can compare integers.
 */
#include "platform/Locale.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/common/DigitGrouping.h"
#include "platform/win32/SystemTime.h"

namespace platform {

namespace {

std::wstring LocaleText(LCTYPE what) {
  wchar_t buf[128];
  const int n = ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buf, 128);
  // The count includes the closing null, so 1 is an empty setting and 0 a failure, such as a value
  // too long for the buffer; both give an empty string.
  return n > 1 ? std::wstring(buf, static_cast<std::size_t>(n - 1)) : std::wstring();
}

}  // namespace

std::wstring GroupDigits(std::int64_t value) {
  // LOCALE_SGROUPING: sizes from the right separated by ';', a final 0 repeating the size before
  // it ("3;0" for thousands, "3;2;0" for lakhs).
  const std::wstring grouping = LocaleText(LOCALE_SGROUPING);
  std::vector<int> sizes;
  bool repeatLast = false;
  int size = 0;
  bool any = false;
  // The added ";" closes the last number: "3;2;0" gives sizes 3 and 2 with repeatLast set, "3"
  // gives one size and no repeat.
  for (wchar_t c : grouping + L";") {
    if (c >= L'0' && c <= L'9') {
      size = size * 10 + (c - L'0');
      any = true;
    } else if (c == L';' && any) {
      if (size == 0) repeatLast = true;
      else sizes.push_back(size);
      size = 0;
      any = false;
    }
  }
  return detail::GroupDigitsWith(value, LocaleText(LOCALE_STHOUSAND), sizes, repeatLast);
}

std::optional<std::wstring> FormatLocaleDateFullYear(const CalendarTime& t) {
  // The user's short date pattern, its year widened to four digits (text in quotes untouched).
  const std::wstring given = LocaleText(LOCALE_SSHORTDATE);
  std::wstring pattern;
  bool quoted = false;
  for (std::size_t i = 0; i < given.size();) {
    const wchar_t c = given[i];
    if (c == L'\'') quoted = !quoted;
    if (!quoted && c == L'y') {
      std::size_t n = 0;
      while (i + n < given.size() && given[i + n] == L'y') ++n;
      // A shorter run becomes four letters, "d.M.yy" to "d.M.yyyy"; a run of four or more is kept.
      pattern += n < 4 ? std::wstring(L"yyyy") : given.substr(i, n);
      i += n;
      continue;
    }
    pattern += c;
    ++i;
  }
  const SYSTEMTIME st = win32::ToSystemTime(t);
  wchar_t buf[128];
  // The call takes either a flag or a pattern, so DATE_SHORTDATE is passed only when no pattern
  // was read.
  const int n = ::GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, pattern.empty() ? DATE_SHORTDATE : 0, &st,
                                  pattern.empty() ? nullptr : pattern.c_str(), buf, 128, nullptr);
  if (n <= 1) return std::nullopt;
  return std::wstring(buf, static_cast<std::size_t>(n - 1));
}

int CompareNames(std::wstring_view a, std::wstring_view b) {
  // Copied because the shell function needs null-terminated strings, which a view need not be.
  const std::wstring x(a), y(b);
  const int r = ::StrCmpLogicalW(x.c_str(), y.c_str());
  return (r > 0) - (r < 0);
}

std::vector<std::uint32_t> RankNames(const std::vector<std::wstring_view>& texts) {
  return RankNames(texts.size(), [&](std::size_t i, std::wstring&) { return texts[i]; });
}

std::vector<std::uint32_t> RankNames(std::size_t count, const NameSource& text) {
  // The shell's order is only known as a comparison: the distinct texts are sorted with it. Each
  // is kept once; a deque keeps them in place for the views the table holds.
  std::unordered_map<std::wstring_view, std::uint32_t> ids;
  std::deque<std::wstring> distinct;
  std::vector<std::uint32_t> idOf(count);
  // Two buffers take turns so that the previous text survives while the source writes the next
  // one.
  std::wstring buffers[2];
  std::wstring_view previous;
  for (std::size_t i = 0; i < count; ++i) {
    const std::wstring_view t = text(i, buffers[i % 2]);
    if (i > 0 && t == previous) {
      idOf[i] = idOf[i - 1];
      previous = t;
      continue;
    }
    previous = t;
    auto it = ids.find(t);
    if (it == ids.end()) {
      distinct.emplace_back(t);
      // The key views the stored copy, not t, whose buffer may be refilled two steps later.
      it = ids.emplace(distinct.back(), static_cast<std::uint32_t>(distinct.size() - 1)).first;
    }
    idOf[i] = it->second;
  }
  auto compare = [&](std::uint32_t x, std::uint32_t y) {
    return ::StrCmpLogicalW(distinct[x].c_str(), distinct[y].c_str());
  };
  std::vector<std::uint32_t> order(distinct.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return compare(x, y) < 0; });
  std::vector<std::uint32_t> rankOf(distinct.size());
  std::uint32_t rank = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Texts that compare equal share a rank, and ranks have no gaps: "b", "a", "B" get 1, 0, 1.
    if (i > 0 && compare(order[i - 1], order[i]) != 0) ++rank;
    rankOf[order[i]] = rank;
  }
  for (auto& id : idOf) id = rankOf[id];
  return idOf;
}

bool UseTextLocale(const char*) { return false; }

}  // namespace platform
