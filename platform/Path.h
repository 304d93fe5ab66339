#pragma once
// The shell's path rules for this host's paths. Pure text operations: nothing here touches the
// file system. The examples are Linux paths ("/" separated; a leading "/" is the root); on
// Windows the separator is "\" and a root is "C:\" (or "\" alone), with the same rules.
//
//   RemoveFileSpec  "/data/a.doc" -> "/data"; "/a.doc" -> "/"; "a.doc" -> ""; "/" -> "/"
//   AddSeparator    "/data" -> "/data/"; "/data//" -> "/data/"; "/" -> "/"; "" -> ""
//   FindFileName    "/data/a.doc" -> "a.doc"; "a.doc" -> "a.doc"; "/" -> ""
//   FindExtension   the last "." of the file name and what follows ("x.tar.gz" -> ".gz"), or ""
//   Append          "/data" + "a.doc" -> "/data/a.doc"; one separator between, leading
//                   separators of the second part dropped; an empty first part gives the second
//   Combine         like Append, but an absolute second part replaces the first
//   IsRelative      does not start with "/"
//   CommonPrefix    the leading whole components both paths share, compared without regard to
//                   case, spelled as in the first path ("/Home/Ann/x", "/home/annie" -> "/Home");
//                   every separator ends a component ("/a//b", "/a/b" -> "/a")
//   MatchSpec       shell wildcard match of the whole text: "*" any run (also empty, also across
//                   separators), "?" exactly one character, others equal without regard to case
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The longest path the system takes, in bytes of its file-system form, the terminating NUL
// included: PATH_MAX on Linux; on Windows the 32,767 UTF-16 units of the "\\?\" form, each at
// most three bytes.
#ifdef _WIN32
constexpr wchar_t kPathSeparator = L'\\';
constexpr std::size_t kMaxPathBytes = 32767 * 3;
#else
constexpr wchar_t kPathSeparator = L'/';
constexpr std::size_t kMaxPathBytes = 4096;
#endif
// The separator in the file system's byte form (platform/Text.h).
constexpr char kPathSeparatorByte = static_cast<char>(kPathSeparator);

std::wstring RemoveFileSpec(std::wstring_view path);
std::wstring AddSeparator(std::wstring_view path);
std::wstring_view FindFileName(std::wstring_view path);
std::wstring_view FindExtension(std::wstring_view path);
std::wstring Append(std::wstring_view dir, std::wstring_view more);
std::wstring Combine(std::wstring_view dir, std::wstring_view file);
bool IsRelative(std::wstring_view path);
std::wstring CommonPrefix(std::wstring_view a, std::wstring_view b);
bool MatchSpec(std::wstring_view text, std::wstring_view pattern);

// Paths inside paths, on the file system's bytes: pure text, so both must be absolute and already
// resolved. Windows, the one host whose separator is "\", is also the one whose names ignore case.
constexpr bool kPathsIgnoreCase = kPathSeparatorByte == '\\';

// True when `prefix` is `path` itself or one of its ancestors, compared by whole components
// ("/home" holds "/home/ann" but not "/homer"). A root ("/", "C:\") holds every path below it;
// trailing separators of `prefix` do not count. Both are file-system bytes (platform/Text.h).
bool PathIsAtOrBelow(std::string_view path, std::string_view prefix);

// The form under which two spellings of the same path are equal by these rules (the bytes
// themselves on Linux, case folded on Windows): a key for sets and maps of paths.
std::string PathKey(std::string_view path);

}  // namespace platform
