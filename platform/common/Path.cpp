/*
 * Splits, joins and matches wide paths as pure text operations; joining rests on one separator
 * rule, and matching ignores case through FoldCase.
 */
#include "platform/Path.h"

#include "platform/CaseFold.h"

namespace platform {

namespace {
constexpr wchar_t kSep = kPathSeparator;
}  // namespace

std::wstring_view FindExtension(std::wstring_view path) {
  std::wstring_view name = FindFileName(path);
  const auto dot = name.rfind(L'.');
  // Only the last dot counts, and it is kept: "a.tar.gz" gives ".gz". The result is a view into
  // the caller's text.
  return dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);
}

std::wstring Append(std::wstring_view dir, std::wstring_view more) {
  while (!more.empty() && more.front() == kSep) more.remove_prefix(1);
  std::wstring out(dir);
  // An empty `dir` gets no separator, so the result stays relative.
  if (!out.empty() && out.back() != kSep && !more.empty()) out.push_back(kSep);
  out.append(more);
  return out;
}

std::wstring Combine(std::wstring_view dir, std::wstring_view file) {
  if (!IsRelative(file)) return std::wstring(file);
  return Append(dir, file);
}

bool MatchSpec(std::wstring_view text, std::wstring_view pattern) {
  // Greedy match with one backtrack point: the last "*" seen. Linear in practice, and never worse
  // than text length times pattern length.
  std::size_t t = 0, s = 0;
  std::size_t starP = std::wstring_view::npos, starT = 0;
  while (t < text.size()) {
    if (s < pattern.size() && pattern[s] == L'*') {
      starP = s++;
      starT = t;
    } else if (s < pattern.size() &&
               (pattern[s] == L'?' || FoldCase(pattern[s]) == FoldCase(text[t]))) {
      ++s;
      ++t;
    } else if (starP != std::wstring_view::npos) {
      // Lets the last star take one more character and retries behind it: for "aab" and "*ab", the
      // mismatch at index 1 restarts the match there.
      s = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (s < pattern.size() && pattern[s] == L'*') ++s;
  return s == pattern.size();
}

}  // namespace platform
