/*
 * Splits, extends and compares Windows paths as plain text, without touching the file system. The
 * functions measure the root with RootLength first, so that trimming and cutting never remove part
 * of it.
 */
#include "platform/Path.h"

#include "platform/CaseFold.h"

namespace platform {

namespace {
constexpr wchar_t kSep = kPathSeparator;

// The length of the root at the start of a path: "C:\" 3, "\\?\C:\" 7, "\" 1, "C:" 2, else 0.
std::size_t RootLength(std::wstring_view p) {
  if (p.starts_with(L"\\\\?\\")) return 4 + RootLength(p.substr(4));
  if (p.size() >= 2 && p[1] == L':' && ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z')))
    return p.size() >= 3 && p[2] == kSep ? 3 : 2;
  if (!p.empty() && p[0] == kSep) return 1;
  return 0;
}

std::wstring_view TrimTrailingSeparators(std::wstring_view p) {
  const std::size_t root = RootLength(p);
  while (p.size() > root && p.size() > 1 && p.back() == kSep) p.remove_suffix(1);
  return p;
}
}  // namespace

// Each call drops one component and stops at the root: "C:\a\b" gives "C:\a", then "C:\", which
// stays as it is.
std::wstring RemoveFileSpec(std::wstring_view path) {
  std::wstring_view p = TrimTrailingSeparators(path);
  const std::size_t root = RootLength(p);
  if (p.size() <= root) return std::wstring(p);
  const auto slash = p.rfind(kSep);
  if (slash == std::wstring_view::npos || slash + 1 < root) return std::wstring(p.substr(0, root));
  if (slash + 1 <= root) return std::wstring(p.substr(0, root));
  return std::wstring(TrimTrailingSeparators(p.substr(0, slash)));
}

std::wstring AddSeparator(std::wstring_view path) {
  // An empty path stays empty, as a lone separator would turn it into a root.
  if (path.empty()) return {};
  std::wstring out(TrimTrailingSeparators(path));
  if (out.back() != kSep) out.push_back(kSep);
  return out;
}

// A path that ends in a separator has an empty file name: "C:\a\" gives "", while "C:a" gives "a".
std::wstring_view FindFileName(std::wstring_view path) {
  const std::size_t root = RootLength(path);
  const auto slash = path.rfind(kSep);
  if (slash == std::wstring_view::npos || slash < root) return path.substr(root);
  return path.substr(slash + 1);
}

bool IsRelative(std::wstring_view path) {
  const std::size_t root = RootLength(path);
  return root == 0 || root == 2;  // "C:x" is relative to that drive's current folder
}

std::wstring CommonPrefix(std::wstring_view a, std::wstring_view b) {
  // Whole components, compared without regard to case; a shared root counts as one.
  const std::size_t ra = RootLength(a), rb = RootLength(b);
  if (ra != rb || !EqualNoCase(a.substr(0, ra), b.substr(0, rb))) return {};
  std::size_t i = ra, keep = ra;
  while (i < a.size() && i < b.size()) {
    std::size_t ea = a.find(kSep, i), eb = b.find(kSep, i);
    if (ea == std::wstring_view::npos) ea = a.size();
    if (eb == std::wstring_view::npos) eb = b.size();
    if (ea != eb || !EqualNoCase(a.substr(i, ea - i), b.substr(i, eb - i))) break;
    // Moves on only after a whole component has matched, so "C:\Ab\c" and "c:\ab\d" give "C:\Ab",
    // in the spelling of a.
    keep = ea;
    i = ea + 1;
  }
  return std::wstring(TrimTrailingSeparators(a.substr(0, keep)));
}

}  // namespace platform
