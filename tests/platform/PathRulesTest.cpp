// The path rules on both systems: one table of cases, spelled with "/" and a root of "/" and
// turned into the host's form ("C:\" and "\" on Windows), so Linux and Windows answer alike.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/Path.h"
#include "tests/support/HostFiles.h"

namespace {

// A path spelled with "/": a leading "/" stands for the host's root of a drive.
std::wstring Host(std::wstring_view slashed) {
  if (slashed.starts_with(L"/")) {
    const std::wstring root = host_files::kIsWindows ? L"C:\\" : L"/";
    return root + host_files::Native(slashed.substr(1));
  }
  return host_files::Native(slashed);
}

TEST(PathRules, FileSpecSeparatorAndName) {
  const struct {
    const wchar_t* path;
    const wchar_t* removed;  // RemoveFileSpec
    const wchar_t* withSep;  // AddSeparator
    const wchar_t* name;     // FindFileName
  } cases[] = {
      {L"/data/a.doc", L"/data", L"/data/a.doc/", L"a.doc"},
      {L"/a.doc", L"/", L"/a.doc/", L"a.doc"},
      {L"a.doc", L"", L"a.doc/", L"a.doc"},
      {L"a/b.doc", L"a", L"a/b.doc/", L"b.doc"},
      {L"/", L"/", L"/", L""},
      {L"", L"", L"", L""},
      {L"/data//", L"/", L"/data/", L""},
      {L"/a//b.mp3", L"/a", L"/a//b.mp3/", L"b.mp3"},
  };
  for (const auto& c : cases) {
    const std::wstring path = Host(c.path);
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_EQ(platform::RemoveFileSpec(path), Host(c.removed));
    EXPECT_EQ(platform::AddSeparator(path), Host(c.withSep));
    EXPECT_EQ(platform::FindFileName(path), Host(c.name));
  }
}

TEST(PathRules, CommonPrefixByWholeComponents) {
  const struct {
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* prefix;
  } cases[] = {
      {L"/Home/Ann/x.doc", L"/home/ann", L"/Home/Ann"},
      {L"/home/annie/x", L"/home/ann", L"/home"},
      {L"/WindowsApps/x", L"/Windows", L"/"},  // only the root in common
      {L"/data/Temp/x", L"/data/Temp", L"/data/Temp"},
      {L"/data/Templates/x", L"/data/Temp", L"/data"},
      {L"/data/Temp/", L"/data/Temp/x", L"/data/Temp"},  // no separator after the last component
      // Every separator ends a component: a run holds empty ones, which only a run matches.
      {L"/a//b/c", L"/a/b", L"/a"},
      {L"/a/b", L"/a//b", L"/a"},
      {L"/a//b/c", L"/A//B", L"/a//b"},
      {L"//a", L"/a", L"/"},
      {L"/a", L"a", L""},  // absolute and relative share nothing
      {L"a/b", L"A/c", L"a"},
      {L"a", L"b", L""},
      {L"/x", L"/x", L"/x"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    const std::wstring a = Host(c.a), b = Host(c.b);
    EXPECT_EQ(platform::CommonPrefix(a, b), Host(c.prefix))
        << testing::PrintToString(a) << " / " << testing::PrintToString(b);
  }
}

}  // namespace
