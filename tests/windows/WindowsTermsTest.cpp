// The scanner on Windows's own terms: drive letters and "C:\" roots, the exclusion prefix with
// "\" and without regard to case, paths longer than 260 characters, and names that are not valid
// UTF-16 (a lone surrogate) kept exactly into the list file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fsenum/SimpleEnum.h"
#include "platform/Mounts.h"
#include "platform/Path.h"
#include "platform/Text.h"
#include "output/ListFiles.h"
#include "scan/FileProperty.h"
#include "tests/fsenum/TreeFixture.h"

// Last: its macros would clash with the names of the headers above.
#include <windows.h>

namespace {

TEST(WindowsPaths, DriveLettersAndRoots) {
  const struct {
    const wchar_t* path;
    const wchar_t* folder;  // RemoveFileSpec
    const wchar_t* name;    // FindFileName
    bool relative;
  } cases[] = {
      {L"C:\\a.doc", L"C:\\", L"a.doc", false},
      {L"C:\\Data\\a.doc", L"C:\\Data", L"a.doc", false},
      {L"d:\\x\\y\\z.MP3", L"d:\\x\\y", L"z.MP3", false},
      {L"C:\\", L"C:\\", L"", false},
      {L"a.doc", L"", L"a.doc", true},
      {L"\\\\?\\C:\\deep\\a.doc", L"\\\\?\\C:\\deep", L"a.doc", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    EXPECT_EQ(platform::RemoveFileSpec(c.path), c.folder);
    EXPECT_EQ(platform::FindFileName(c.path), c.name);
    EXPECT_EQ(platform::IsRelative(c.path), c.relative);
  }
  EXPECT_EQ(platform::Append(L"C:\\", L"a.doc"), L"C:\\a.doc");
  EXPECT_EQ(platform::Combine(L"C:\\data", L"D:\\x.doc"), L"D:\\x.doc");
  EXPECT_EQ(platform::CommonPrefix(L"C:\\Users\\Ann\\x.doc", L"c:\\users\\annie"), L"C:\\Users");
  EXPECT_EQ(platform::CommonPrefix(L"C:\\a", L"D:\\a"), L"");
  // A file record splits at the last "\": a file right under a drive's root keeps the root.
  scan::FileProperty record;
  record.Path = L"C:\\report.pdf";
  EXPECT_EQ(record.GetFolder(), L"C:\\");
  EXPECT_EQ(record.GetName(), L"report.pdf");
}

TEST(WindowsPaths, ExclusionPrefixIgnoresCaseByWholeComponents) {
  const struct {
    const wchar_t* entry;
    const wchar_t* path;
    bool excluded;
  } cases[] = {
      {L"C:\\Windows", L"c:\\WINDOWS\\System32\\x.bmp", true},
      {L"C:\\Windows", L"C:\\WindowsApps\\x.bmp", false},
      {L"C:\\Windows\\", L"C:\\windows", true},
      {L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", L"c:\\users\\ann\\appdata\\local\\temp\\a.doc", true},
      {L"C:\\Users\\Ann\\AppData\\Local\\Temp\\", L"C:\\Users\\Ann\\AppData\\Local\\Templates\\a.doc", false},
      {L"C:\\$Recycle.Bin", L"C:\\$RECYCLE.BIN\\S-1-5-21\\a.jpg", true},
      {L"C:\\", L"C:\\any\\a.doc", true},
      {L"C:\\", L"D:\\any\\a.doc", false},
      {L"D:\\Data", L"C:\\Data\\a.doc", false},
  };
  for (const auto& c : cases) {
    fsenum::CSimpleEnum e;
    ASSERT_TRUE(e.AddExclusion(c.entry));
    EXPECT_EQ(e.IsExcluded(c.path), c.excluded)
        << testing::PrintToString(std::wstring(c.entry)) << " vs " << testing::PrintToString(std::wstring(c.path));
  }
}

// Mount points as Windows spells them: drive roots with their "\", folders without, any case. The
// file table's walk trims "C:\" to "C:", which must not make the drive's own root a mount below it.
TEST(WindowsPaths, MountTableTakesWindowsSpellings) {
  const platform::MountTable table({"C:\\", "C:\\Mnt\\Vol", "D:\\"});
  EXPECT_TRUE(table.IsMountPoint("c:\\mnt\\VOL"));
  EXPECT_FALSE(table.IsMountPoint("C:\\Mnt"));
  using Points = std::vector<std::string>;
  EXPECT_EQ(table.MountPointsBelow("C:"), Points{"C:\\Mnt\\Vol"});
  EXPECT_EQ(table.MountPointsBelow("c:\\"), Points{"C:\\Mnt\\Vol"});
  EXPECT_EQ(table.MountPointsBelow("C:\\Mnt\\Vol"), Points{});
  EXPECT_TRUE(table.OnSameMount("C:\\Windows", "c:\\"));
  EXPECT_FALSE(table.OnSameMount("C:\\mnt\\vol\\x", "C:\\"));
  EXPECT_FALSE(table.OnSameMount("D:\\x", "C:\\x"));
}

// A lone surrogate is a name Windows accepts and UTF-16 does not: its byte form (WTF-8) keeps it,
// and the list file holds exactly those bytes.
TEST(WindowsNames, LoneSurrogatesSurviveIntoTheListFile) {
  const struct {
    const wchar_t* label;
    std::wstring name;
    std::string bytes;
  } cases[] = {
      {L"lone low", std::wstring(L"a") + wchar_t(0xDCE9) + L"z.doc", "a\xED\xB3\xA9z.doc"},
      {L"lone high", std::wstring(L"a") + wchar_t(0xD83D) + L".doc", "a\xED\xA0\xBD.doc"},
      {L"low before high", std::wstring(1, wchar_t(0xDE00)) + wchar_t(0xD83D) + L".doc",
       "\xED\xB8\x80\xED\xA0\xBD.doc"},
      {L"a pair is one character", std::wstring(1, wchar_t(0xD83D)) + wchar_t(0xDE00) + L".doc",
       "\xF0\x9F\x98\x80.doc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
    EXPECT_EQ(platform::ToFsBytes(c.name), c.bytes);
    EXPECT_EQ(platform::FromFsBytes(c.bytes), c.name);
    EXPECT_EQ(output::ListText(std::vector<std::wstring>{L"D:\\docs\\" + c.name}), "D:\\docs\\" + c.bytes + "\r\n");
  }
}

struct WindowsWalk : treetest::TreeFixture {};

// A file deep below 260 characters is found and counted, with its size.
TEST_F(WindowsWalk, APathLongerThan260CharactersIsFoundAndCounted) {
  std::string rel;
  for (int i = 0; i < 12; ++i) rel += (rel.empty() ? "" : "/") + ("folder-number-" + std::to_string(i) + "-with-a-long-name");
  MakeFile(rel + "/deep.doc", 1234);
  MakeFile("near.doc", 1);
  fsenum::CSimpleEnum walker;
  AddBuiltInCategories(walker);
  EXPECT_TRUE(treetest::SamePaths({"Documents:" + rel + "/deep.doc", "Documents:near.doc"}, Walk(walker)));
  ASSERT_EQ(records.size(), 2u);
  for (const auto& r : records) {
    if (r.GetName() != L"deep.doc") continue;
    EXPECT_GT(r.Path.size(), 260u);
    EXPECT_EQ(r.Size, 1234);
  }
}

// On Windows itself a file can carry a lone surrogate; the walk must list it by its exact name.
TEST_F(WindowsWalk, ALoneSurrogateNameIsListedExactly) {
  const std::wstring name = std::wstring(L"odd") + wchar_t(0xDCE9) + L".doc";
  const std::wstring path = platform::FromFsBytes(root) + L"\\" + name;
  HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    GTEST_SKIP() << "this system does not take a name that is not valid UTF-16 (Wine maps names to UTF-8 "
                    "and refuses it); the conversion is tested on its own above";
  ::CloseHandle(h);
  fsenum::CSimpleEnum walker;
  AddBuiltInCategories(walker);
  EXPECT_TRUE(treetest::SamePaths({"Documents:odd\xED\xB3\xA9.doc"}, Walk(walker)));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Path, path);
  EXPECT_EQ(output::ListText(std::vector<std::wstring>{records[0].Path}), platform::ToFsBytes(path) + "\r\n");
}

}  // namespace
