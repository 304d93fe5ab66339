#pragma once
// A view of the file manager service, for tests.
// Layering (tests/layering): tests and tools may include this header; of the program's files only
// a FileManager.cpp of platform/ may: platform/win32/FileManager.cpp, which defines what it
// declares.
#include <string>

namespace platform::testing {

// Windows: the parameters that the Explorer is started with to select `path` when the shell's
// selection call fails; empty when the path cannot be handed over as one quoted item (it is not
// an absolute path of a file, or holds a character that would end or escape the quotes).
std::wstring ExplorerSelectParameters(const std::wstring& path);

}  // namespace platform::testing
