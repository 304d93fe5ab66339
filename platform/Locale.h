#pragma once
// The process-wide locale, and the texts a person reads in the user's locale: grouped numbers,
// dates with the whole year, and the order of file names.
//
// "The user's locale" is the one the environment names (LC_ALL, then LC_NUMERIC / LC_TIME /
// LC_COLLATE, then LANG) on Linux, and the user's default locale on Windows; it does not follow
// setlocale() calls in the process, so a text never changes while the program runs.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/LocalTime.h"

namespace platform {

// Makes the user's default locale (from LANG / LC_*) the locale of every stream created from now
// on and of the C library, for all categories. When the user's locale is not installed or the
// environment names none, the current locale stays and nothing fails.
void UseUserLocale() noexcept;

// `value` with its digits grouped as the user's locale groups them: "1,246,743" in English,
// "1.246.743" in German, "1246743" in the C locale (which groups nothing). Negative values keep
// their minus sign in front.
std::wstring GroupDigits(std::int64_t value);

// The date half of `t` in the user's short date form, but always with the year's four digits
// ("05/09/2026" in the C locale, "09.05.2026" in German). Empty optional when formatting fails.
std::optional<std::wstring> FormatLocaleDateFullYear(const CalendarTime& t);

// The order in which the user's file manager lists names, as a three-way answer (negative, 0,
// positive). Letter case plays no part, runs of digits compare by their value ("file 9" before
// "file 10"), and a run of digits goes before other text at the same place. On Windows this is
// the shell's logical order (StrCmpLogicalW); on Linux the text between the digit runs is
// compared, run by run, in the user's locale's collation (so "émile" files before "zoe").
int CompareNames(std::wstring_view a, std::wstring_view b);

// The rank of each of `texts` in the order of CompareNames: texts that compare equal share a
// rank, and rank(a) < rank(b) exactly when CompareNames(a, b) < 0. Much faster than sorting with
// CompareNames for many texts, most of all when many are equal or share their pieces.
std::vector<std::uint32_t> RankNames(const std::vector<std::wstring_view>& texts);

// The same for `count` texts handed over one at a time, so that a caller need not keep them all
// at once: text(i, buffer) gives the i-th, as a view of `buffer` (which it may fill as it likes)
// or of anything else that stays as it is until the call after it has returned. Each text is
// asked for once; for many texts, calls for different texts come from several threads at the
// same time (each with its own buffer), so `text` must be safe for that.
using NameSource = std::function<std::wstring_view(std::size_t index, std::wstring& buffer)>;
std::vector<std::uint32_t> RankNames(std::size_t count, const NameSource& text);

// For tests: GroupDigits, FormatLocaleDateFullYear, CompareNames and RankNames answer from now on
// in the locale named `name` (Linux: a name such as "en_US.UTF-8", found through LOCPATH like any
// other); false, and nothing changes, when there is no such locale. Windows has no way to name
// one: false.
bool UseTextLocale(const char* name);

}  // namespace platform
