#include "ui/CellText.h"

#include <gtest/gtest.h>

namespace {

TEST(CellText, ControlCharactersShowAsMarksOnTheScreenAndStayOnTheClipboard) {
  const struct {
    std::wstring name, shown, copied;
  } cases[] = {
      {L"two\nlines.doc", L"two\u240Alines.doc", L"two\nlines.doc"},
      {L"cr\r\n.pdf", L"cr\u240D\u240A.pdf", L"cr\r\n.pdf"},
      {L"tab\there.jpg", L"tab\u2409here.jpg", L"tab\there.jpg"},
      {L"esc\x1b" L"x", L"esc\u241Bx", L"esc\x1b" L"x"},
      {L"del\x7f" L"x", L"del\u2421x", L"del\x7f" L"x"},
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
