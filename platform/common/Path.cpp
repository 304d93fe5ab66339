#include "platform/Path.h"

#include "platform/CaseFold.h"
#include "platform/Text.h"
#include "platform/common/SystemPath.h"

namespace platform {

namespace {
constexpr wchar_t kSep = kPathSeparator;
using system_path::RootLength;

// A root keeps its separator ("/", "C:\"); so does a path that is nothing but separators.
std::wstring_view TrimTrailingSeparators(std::wstring_view p) {
  const std::size_t root = RootLength(p);
  while (p.size() > root && p.size() > 1 && p.back() == kSep) p.remove_suffix(1);
  return p;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return kPathsIgnoreCase && EqualNoCase(FromFsBytes(a), FromFsBytes(b));
}

}  // namespace

std::wstring RemoveFileSpec(std::wstring_view path) {
  std::wstring_view p = TrimTrailingSeparators(path);
  const std::size_t root = RootLength(p);
  if (p.size() <= root) return std::wstring(p);
  const auto slash = p.rfind(kSep);
  if (slash == std::wstring_view::npos || slash + 1 <= root) return std::wstring(p.substr(0, root));
  return std::wstring(TrimTrailingSeparators(p.substr(0, slash)));
}

std::wstring AddSeparator(std::wstring_view path) {
  if (path.empty()) return {};
  std::wstring out(TrimTrailingSeparators(path));
  if (out.back() != kSep) out.push_back(kSep);
  return out;
}

std::wstring_view FindFileName(std::wstring_view path) {
  const std::size_t root = RootLength(path);
  const auto slash = path.rfind(kSep);
  if (slash == std::wstring_view::npos || slash < root) return path.substr(root);
  return path.substr(slash + 1);
}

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

std::wstring CommonPrefix(std::wstring_view a, std::wstring_view b) {
  // Whole components, compared without regard to case; a shared root counts as one. Every
  // separator ends a component, so "a//b" holds an empty one between "a" and "b" and shares only
  // "a" with "a/b", as the Windows shell compares paths; there a run of separators is not
  // noise ("\\server" is not "\server").
  const std::size_t ra = RootLength(a), rb = RootLength(b);
  if (ra != rb || !EqualNoCase(a.substr(0, ra), b.substr(0, rb))) return {};
  std::size_t i = ra, keep = ra;
  while (i < a.size() && i < b.size()) {
    std::size_t ea = a.find(kSep, i), eb = b.find(kSep, i);
    if (ea == std::wstring_view::npos) ea = a.size();
    if (eb == std::wstring_view::npos) eb = b.size();
    if (ea != eb || !EqualNoCase(a.substr(i, ea - i), b.substr(i, eb - i))) break;
    keep = ea;
    i = ea + 1;
  }
  return std::wstring(TrimTrailingSeparators(a.substr(0, keep)));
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

bool PathIsAtOrBelow(std::string_view path, std::string_view prefix) {
  constexpr char sep = kPathSeparatorByte;
  while (prefix.size() > 1 && prefix.back() == sep) prefix.remove_suffix(1);
  if (path.size() < prefix.size()) return false;
  if (!SameText(path.substr(0, prefix.size()), prefix)) return false;
  // A prefix that still ends in a separator is a root ("/", "\"); "C:" is the root "C:\" trimmed.
  return path.size() == prefix.size() || path[prefix.size()] == sep ||
         (!prefix.empty() && prefix.back() == sep);
}

std::string PathKey(std::string_view path) {
  if (!kPathsIgnoreCase) return std::string(path);
  return ToFsBytes(FoldCase(FromFsBytes(path)));
}

}  // namespace platform
