// Grouped numbers, dates with the whole year and the order of names in real locales, made for the
// test with localedef (the machine need not have them installed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Locale.h"
#include "tests/platform/NameSamples.h"
#include "tests/support/HostFiles.h"

namespace {

namespace fs = std::filesystem;

// A folder of compiled locales, made once for the test program; "" when localedef cannot.
const std::string& LocaleFolder() {
  static const std::string folder = []() -> std::string {
    const fs::path dir = fs::temp_directory_path() / ("quorvex-locales-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const char* name : {"en_US", "de_DE"}) {
      const std::string command = std::string("localedef -i ") + name + " -f UTF-8 '" + (dir / name).string() +
                                  ".UTF-8' >/dev/null 2>&1";
      if (std::system(command.c_str()) != 0) return "";
    }
    host_files::SetEnvironment("LOCPATH", dir.string().c_str());
    return dir.string();
  }();
  return folder;
}

class LocaleText : public testing::Test {
 protected:
  void SetUp() override {
    if (LocaleFolder().empty()) GTEST_SKIP() << "localedef could not make the en_US and de_DE locales";
  }
  static void TearDownTestSuite() {
    platform::UseTextLocale("C");
    if (!LocaleFolder().empty()) fs::remove_all(LocaleFolder());
  }
  void Use(const char* name) { ASSERT_TRUE(platform::UseTextLocale(name)) << name; }
};

TEST_F(LocaleText, CountsAreGroupedAsTheLocaleGroupsThem) {
  const struct {
    const char* locale;
    std::int64_t value;
    const wchar_t* text;
  } cases[] = {
      {"en_US.UTF-8", 1246743, L"1,246,743"}, {"en_US.UTF-8", 999, L"999"},  {"en_US.UTF-8", -1000, L"-1,000"},
      {"de_DE.UTF-8", 1246743, L"1.246.743"}, {"C", 1246743, L"1246743"},
  };
  for (const auto& c : cases) {
    Use(c.locale);
    EXPECT_EQ(platform::GroupDigits(c.value), c.text) << c.locale;
  }
}

TEST_F(LocaleText, DatesHaveTheWholeYearInTheLocalesOrder) {
  platform::CalendarTime t;
  t.year = 2026;
  t.month = 5;
  t.day = 9;
  t.hour = 7;
  const struct {
    const char* locale;
    int year;
    const wchar_t* text;
  } cases[] = {
      {"C", 2026, L"05/09/2026"},       {"C", 1926, L"05/09/1926"},       {"C", 1899, L"05/09/1899"},
      {"en_US.UTF-8", 2026, L"05/09/2026"}, {"de_DE.UTF-8", 2026, L"09.05.2026"},
  };
  for (const auto& c : cases) {
    Use(c.locale);
    t.year = c.year;
    EXPECT_EQ(platform::FormatLocaleDateFullYear(t).value_or(L"(failed)"), c.text) << c.locale;
  }
}

TEST_F(LocaleText, NamesFollowTheLocalesCollationBetweenTheNumbers) {
  const struct {
    const char* locale;
    const wchar_t* first;
    const wchar_t* second;
    int r;
  } cases[] = {
      {"en_US.UTF-8", L"\u00E9mile.doc", L"zoe.doc", -1},
      {"en_US.UTF-8", L"\u00C9mile 10.doc", L"emile 9.doc", 1},  // the text decides first: é after e
      {"en_US.UTF-8", L"\u00E9mile 9.doc", L"\u00C9MILE 10.doc", -1},
      {"en_US.UTF-8", L"file 9", L"file 10", -1},
      {"de_DE.UTF-8", L"\u00E4rger", L"bauer", -1},
      // The C locale orders by code: é after z.
      {"C", L"\u00E9mile.doc", L"zoe.doc", 1},
  };
  for (const auto& c : cases) {
    Use(c.locale);
    const int r = platform::CompareNames(c.first, c.second);
    EXPECT_EQ((r > 0) - (r < 0), c.r) << c.locale;
    const auto ranks = platform::RankNames({c.first, c.second});
    EXPECT_EQ((ranks[0] > ranks[1]) - (ranks[0] < ranks[1]), c.r) << c.locale << " (ranks)";
  }
}

// Ranking many names weighs each distinct piece of text once by the start of its collation key,
// and collates in full only where those starts agree: the ranks must still be exactly the order
// of CompareNames, which collates every time, for hard names in the C locales and in real ones.
TEST_F(LocaleText, RanksAgreeWithCompareNamesInEachLocale) {
  const std::vector<std::wstring> tricky = name_samples::Tricky();
  const std::vector<std::wstring> many = name_samples::Generated(5000);
  for (const char* locale : {"C", "C.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"}) {
    Use(locale);
    name_samples::ExpectRanksAgreePairwise(tricky, name_samples::RankAll(tricky), locale);
    name_samples::ExpectRanksFollowCompareNames(many, name_samples::RankAll(many), locale);
  }
}

// Runs of digits longer than any machine number still compare by their value (the shell's own
// order on Windows is Wine's there, which stops at 32 bits).
TEST(CompareNamesOnLinux, DigitRunsOfAnyLengthByValue) {
  const struct {
    const wchar_t* first;
    const wchar_t* second;
    int r;
  } cases[] = {
      {L"12345678901234567890", L"99999999999999999", 1},
      {L"12345678901234567890", L"12345678901234567891", -1},
      {L"x 1234567890123456789012345678901234 y", L"x 1234567890123456789012345678901235 a", -1},
      {L"0000000000000000000000000001", L"2", -1},
      {L"007", L"7", 0},
  };
  for (const auto& c : cases) {
    const int r = platform::CompareNames(c.first, c.second);
    EXPECT_EQ((r > 0) - (r < 0), c.r) << "first case " << (&c - cases);
    const auto ranks = platform::RankNames({c.first, c.second});
    EXPECT_EQ((ranks[0] > ranks[1]) - (ranks[0] < ranks[1]), c.r) << "(ranks) " << (&c - cases);
  }
}

}  // namespace
