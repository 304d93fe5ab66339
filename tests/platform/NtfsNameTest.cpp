#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Text.h"

namespace {

// Names as NTFS stores them (UTF-16 units) become wide text that names the same file: on Windows
// the exact units, lone surrogates included; on Linux characters, as the mounted volume shows
// them. Either way the list file gets the name's bytes in the file system's form.
TEST(NtfsName, UnitsBecomeTheNameOfThisSystem) {
  const struct {
    const char* label;
    std::vector<unsigned> units;
    std::string bytes;  // ToFsBytes of the result
  } cases[] = {
      {"plain", {'a', 0xE9, '.', 'd', 'o', 'c'}, "a\xC3\xA9.doc"},
      {"pair", {0xD83D, 0xDE00, '.', 'p', 'n', 'g'}, "\xF0\x9F\x98\x80.png"},
#ifdef _WIN32
      {"lone low", {'a', 0xDCE9, 'z'}, "a\xED\xB3\xA9z"},
      {"lone high at the end", {'a', 0xD83D}, "a\xED\xA0\xBD"},
      {"low before high", {0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},
#else
      {"lone low", {'a', 0xDCE9, 'z'}, "a\xEF\xBF\xBDz"},
      {"lone high at the end", {'a', 0xD83D}, "a\xEF\xBF\xBD"},
      {"low before high", {0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
#endif
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<unsigned char> raw;
    for (unsigned u : c.units) {
      raw.push_back(static_cast<unsigned char>(u & 0xFF));
      raw.push_back(static_cast<unsigned char>(u >> 8));
    }
    std::wstring name = L"stale";
    platform::FromNtfsName(raw.data(), c.units.size(), name);
    EXPECT_EQ(platform::ToFsBytes(name), c.bytes);
#ifdef _WIN32
    EXPECT_EQ(name, std::wstring(c.units.begin(), c.units.end()));
#endif
  }
}

}  // namespace
