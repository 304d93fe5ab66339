/*
 * Works on paths purely as text, never asking the file system, so dots and links stay unresolved.
 * RemoveFileSpec and AddSeparator first trim trailing separators, while FindFileName takes the
 * path as given. CommonPrefix compares whole components.
 */
#include "platform/Path.h"

#include <limits.h>

#include "platform/CaseFold.h"

namespace platform {

static_assert(kMaxPathBytes == PATH_MAX);

namespace {
constexpr wchar_t kSep = kPathSeparator;

// Stops at one character, so "//" becomes "/" and the root is never lost.
std::wstring_view TrimTrailingSeparators(std::wstring_view p) {
  while (p.size() > 1 && p.back() == kSep) p.remove_suffix(1);
  return p;
}
}  // namespace

std::wstring RemoveFileSpec(std::wstring_view path) {
  std::wstring_view p = TrimTrailingSeparators(path);
  const auto slash = p.rfind(kSep);
  if (slash == std::wstring_view::npos) return {};
  // Both "/usr" and "/" itself give "/".
  if (slash == 0) return std::wstring(1, kSep);
  std::wstring_view dir = p.substr(0, slash);
  // For "a//b" the cut leaves "a/", hence the second trim.
  return std::wstring(TrimTrailingSeparators(dir));
}

std::wstring AddSeparator(std::wstring_view path) {
  if (path.empty()) return {};
  std::wstring out(TrimTrailingSeparators(path));
  // After trimming, only the root still ends in a separator.
  if (out.back() != kSep) out.push_back(kSep);
  return out;
}

// The result points into path, and is empty for "a/b/".
std::wstring_view FindFileName(std::wstring_view path) {
  const auto slash = path.rfind(kSep);
  return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

bool IsRelative(std::wstring_view path) { return path.empty() || path.front() != kSep; }

std::wstring CommonPrefix(std::wstring_view a, std::wstring_view b) {
  // Walk both paths component by component; a run of separators counts as one.
  std::size_t ia = 0, ib = 0;
  std::size_t end = 0;  // end of the shared part in `a`
  if (!a.empty() && !b.empty() && a.front() == kSep && b.front() == kSep) {
    end = 1;
  } else if ((a.empty() || a.front() != kSep) != (b.empty() || b.front() != kSep)) {
    return {};  // one is absolute, the other relative
  }
  for (;;) {
    while (ia < a.size() && a[ia] == kSep) ++ia;
    while (ib < b.size() && b[ib] == kSep) ++ib;
    if (ia == a.size() || ib == b.size()) break;
    std::size_t ea = a.find(kSep, ia);
    std::size_t eb = b.find(kSep, ib);
    if (ea == std::wstring_view::npos) ea = a.size();
    if (eb == std::wstring_view::npos) eb = b.size();
    // Comparing whole components makes "/ab" and "/ac" share "/", not "/a".
    if (!EqualNoCase(a.substr(ia, ea - ia), b.substr(ib, eb - ib))) break;
    end = ea;
    ia = ea;
    ib = eb;
  }
  return std::wstring(a.substr(0, end));
}

}  // namespace platform
