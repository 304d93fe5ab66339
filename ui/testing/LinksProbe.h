#pragma once
// For test programs, so that no browser starts. Never included by the program.
#include <functional>
#include <string>

namespace ui {

// Replaces what OpenLink does with a URL (for example to print it instead); an empty function
// restores the default browser.
void SetLinkOpener(std::function<void(const std::wstring&)> opener);

}  // namespace ui
