#pragma once
// A view of the file manager service, for tests. Never included by the program.
#include <string>

namespace platform::testing {

// Windows: the parameters that the Explorer is started with to select `path` when the shell's
// selection call fails; empty when the path cannot be handed over as one quoted item (it is not
// an absolute path of a file, or holds a character that would end or escape the quotes).
std::wstring ExplorerSelectParameters(const std::wstring& path);

}  // namespace platform::testing
