/*
 * Checks that file names keep their exact bytes when turned into wide text and back, with one wide
 * character for each code point.
 */
#include <gtest/gtest.h>

#include "platform/Text.h"

namespace {

struct RoundTrip {
  const char* label;
  std::string bytes;
  std::wstring wide;
};

// Every byte string must come back unchanged; valid UTF-8 decodes to its code points and
// anything else to U+DC00 + byte.
TEST(Text, FileNameBytesSurviveTheRoundTrip) {
  // The bytes ED B3 A9 would decode to U+DCE9, the escape of a lone E9, and come back as that one
  // byte; escaping all three keeps the two names apart.
  const RoundTrip cases[] = {
      {"ascii", "report.doc", L"report.doc"},
      {"utf8", "caf\xC3\xA9.jpg", L"caf\u00E9.jpg"},
      {"four-byte", "\xF0\x9F\x8E\xB5.mp3", std::wstring(1, static_cast<wchar_t>(0x1F3B5)) + L".mp3"},
      {"latin1 byte", "caf\xE9.jpg", std::wstring(L"caf") + wchar_t(0xDCE9) + L".jpg"},
      {"truncated sequence", "a\xE2\x82", std::wstring(L"a") + wchar_t(0xDCE2) + wchar_t(0xDC82)},
      {"overlong slash", "\xC0\xAF", std::wstring() + wchar_t(0xDCC0) + wchar_t(0xDCAF)},
      {"encoded surrogate", "\xED\xB3\xA9", std::wstring() + wchar_t(0xDCED) + wchar_t(0xDCB3) + wchar_t(0xDCA9)},
      {"newline", "two\nlines", L"two\nlines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(platform::FromFsBytes(c.bytes), c.wide);
    EXPECT_EQ(platform::ToFsBytes(platform::FromFsBytes(c.bytes)), c.bytes);
  }
}

TEST(Text, EveryByteValueRoundTrips) {
  std::string all;
  // Zero is left out because it cannot occur in a file name. In rising order no lead byte is
  // followed by a continuation byte, so every byte from 0x80 up is escaped singly.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(platform::ToFsBytes(platform::FromFsBytes(all)), all);
}

}  // namespace
