#pragma once
// File names as the details window shows them and as it puts them on the clipboard. The record
// keeps the name's real bytes; only these copies change.
#include <string>

namespace ui {

// For the screen: a byte that is not UTF-8 (kept as U+DC80 to U+DCFF) becomes the replacement
// character, and a control character a visible mark (a line feed or carriage return U+21B5 "↵",
// a tab U+2192 "→", any other control the replacement character), so a name holding a line
// break stays on its one line.
std::wstring ShownText(std::wstring text);

// For the clipboard: only the bytes that are not UTF-8 become the replacement character; control
// characters stay, so the path pasted is the path of the file.
std::wstring CopiedText(std::wstring text);

}  // namespace ui
