/*
 * Pins the two texts made from one name: the shown text swaps control characters for visible
 * marks, while the copied text keeps them as they are.
 */
#include "ui/CellText.h"

#include <gtest/gtest.h>

namespace {

TEST(CellText, ControlCharactersShowAsMarksOnTheScreenAndStayOnTheClipboard) {
  const struct {
    // CR LF gives two marks, one for each character. The lone surrogate 0xDCFF becomes U+FFFD in
    // both texts.
    std::wstring name, shown, copied;
  } cases[] = {
      {L"two\nlines.doc", L"two\u21B5lines.doc", L"two\nlines.doc"},
      {L"cr\r\n.pdf", L"cr\u21B5\u21B5.pdf", L"cr\r\n.pdf"},
      {L"tab\there.jpg", L"tab\u2192here.jpg", L"tab\there.jpg"},
      {L"esc\x1b" L"x", L"esc\uFFFDx", L"esc\x1b" L"x"},
      {L"del\x7f" L"x", L"del\uFFFDx", L"del\x7f" L"x"},
      {L"c1\x85" L"x", L"c1\uFFFDx", L"c1\x85" L"x"},
      {std::wstring(L"raw") + wchar_t(0xDCFF) + L".mp3", L"raw\uFFFD.mp3", L"raw\uFFFD.mp3"},
      {L"\u00E9mile \u65E5\u672C.doc", L"\u00E9mile \u65E5\u672C.doc", L"\u00E9mile \u65E5\u672C.doc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::ShownText(c.name), c.shown);
    EXPECT_EQ(ui::CopiedText(c.name), c.copied);
  }
}

}  // namespace
