#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Text.h"
#include "scan/Categories.h"

namespace {

using scan::CategoryTable;

CategoryTable BuiltIn() {
  CategoryTable t;
  for (int i = 0; i < scan::kCategoryCount; ++i) t.Add(scan::CategoryName(i), scan::CategoryPatterns(i));
  return t;
}

// Turns the null of a miss into a word, so that hits and misses compare as strings and a failure
// prints both sides.
std::wstring Answer(const std::wstring* hit) { return hit ? *hit : L"(none)"; }

TEST(Categories, NamesOrderAndIdentity) {
  EXPECT_EQ(scan::CategoryName(0), L"Documents");
  EXPECT_EQ(scan::CategoryName(1), L"Images");
  EXPECT_EQ(scan::CategoryName(2), L"Music");
  EXPECT_EQ(scan::CategoryName(3), L"Video");
  EXPECT_EQ(scan::CategoryIndex(L"Music"), 2);
  EXPECT_EQ(scan::CategoryIndex(L"music"), -1) << "names are compared exactly";
  EXPECT_EQ(scan::CategoryIndex(L""), -1);
}

TEST(Categories, SplittingAPatternList) {
  // Blanks around a pattern and empty pieces between semicolons are dropped: ";; *.a;;;*.b  "
  // yields two tokens. Only the semicolon separates, so "*.a*.b" stays whole.
  const struct {
    const wchar_t* list;
    std::vector<std::wstring> tokens;
  } cases[] = {
      {L"*.doc; *.docx", {L"*.doc", L"*.docx"}},
      {L";; *.a;;;*.b  ", {L"*.a", L"*.b"}},
      {L"*.a*.b;*.c", {L"*.a*.b", L"*.c"}},
      {L"", {}},
      {L" ; ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(scan::SplitPatterns(c.list), c.tokens) << testing::PrintToString(std::wstring(c.list));
  EXPECT_EQ(scan::SplitPatterns(scan::CategoryPatterns(0)).size(), 13u);
}

TEST(Categories, BuiltInPatterns) {
  const CategoryTable t = BuiltIn();
  // The near misses matter here. "archive.tif" must not pass for tiff, "report.doc.bak" is judged
  // by its last suffix, and the dot in the folder "x.doc" gives "readme" no extension. ".mkv" does
  // match, since the star may stand for nothing.
  const struct {
    const wchar_t* text;
    const wchar_t* category;
  } cases[] = {
      {L"Holiday.JPG", L"Images"},
      {L"song.MP3", L"Music"},
      {L"notes.txt", L"(none)"},
      {L"archive.tiff", L"Images"},
      {L"archive.tif", L"(none)"},
      {L"budget.qbb", L"Documents"},
      {L"mail.pst", L"Documents"},
      {L"report.doc", L"Documents"},
      {L"REPORT.DOC", L"Documents"},
      {L"/home/ann/report.doc", L"Documents"},
      {L"report.docx", L"Documents"},
      {L"report.doc.bak", L"(none)"},
      {L"/home/x.doc/readme", L"(none)"},
      {L"clip.3GP", L"Video"},
      {L".mkv", L"Video"},
      {L"mkv", L"(none)"},
      {L"", L"(none)"},
      {L"/data/Caf\u00C9.Jpeg", L"Images"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Answer(t.Match(c.text)), c.category) << testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(Answer(t.MatchByRule(c.text)), c.category) << testing::PrintToString(std::wstring(c.text));
  }
}

TEST(Categories, EmptyTableMatchesNothingAndAddReplaces) {
  CategoryTable t;
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(t.Match(L"a.doc"), nullptr);
  t.Add(L"Documents", L"*.doc");
  EXPECT_EQ(Answer(t.Match(L"a.doc")), L"Documents");
  t.Add(L"Documents", L"*.txt");
  EXPECT_EQ(t.Match(L"a.doc"), nullptr) << "registering a name again replaces its list";
  EXPECT_EQ(Answer(t.Match(L"a.TXT")), L"Documents");
}

TEST(Categories, GeneralPatternsAndExtensionBytes) {
  CategoryTable t;
  // The question mark takes exactly one character: "Report1.TXT" has the 1 for it, while
  // "report.txt" has nothing between the word and the dot. "budget*" has no leading star, so a
  // path in front of the name rules it out.
  t.Add(L"Reports", L"*report?.txt; budget*; *.doc");
  EXPECT_TRUE(t.NeedsFullText());
  EXPECT_EQ(Answer(t.Match(L"/x/Annual-Report1.TXT")), L"Reports");
  EXPECT_EQ(Answer(t.Match(L"/x/report.txt")), L"(none)");
  EXPECT_EQ(Answer(t.Match(L"budget")), L"Reports");
  EXPECT_EQ(Answer(t.Match(L"/x/budget")), L"(none)") << "the whole text must match";
  const CategoryTable b = BuiltIn();
  EXPECT_FALSE(b.NeedsFullText());
  EXPECT_EQ(Answer(b.MatchExtensionBytes("JPG")), L"Images");
  EXPECT_EQ(Answer(b.MatchExtensionBytes("jpeg")), L"Images");
  // A single Latin-1 byte is not valid UTF-8, and it has to end in a miss like any other unknown
  // extension.
  EXPECT_EQ(Answer(b.MatchExtensionBytes("j\xE9g")), L"(none)");
  EXPECT_EQ(Answer(b.MatchExtensionBytes("")), L"(none)");
  EXPECT_EQ(Answer(b.MatchExtensionBytes("docxx")), L"(none)");
}

// Names built from the pieces that matter: dots, separators, case, the registered extensions and
// their near misses, non-ASCII letters and escaped bytes.
std::wstring RandomText(std::mt19937& rng) {
  static const std::vector<std::wstring> pieces = {
      L".", L"/", L"doc", L"DOC", L"docx", L"jpg", L"JpEg", L"tif", L"tiff", L"mp3", L"m4a",
      L"x", L"report", L"Report1", L"budget", L" ", L";", L"*", L"?", L"\u00E9", L"\u00C9",
      std::wstring(1, static_cast<wchar_t>(0xDCE9)), L"aif", L"aifc", L"txt", L"q"};
  // Zero pieces are allowed, so the empty text is among the names tried.
  std::uniform_int_distribution<std::size_t> count(0, 7), which(0, pieces.size() - 1);
  std::wstring s;
  for (std::size_t n = count(rng); n > 0; --n) s += pieces[which(rng)];
  return s;
}

TEST(Categories, PrecompiledMatcherAgreesWithTheRule) {
  std::mt19937 rng(20261215);
  CategoryTable builtIn = BuiltIn();
  CategoryTable mixed = BuiltIn();
  // These lists overlap the built-in ones on purpose: *.doc is also a Documents pattern and *.jpg
  // an Images one. Both matchers must then pick the same category, not just agree that there is
  // one.
  mixed.Add(L"Reports", L"*report?.txt; budget*; *.doc; *\u00E9*; *.q?");
  mixed.Add(L"Overlap", L"*.jpg;*.TXT;*.");
  for (int i = 0; i < 50000; ++i) {
    const std::wstring text = RandomText(rng);
    for (const CategoryTable* t : {&builtIn, &mixed}) {
      const std::wstring* fast = t->Match(text);
      const std::wstring* rule = t->MatchByRule(text);
      ASSERT_EQ(Answer(fast), Answer(rule)) << "text " << testing::PrintToString(text);
    }
    // Without general patterns, the extension of the last component decides as the full text does.
    const auto slash = text.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? text : text.substr(slash + 1);
    const auto dot = name.rfind(L'.');
    // A name without a dot has no extension and counts as a miss, but "a." has an empty one, which
    // is still looked up.
    const std::wstring* byExt = dot == std::wstring::npos ? nullptr : builtIn.MatchExtension(name.substr(dot + 1));
    ASSERT_EQ(Answer(byExt), Answer(builtIn.MatchByRule(text))) << "text " << testing::PrintToString(text);
  }
}

// An extension's bytes find the category its decoded text finds, for tables small and large, keys
// of up to eight ASCII letters and longer, and keys whose folded form is ASCII though the
// pattern's was not (the Kelvin sign folds to "k").
TEST(Categories, ExtensionBytesFindWhatTheirTextFinds) {
  CategoryTable small = BuiltIn();
  small.Add(L"Odd", L"*.\u212A; *.abcdefgh; *.abcdefghi; *.\u00E9t; *.a1_-~; *.Z");
  CategoryTable large = small;
  std::wstring many;
  for (int i = 0; i < 300; ++i) many += L"*.e" + std::to_wstring(i) + L";";
  large.Add(L"Many", many);
  std::vector<std::string> exts = {"k", "K", "abcdefgh", "ABCDEFGH", "abcdefghi", "abcdefg", "\xC3\xA9t",
                                   "\xC3\x89T", "a1_-~", "z", "Z", "zz", "e0", "E299", "e300", "jpg", "JPEG",
                                   "mp3", "\xE2\x84\xAA", "\xE9", "", "d\x00c"};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> length(1, 10), byte(0, 255), letter(0, 5);
  const char letters[] = "eE0123";
  for (int i = 0; i < 20000; ++i) {
    std::string e;
    for (int n = length(rng); n > 0; --n) e += i % 2 ? letters[letter(rng)] : static_cast<char>(byte(rng));
    exts.push_back(e);
  }
  for (const CategoryTable* t : {&small, &large})
    for (const std::string& e : exts)
      ASSERT_EQ(Answer(t->MatchExtensionBytes(e)), Answer(t->MatchExtension(platform::FromFsBytes(e))))
          << testing::PrintToString(e);
}

}  // namespace
