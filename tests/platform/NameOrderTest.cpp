// The order of file names and the grouping of digits, as both systems give them in any locale.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/Locale.h"
#include "platform/common/DigitGrouping.h"
#include "tests/platform/NameSamples.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNames, DigitRunsByValueCaseIgnoredDigitsBeforeText) {
  const struct {
    const wchar_t* first;
    const wchar_t* second;
    int r;
  } cases[] = {
      {L"file 9.doc", L"file 10.doc", -1},
      {L"file2.txt", L"file10.txt", -1},
      {L"IMG_9.jpg", L"IMG_10.jpg", -1},
      {L"2 apples", L"10 apples", -1},
      {L"track 99 live", L"track 100", -1},
      {L"Report.doc", L"report.DOC", 0},
      {L"a.doc", L"B.doc", -1},
      {L"abc", L"abcd", -1},
      {L"", L"a", -1},
      {L"x1", L"xa", -1},
      {L"v1.9.2", L"v1.10.0", -1},
      {L"photo (2).jpg", L"photo (11).jpg", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(platform::CompareNames(c.first, c.second)), c.r) << c.first << " / " << c.second;
    EXPECT_EQ(Sign(platform::CompareNames(c.second, c.first)), -c.r) << c.second << " / " << c.first;
  }
}

// RankNames orders as CompareNames does, with equal ranks exactly for names that compare equal,
// also for repeated names and names that share their pieces.
TEST(RankNames, AgreesWithCompareNames) {
  const std::vector<std::wstring> names = {
      L"file 10.doc", L"file 9.doc", L"File 9.DOC", L"file 010.doc", L"file.doc", L"file 9.doc",
      L"IMG_20190512_123456.jpg", L"img_20190512_99.jpg", L"IMG_2019.jpg", L"a", L"A", L"a1", L"a01",
      L"a b", L"ab", L"12345678901234567890", L"123456789012345678901", L"9", L"", L"zulu", L"_under",
      L"~tilde", L"[b].doc", L"0.doc", std::wstring(L"raw") + wchar_t(0xDCFF) + L".mp3", L"\u00C4rger",
      L"\u00E4rger", L"zebra", L"1", L"01", L"x 2 y", L"x 2 z", L"x 10 a"};
  std::vector<std::wstring_view> views(names.begin(), names.end());
  // Repeated texts side by side, as the rows of one folder come.
  views.push_back(views[0]);
  views.push_back(views[0]);
  const std::vector<std::uint32_t> ranks = platform::RankNames(views);
  ASSERT_EQ(ranks.size(), views.size());
  for (std::size_t i = 0; i < views.size(); ++i) {
    for (std::size_t j = 0; j < views.size(); ++j) {
      const int byRank = (ranks[i] > ranks[j]) - (ranks[i] < ranks[j]);
      ASSERT_EQ(byRank, Sign(platform::CompareNames(views[i], views[j])))
          << std::wstring(views[i]).size() << ": " << i << " / " << j;
    }
  }
  EXPECT_TRUE(platform::RankNames({}).empty());
}

// Hard names, and many names at once (long rows that tie in their first pieces; so many that
// they are read in several pieces side by side), rank as CompareNames orders them.
TEST(RankNames, HardAndManyNamesAgreeWithCompareNames) {
  const std::vector<std::wstring> tricky = name_samples::Tricky();
  name_samples::ExpectRanksAgreePairwise(tricky, name_samples::RankAll(tricky), "hard names");
  for (const std::size_t count : {300, 6000, 40000}) {
    const std::vector<std::wstring> many = name_samples::Generated(count);
    name_samples::ExpectRanksFollowCompareNames(many, name_samples::RankAll(many),
                                                std::to_string(many.size()) + " names");
  }
}

// Names handed over one at a time, each written into the buffer the ranking lends, rank as the
// same names given all at once: also a name that is the one before again, and names of one length
// one after another (a name in one buffer must not be taken for the one before in the other), and
// so many that the ranking asks for several at the same time.
TEST(RankNames, NamesHandedOverOneAtATimeRankAsAllAtOnce) {
  std::vector<std::wstring> names = {L"a1", L"a2", L"a2", L"A2", L"b1", L"a1", L"a1", L"a10", L"", L"", L"z", L"a2"};
  const std::vector<std::wstring> generated = name_samples::Generated(40000);
  names.insert(names.end(), generated.begin(), generated.end());
  std::atomic<std::size_t> calls = 0;
  const std::vector<std::uint32_t> ranks =
      platform::RankNames(names.size(), [&](std::size_t i, std::wstring& buffer) -> std::wstring_view {
        ++calls;
        buffer = names[i];
        return buffer;
      });
  EXPECT_EQ(calls, names.size());
  EXPECT_EQ(ranks, name_samples::RankAll(names));
  name_samples::ExpectRanksFollowCompareNames(names, ranks, "one at a time");
  EXPECT_TRUE(platform::RankNames(0, [](std::size_t, std::wstring& b) -> std::wstring_view { return b; }).empty());
}

TEST(GroupDigits, ByTheGroupsOfTheLocale) {
  using platform::detail::GroupDigitsWith;
  const struct {
    std::int64_t value;
    const wchar_t* separator;
    std::vector<int> sizes;
    bool repeat;
    const wchar_t* text;
  } cases[] = {
      {1246743, L",", {3}, true, L"1,246,743"},
      {1246743, L".", {3}, true, L"1.246.743"},
      {1246743, L"\u202F", {3}, true, L"1\u202F246\u202F743"},
      {999, L",", {3}, true, L"999"},
      {1000, L",", {3}, true, L"1,000"},
      {0, L",", {3}, true, L"0"},
      {-1234, L",", {3}, true, L"-1,234"},
      {-999, L",", {3}, true, L"-999"},
      {std::numeric_limits<std::int64_t>::min(), L",", {3}, true, L"-9,223,372,036,854,775,808"},
      {123456789, L",", {3, 2}, true, L"12,34,56,789"},  // lakh and crore
      {123456789, L",", {3}, false, L"123456,789"},       // one group, then no more
      {1246743, L"", {3}, true, L"1246743"},              // the C locale: no separator
      {1246743, L",", {}, true, L"1246743"},              // ... or no groups
  };
  for (const auto& c : cases) EXPECT_EQ(GroupDigitsWith(c.value, c.separator, c.sizes, c.repeat), c.text) << c.value;
}

}  // namespace
