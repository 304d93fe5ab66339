#pragma once
// Names that are hard to order, and the check that ranks agree with CompareNames, for the tests of
// the name order on both systems and in several locales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Locale.h"

namespace name_samples {

// Accents, case, digits with leading zeros, long digit runs, empty names, mixed scripts,
// punctuation that collations weigh last, names equal once folded, escaped raw bytes.
inline std::vector<std::wstring> Tricky() {
  return {L"", L"0", L"00", L"000", L"7", L"007", L"07a", L"7a", L"a", L"A", L"a0", L"a00", L"a1", L"a01",
          L"999999999999999", L"1000000000000000", L"0001000000000000000", L"123456789012345678901234567890",
          L"123456789012345678901234567891", L"x123456789012345678901234567890y", L"e", L"E", L"\u00E9", L"\u00C9",
          L"\u00E8", L"ea", L"eb", L"\u00E9a", L"resume", L"r\u00E9sum\u00E9", L"R\u00C9SUM\u00C9", L"resum\u00E9",
          L"a b", L"ab", L"a-b", L"a_b", L"a.b", L"a  b", L"-ab", L"_ab", L".ab", L"~ab", L"[ab]", L"stra\u00DFe",
          L"STRASSE", L"strasse", L"\u00E4rger", L"\u00C4rger", L"aerger", L"arger", L"bauer", L"zoe", L"zo\u00EB",
          L"Zo\u00CB", L"\u00E9mile 9", L"emile 10", L"\u00C9mile 10", L"\u212Aelvin", L"kelvin", L"Kelvin",
          L"\u0436\u0443\u043A", L"\u0416\u0423\u041A", L"\u03B1\u03B2", L"\u0391\u0392", L"\u65E5\u672C",
          L"\u65E5\u672C2", L"\u65E5\u672C10", L"\uFF11\uFF12", L"12", L"abcdefghij", L"abcdefghik",
          L"abcdefghijklmnop1", L"abcdefghijklmnop2", L"abcdefghijklmnoq", std::wstring(L"raw") + wchar_t(0xDCFF),
          std::wstring(L"raw") + wchar_t(0xDC80), L"IMG_20190512_123456.jpg", L"img_20190512_123456.JPG",
          L"IMG_20190512_12345.jpg", L"file 9.doc", L"file 10.doc", L"File 010.DOC", L"file.doc", L"x 2 y",
          L"x 2 z", L"x 10 a", L"v1.9.2", L"v1.10.0",
          // Combining marks beside punctuation: where glibc's collation keys (wcsxfrm) and its
          // comparison (wcscoll) give different orders.
          L"A\u2013\u0301B,", L"A\u0301\u0301B,", L"~(y\u0301\u0153", L"\u0301(y\u0301\u0153", L",(\u00A0'E",
          L",(\u0301'E", L"YaS\u0301(s\u212A", L"YaS)(s\u212A", L"e\u0301mile", L"\u00E9mile", L"e\u0301-mile"};
}

// Many names made of the pieces above, in an order that is the same on every run: first those of a
// camera's pictures (one beginning, numbers of one length, many of them twice, ends that differ in
// case), then any beginning, number and end.
inline std::vector<std::wstring> Generated(std::size_t count) {
  const std::vector<std::wstring> heads = {L"",       L"DSC_",     L"dsc_",      L"Photo ",  L"photo-",
                                           L"\u00E9mile ", L"\u00C9MILE ", L"zo\u00EB", L"Zoe",     L"stra\u00DFe",
                                           L"STRASSE",  L"\u0436",   L"\u65E5\u672C", L"a b",     L"ab"};
  const std::vector<std::wstring> numbers = {L"", L"7", L"007", L"12", L"0", L"00", L"123456789012345678901234567890"};
  const std::vector<std::wstring> tails = {L".jpg", L".JPG", L" (2)", L"", L".tar.gz", L"x", L"\u00E9"};
  std::mt19937 random(20240611);
  std::vector<std::wstring> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::wstring name;
    if (i < count / 2) {
      name = (random() % 2 ? L"IMG_" : L"img_") + std::to_wstring(20000000 + random() % (count / 3 + 1)) +
             tails[random() % 2];
      names.push_back(std::move(name));
      continue;
    }
    name = heads[random() % heads.size()];
    // Half of them: a number from a wide range, as in the names of a camera's pictures.
    name += random() % 2 ? std::to_wstring(random() % 100000) : numbers[random() % numbers.size()];
    name += tails[random() % tails.size()];
    if (random() % 4 == 0) name += std::to_wstring(random() % 20);
    names.push_back(std::move(name));
    // Now and then the same name again, as the rows of one folder come.
    if (random() % 8 == 0) names.push_back(names.back());
  }
  return names;
}

inline int Sign(int v) { return (v > 0) - (v < 0); }

// Ranks agree with CompareNames: ordered by CompareNames, the names' ranks rise, by one exactly
// where a name does not compare equal to the one before. Cheaper than comparing every pair.
inline void ExpectRanksFollowCompareNames(const std::vector<std::wstring>& names,
                                          const std::vector<std::uint32_t>& ranks, const std::string& what) {
  ASSERT_EQ(ranks.size(), names.size()) << what;
  std::vector<std::size_t> order(names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return platform::CompareNames(names[a], names[b]) < 0; });
  for (std::size_t i = 1; i < order.size(); ++i) {
    const std::wstring& before = names[order[i - 1]];
    const std::wstring& after = names[order[i]];
    const bool equal = platform::CompareNames(before, after) == 0;
    ASSERT_EQ(ranks[order[i]], ranks[order[i - 1]] + (equal ? 0 : 1))
        << what << ": rank of the name at " << i << " (" << after.size() << " characters) after one of "
        << before.size();
  }
  if (!order.empty()) {
    EXPECT_EQ(ranks[order[0]], 0u) << what;
  }
}

// Every pair of `names`: the order of their ranks is CompareNames' answer.
inline void ExpectRanksAgreePairwise(const std::vector<std::wstring>& names, const std::vector<std::uint32_t>& ranks,
                                     const std::string& what) {
  ASSERT_EQ(ranks.size(), names.size()) << what;
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = 0; j < names.size(); ++j) {
      const int byRank = (ranks[i] > ranks[j]) - (ranks[i] < ranks[j]);
      ASSERT_EQ(byRank, Sign(platform::CompareNames(names[i], names[j]))) << what << ": names " << i << " and " << j;
    }
  }
}

inline std::vector<std::uint32_t> RankAll(const std::vector<std::wstring>& names) {
  return platform::RankNames(std::vector<std::wstring_view>(names.begin(), names.end()));
}

}  // namespace name_samples
