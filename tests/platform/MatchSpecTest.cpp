// The pattern match of the categories, the same code on both systems: text only, no path rules.
#include <gtest/gtest.h>

#include <string>

#include "platform/Path.h"

namespace {

// A star takes an empty run as well as slashes, so /a*c covers /a/b/c. The last row guards the
// running time: its text has no c, and a matcher that tried each way of sharing the a's among the
// stars would take very long to answer false.
TEST(Path, MatchSpecWildcards) {
  const struct {
    const wchar_t* text;
    const wchar_t* pattern;
    bool match;
  } cases[] = {
      {L"report.doc", L"*.doc", true},       {L"REPORT.DOC", L"*.doc", true},
      {L"/data/report.doc", L"*.doc", true}, {L"report.docx", L"*.doc", false},
      {L"report.doc.bak", L"*.doc", false},  {L".doc", L"*.doc", true},
      {L"a.b", L"?.?", true},                {L"ab.b", L"?.?", false},
      {L"", L"*", true},                     {L"", L"?", false},
      {L"abc", L"a*b*c", true},              {L"abxbxc", L"a*b*c", true},
      {L"abxbx", L"a*b*c", false},           {L"/a/b/c", L"/a*c", true},
      {L"Caf\u00C9.JPG", L"caf\u00E9.jpg", true}, {L"x", L"", false},
      {L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", L"*a*a*a*a*a*a*c", false},
  };
  // The failure message prints text and pattern, since the rows carry no label.
  for (const auto& c : cases)
    EXPECT_EQ(platform::MatchSpec(c.text, c.pattern), c.match)
        << testing::PrintToString(std::wstring(c.text)) << " ~ " << testing::PrintToString(std::wstring(c.pattern));
}

}  // namespace
