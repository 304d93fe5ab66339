#pragma once
// Text rules of the skinned controls that need no window: links, mnemonics, tooltip wrapping and
// the choice of a button face. Kept apart so that they are tested without a display.
#include <functional>
#include <string>

namespace ui {

// True when `address` is a URL: an RFC 3986 scheme (a letter, then letters, digits, "+", "-" or
// "."), a colon, and at least one more character. "https://example.com" and "mailto:a@b" are;
// "", "example.com", "https:" and "1http://x" are not.
bool IsUrl(const std::wstring& address);

// The keyboard mnemonic of a control text: the lower-cased character after the first single "&"
// ("&Start" gives 's', "Co&ntinue" gives 'n'); "&&" is a literal ampersand. 0 when there is none.
wchar_t MnemonicOf(const std::wstring& text);

// The text without its mnemonic markers: "Co&ntinue" gives "Continue", "A && B" gives "A & B".
std::wstring StripMnemonic(const std::wstring& text);

// Breaks `text` into lines no wider than `maxWidth` pixels as measured by `width`, at blanks; a
// single word wider than the limit stands alone on its line. Existing line breaks are kept.
std::wstring WrapText(const std::wstring& text, int maxWidth,
                      const std::function<int(const std::wstring&)>& width);

// The four faces of a bitmap button.
enum class Face { Normal, Pressed, Focus, Disabled };

struct FaceState {
  bool pressed = false;   // held down by the mouse or the space bar
  bool focused = false;   // has the keyboard focus, or the mouse rests on it
  bool disabled = false;
};

// Which face to draw, first match wins: pressed, focus, disabled, normal. A face that is missing
// (`has[face]` false) is skipped, as if its state did not hold; Normal is the last resort.
Face ChooseFace(const FaceState& state, const bool has[4]);

}  // namespace ui
