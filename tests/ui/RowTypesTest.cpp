#include "ui/RowTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_asked;
std::wstring CountingSource(std::wstring_view extension) {
  g_asked.emplace_back(extension);
  // The empty extension and ".none" both get an empty answer, which lets the tests tell an empty
  // name that was kept from a name never asked for.
  return extension.empty() || extension == L".none" ? std::wstring() : L"Type of " + std::wstring(extension);
}

struct RowTypesTest : testing::Test {
  void SetUp() override { g_asked.clear(); }
  ui::RowTypes types{&CountingSource};
};

TEST_F(RowTypesTest, EachExtensionIsAskedOnceAndEveryRowGetsItsName) {
  const struct {
    const wchar_t* extension;
    bool isNew;
    const wchar_t* type;
  } rows[] = {
      {L".pdf", true, L"Type of .pdf"}, {L".pdf", false, L"Type of .pdf"}, {L".jpg", true, L"Type of .jpg"},
      {L".pdf", false, L"Type of .pdf"},  // met again after another extension
      {L".JPG", true, L"Type of .JPG"},   // exact case: a second entry
      {L"", true, L""},                   // no extension: the desktop is asked for the empty one
      {L"", false, L""},
  };
  for (const auto& r : rows) {
    // Starts as the opposite of the expected value, so a call that leaves the flag unwritten fails
    // the next check.
    bool isNew = !r.isNew;
    types.AddRow(r.extension, &isNew);
    EXPECT_EQ(isNew, r.isNew) << testing::PrintToString(std::wstring(r.extension));
  }
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L".pdf", L".jpg", L".JPG", L""}));
  ASSERT_EQ(types.Rows(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(types.Of(i), rows[i].type) << "row " << i;
  EXPECT_EQ(types.KindOf(0), types.KindOf(3));
  EXPECT_NE(types.KindOf(2), types.KindOf(4));
  // Seven rows share four entries, and the empty name counts as one of them.
  EXPECT_EQ(types.Names().size(), 4u);
}

TEST_F(RowTypesTest, AnEmptyAnswerIsKeptAndNotAskedAgain) {
  types.AddRow(L".none");
  types.AddRow(L".pdf");
  types.AddRow(L".none");
  EXPECT_EQ(types.Of(2), L"");
  EXPECT_EQ(g_asked, (std::vector<std::wstring>{L".none", L".pdf"}));
}

TEST_F(RowTypesTest, ClearingTheRowsKeepsTheAnswers) {
  types.AddRow(L".pdf");
  types.ClearRows();
  EXPECT_EQ(types.Rows(), 0u);
  bool isNew = true;
  types.AddRow(L".pdf", &isNew);
  EXPECT_FALSE(isNew);
  EXPECT_EQ(types.Of(0), L"Type of .pdf");
  EXPECT_EQ(g_asked.size(), 1u);
}

TEST(RowTypes, RealTypeNamesComeFromTheDesktop) {
  ui::RowTypes types;
  types.AddRow(L".pdf");
  const std::wstring name = types.Of(0);
  EXPECT_FALSE(name.empty());
  EXPECT_NE(name.find(L"PDF"), std::wstring::npos) << testing::PrintToString(name);
}

}  // namespace
