#include "platform/common/PathIsAtOrBelow.h"

#include "platform/CaseFold.h"
#include "platform/Text.h"

namespace platform {
namespace {

bool SameText(std::string_view a, std::string_view b) {
  if (a == b) return true;
  return kPathsIgnoreCase && EqualNoCase(FromFsBytes(a), FromFsBytes(b));
}

}  // namespace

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
