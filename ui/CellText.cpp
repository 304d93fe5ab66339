#include "ui/CellText.h"

namespace ui {

namespace {
bool IsEscapedByte(wchar_t c) { return c >= 0xDC80 && c <= 0xDCFF; }
}  // namespace

std::wstring ShownText(std::wstring text) {
  for (auto& c : text) {
    if (IsEscapedByte(c)) c = 0xFFFD;
    else if (c < 0x20) c = static_cast<wchar_t>(0x2400 + c);
    else if (c == 0x7F) c = 0x2421;
    else if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;
  }
  return text;
}

std::wstring CopiedText(std::wstring text) {
  for (auto& c : text)
    if (IsEscapedByte(c)) c = 0xFFFD;
  return text;
}

}  // namespace ui
