/*
 * String and state helpers that share no data, so they can be called in any order. MnemonicOf and
 * StripMnemonic read the same "&" markers, one for the key and one for the text to show. WrapText
 * measures through the caller's function, and ChooseFace ranks button states against the faces
 * present.
 */
#include "ui/SkinText.h"

#include <cwctype>

namespace ui {

namespace {
bool IsAsciiAlpha(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
}  // namespace

bool IsUrl(const std::wstring& address) {
  if (address.empty() || !IsAsciiAlpha(address[0])) return false;
  size_t i = 1;
  while (i < address.size() && (IsAsciiAlpha(address[i]) || IsAsciiDigit(address[i]) ||
                                address[i] == L'+' || address[i] == L'-' || address[i] == L'.')) {
    ++i;
  }
  return i < address.size() && address[i] == L':' && i + 1 < address.size();
}

wchar_t MnemonicOf(const std::wstring& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      // Skips both halves of "&&", or the second "&" would count as a marker: "A && &B" gives 'b'.
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 1])));
  }
  return 0;
}

std::wstring StripMnemonic(const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Steps over the marker and copies what follows unexamined, so "&&" leaves one "&"; a lone "&"
    // at the end is dropped.
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    else if (text[i] == L'&') continue;
    out += text[i];
  }
  return out;
}

std::wstring WrapText(const std::wstring& text, int maxWidth,
                      const std::function<int(const std::wstring&)>& width) {
  std::wstring out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(L'\n', start);
    const std::wstring paragraph = text.substr(start, end == std::wstring::npos ? end : end - start);
    std::wstring line;
    size_t pos = 0;
    while (pos < paragraph.size()) {
      size_t blank = paragraph.find(L' ', pos);
      const std::wstring word = paragraph.substr(pos, blank == std::wstring::npos ? blank : blank - pos);
      pos = blank == std::wstring::npos ? paragraph.size() : blank + 1;
      // Runs of blanks give empty words, so they shrink to one blank and leading ones vanish.
      if (word.empty()) continue;
      std::wstring candidate = line.empty() ? word : line + L' ' + word;
      // With a limit of 5 and one pixel per character, "aa bb cc" becomes "aa bb" and "cc". The
      // test for an empty line keeps an overlong first word from putting a blank line before it.
      if (!line.empty() && width(candidate) > maxWidth) {
        out += line + L'\n';
        line = word;
      } else {
        line = std::move(candidate);
      }
    }
    out += line;
    if (end == std::wstring::npos) break;
    out += L'\n';
    start = end + 1;
  }
  return out;
}

Face ChooseFace(const FaceState& state, const bool has[4]) {
  if (state.pressed && has[static_cast<int>(Face::Pressed)]) return Face::Pressed;
  if (state.focused && has[static_cast<int>(Face::Focus)]) return Face::Focus;
  if (state.disabled && has[static_cast<int>(Face::Disabled)]) return Face::Disabled;
  return Face::Normal;
}

}  // namespace ui
