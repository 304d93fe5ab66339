#pragma once
// The program's modules: which file holds the running code, and that file's version resource.
//
// On Linux the program's code is linked into its executable, so the program has one module of
// its own: the executable, named by /proc/self/exe. Its version resource is the fixed version
// block compiled into it (res/VersionBlock.h), laid out as the Windows resource is.
#include <cstdint>
#include <span>
#include <string>

namespace platform {

// Opaque: the load address of a module. nullptr stands for the process's executable.
using ModuleHandle = const void*;

// The module that contains this code.
ModuleHandle OwnModule() noexcept;

// The module's full path; the executable's for nullptr. Empty when it cannot be found out (for
// example when the file was deleted or the path does not fit PATH_MAX).
std::wstring ModuleFileName(ModuleHandle module);

// The module's version resource bytes; empty when it has none.
std::span<const unsigned char> ModuleVersionResource(ModuleHandle module) noexcept;

}  // namespace platform
