#pragma once
// Case-insensitive comparison for patterns and paths: one fixed folding for every locale, so an
// answer never changes when the process switches its C locale.
#include <string>
#include <string_view>

namespace platform {

// The lower-case form of one character (Unicode simple folding, as in the C.UTF-8 locale).
// Escaped file-name bytes (U+DC80..U+DCFF) and other non-characters stay as they are.
wchar_t FoldCaseSlow(wchar_t c);

inline wchar_t FoldCase(wchar_t c) {
  if (c < 0x80) return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
  return FoldCaseSlow(c);
}

inline std::wstring FoldCase(std::wstring_view text) {
  std::wstring out(text);
  for (auto& c : out) c = FoldCase(c);
  return out;
}

inline bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && FoldCase(a[i]) != FoldCase(b[i])) return false;
  return true;
}

}  // namespace platform
