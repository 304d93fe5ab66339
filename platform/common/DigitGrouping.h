#pragma once
// Grouping the digits of a number, given the groups a locale asks for; the same rule on every
// system, which only differ in where they keep a locale's separator and group sizes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::detail {

// `value` with `separator` between its groups of digits, counted from the right: sizes[0] digits,
// then sizes[1], ...; after the last size that size again when `repeatLast`, else the rest in one
// group. No sizes (or an empty separator) group nothing.
inline std::wstring GroupDigitsWith(std::int64_t value, const std::wstring& separator,
                                    const std::vector<int>& sizes, bool repeatLast) {
  const bool negative = value < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  const std::string digits = std::to_string(magnitude);
  std::wstring reversed;
  std::size_t group = 0;
  int inGroup = 0;
  for (std::size_t i = digits.size(); i-- > 0;) {
    const bool grouping = !separator.empty() && group < sizes.size() && sizes[group] > 0;
    if (grouping && inGroup == sizes[group]) {
      reversed.append(separator.rbegin(), separator.rend());
      inGroup = 0;
      if (group + 1 < sizes.size() || !repeatLast) ++group;
    }
    reversed += static_cast<wchar_t>(digits[i]);
    ++inGroup;
  }
  if (negative) reversed += L'-';
  return std::wstring(reversed.rbegin(), reversed.rend());
}

}  // namespace platform::detail
