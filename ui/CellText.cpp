#include "ui/CellText.h"

namespace ui {

namespace {
bool IsEscapedByte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
}  // namespace

std::wstring ShownText(std::wstring text) {
  for (auto& c : text) {
    // Marks that the desktop's usual faces draw (the control pictures of U+2400 are in none of
    // them, and would show as boxes of hex digits).
    if (IsEscapedByte(c)) c = 0xFFFD;
    else if (c == L'\n' || c == L'\r') c = 0x21B5;
    else if (c == L'\t') c = 0x2192;
    else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = 0xFFFD;
  }
  return text;
}

std::wstring CopiedText(std::wstring text) {
  for (auto& c : text)
    if (IsEscapedByte(c)) c = 0xFFFD;
  return text;
}

}  // namespace ui
