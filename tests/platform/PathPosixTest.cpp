/*
 * Compares the path helpers' results on slash-separated paths with literal strings. The first test
 * sends each path of one table through four helpers, and the other two check joining, relative
 * paths and case folding by direct calls. The tests share no data.
 */
#include <gtest/gtest.h>

#include "platform/CaseFold.h"
#include "platform/Path.h"

namespace {

TEST(Path, FileSpecSeparatorNameAndExtension) {
  const struct {
    const wchar_t* path;
    // The last name goes together with the separators before it, so /a//b.mp3 gives /a, but a root
    // stays.
    const wchar_t* removed;    // RemoveFileSpec
    // A run of separators at the end shrinks to one, a run inside the path stays, and an empty
    // path gains none.
    const wchar_t* withSep;    // AddSeparator(path)
    const wchar_t* name;       // FindFileName
    // Runs from the last dot of the name, so .bashrc is all extension; the dot in /x.y/plain
    // belongs to a directory and does not count.
    const wchar_t* extension;  // FindExtension
  } cases[] = {
      {L"/data/a.doc", L"/data", L"/data/a.doc/", L"a.doc", L".doc"},
      {L"/a.doc", L"/", L"/a.doc/", L"a.doc", L".doc"},
      {L"a.doc", L"", L"a.doc/", L"a.doc", L".doc"},
      {L"/", L"/", L"/", L"", L""},
      {L"", L"", L"", L"", L""},
      {L"/data//", L"/", L"/data/", L"", L""},
      {L"/x.y/plain", L"/x.y", L"/x.y/plain/", L"plain", L""},
      {L"/a/archive.tar.gz", L"/a", L"/a/archive.tar.gz/", L"archive.tar.gz", L".gz"},
      {L"/a/.bashrc", L"/a", L"/a/.bashrc/", L".bashrc", L".bashrc"},
      {L"/a/trailing.", L"/a", L"/a/trailing./", L"trailing.", L"."},
      {L"/a//b.mp3", L"/a", L"/a//b.mp3/", L"b.mp3", L".mp3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(platform::RemoveFileSpec(c.path), c.removed);
    EXPECT_EQ(platform::AddSeparator(c.path), c.withSep);
    EXPECT_EQ(platform::FindFileName(c.path), c.name);
    EXPECT_EQ(platform::FindExtension(c.path), c.extension);
  }
}

TEST(Path, AppendCombineAndRelative) {
  EXPECT_EQ(platform::Append(L"/data", L"a.doc"), L"/data/a.doc");
  EXPECT_EQ(platform::Append(L"/data/", L"a.doc"), L"/data/a.doc");
  EXPECT_EQ(platform::Append(L"/data/", L"//a.doc"), L"/data/a.doc");
  EXPECT_EQ(platform::Append(L"/", L"a"), L"/a");
  EXPECT_EQ(platform::Append(L"", L"a"), L"a");
  EXPECT_EQ(platform::Append(L"/data", L""), L"/data");
  EXPECT_EQ(platform::Combine(L"/data", L"a/b.doc"), L"/data/a/b.doc");
  EXPECT_EQ(platform::Combine(L"/data", L"/etc/x"), L"/etc/x");
  EXPECT_TRUE(platform::IsRelative(L"a/b"));
  EXPECT_TRUE(platform::IsRelative(L""));
  EXPECT_FALSE(platform::IsRelative(L"/a"));
}

TEST(Path, CaseFoldingIsFixedAndLeavesEscapedBytesAlone) {
  EXPECT_EQ(platform::FoldCase(L'A'), L'a');
  EXPECT_EQ(platform::FoldCase(L'\u00C9'), L'\u00E9');
  EXPECT_EQ(platform::FoldCase(L'\u0416'), L'\u0436');  // Cyrillic
  // U+DCC9 stands for the raw byte 0xC9; folded like U+00C9 it would become another byte and name
  // another file.
  EXPECT_EQ(platform::FoldCase(static_cast<wchar_t>(0xDCC9)), static_cast<wchar_t>(0xDCC9));
  EXPECT_TRUE(platform::EqualNoCase(L"/Data/TEMP", L"/data/temp"));
  EXPECT_FALSE(platform::EqualNoCase(L"/data/temp", L"/data/tmp"));
}

}  // namespace
