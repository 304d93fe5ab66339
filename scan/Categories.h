#pragma once
// The four scan categories, their pattern lists, and the category table an enumerator matches
// file names against.
//
// Categories, in the order used everywhere (registration, counters, labels):
//   0 Documents (string 167, patterns 171)   1 Images (168, 172)
//   2 Music     (169, 173)                   3 Video  (170, 174)
// A category's name is its identity (store key, message parameter, list file name) and is
// compared exactly.
//
// Pattern lists are cut into tokens at every " " and ";" (runs count as one, leading ones are
// skipped). A token matches when the whole text matches it as a shell wildcard
// (platform::MatchSpec: "*" any run incl. separators, "?" one character, others equal without
// regard to case).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace scan {

constexpr int kCategoryCount = 4;

const std::wstring& CategoryName(int index);      // "Documents", "Images", "Music", "Video"
const std::wstring& CategoryPatterns(int index);  // the built-in pattern list of that category
int CategoryIndex(std::wstring_view name);        // 0..3 for an exact name, else -1

std::vector<std::wstring> SplitPatterns(std::wstring_view list);

// Category table: name -> pattern list, consulted in table order: the four categories in the order
// above, then any other name in the order it was first added (whatever order the four were added
// in). A text belongs to the first category in that order that has a matching token, so where
// pattern lists overlap the answer is fixed.
//
// Match answers exactly as MatchByRule (the rule, token by token), faster: a token "*.ext" (ext
// without "*", "?", "." or "/") matches a text exactly when the text's last "." is followed by
// ext, so all such tokens go into one hash map from the folded extension to the first category
// that lists it, and the common case costs one lookup. Every other token goes through the rule.
// Not thread-safe: one table belongs to one enumerator on one thread.
class CategoryTable {
 public:
  // Stores or replaces the pattern list of `name`.
  void Add(const std::wstring& name, const std::wstring& patterns);
  bool Empty() const { return m_table.empty(); }
  const std::vector<std::pair<std::wstring, std::wstring>>& Entries() const { return m_table; }

  // The category name of the first matching category, or nullptr. The pointer stays valid until
  // the next Add.
  const std::wstring* Match(std::wstring_view text) const;
  const std::wstring* MatchByRule(std::wstring_view text) const;

  // For walkers that hold the name apart from its folder: true when some token is not of the
  // "*.ext" form, so the full text is needed. When false, MatchExtension(the text after the name's
  // last ".", or nothing when the name has none) gives the same answer as Match(full path).
  bool NeedsFullText() const { return !m_general.empty(); }
  const std::wstring* MatchExtension(std::wstring_view extensionAfterDot) const;
  // The same from the file system's bytes of the extension (no allocation for short ASCII ones).
  const std::wstring* MatchExtensionBytes(std::string_view extensionAfterDot) const;

 private:
  // Hashes folded extensions given as views, so that a lookup needs no string. FNV-1a over the
  // characters: for keys of a few characters it costs a fraction of the general string hash.
  struct ExtensionHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view v) const {
      std::size_t h = 1469598103934665603ull;
      for (wchar_t c : v) h = (h ^ static_cast<std::size_t>(c)) * 1099511628211ull;
      return h;
    }
  };

  void Compile();
  // The priority (index into m_order) of the category that lists the extension, or -1.
  int ExtensionPriority(std::wstring_view extension) const;
  int FoldedExtensionPriority(std::wstring_view folded) const;
  const std::wstring* Name(int priority) const {
    return priority < 0 ? nullptr : m_order[static_cast<std::size_t>(priority)];
  }

  std::vector<std::pair<std::wstring, std::wstring>> m_table;  // name, patterns; table order
  // Compiled form: categories in table order (index = priority).
  std::vector<const std::wstring*> m_order;
  std::unordered_map<std::wstring, int, ExtensionHash, std::equal_to<>> m_byExtension;
  std::size_t m_longestExtension = 0;  // no longer extension can be a key
  struct General {
    int priority;
    std::wstring pattern;
  };
  std::vector<General> m_general;  // sorted by priority, then list order
  struct AsciiSlot {
    std::uint64_t key = 0;  // PackAscii's number; 0: an empty slot
    int priority = -1;
  };
  static bool PackAscii(std::wstring_view folded, std::uint64_t& packed);
  std::size_t AsciiSlotOf(std::uint64_t packed) const;
  std::vector<AsciiSlot> m_ascii;  // the keys PackAscii packs; a power of two of slots, at most a quarter used
};

}  // namespace scan
