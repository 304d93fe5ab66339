#pragma once
// The program's modules: which file holds the running code, and that file's version.
//
// On Linux the program's code is linked into its executable, so the program has one module of
// its own: the executable, named by /proc/self/exe, whose version is the build's (the project
// version). On Windows a module is a loaded image and its version is the file version of its
// VS_VERSIONINFO resource.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// Opaque: the load address of a module. nullptr stands for the process's executable.
using ModuleHandle = const void*;

// The module that contains this code.
ModuleHandle OwnModule() noexcept;

// The module's full path; the executable's for nullptr. Empty when it cannot be found out (for
// example when the file was deleted or the path does not fit PATH_MAX).
std::wstring ModuleFileName(ModuleHandle module);

// A four-part file version, most significant part first: as Windows keeps it in
// VS_FIXEDFILEINFO, the high and low 16 bits of dwFileVersionMS, then of dwFileVersionLS.
struct FileVersion {
  std::uint16_t parts[4] = {};
};

// The module's file version; the executable's for nullptr. None when the module has none.
// Linux: the build's version for the program's own module, none for any other.
// Windows: the fixed file information of the module's version resource (id 1 of RT_VERSION,
// read with VerQueryValueW "\\"); none without a resource or its 0xFEEF04BD signature.
std::optional<FileVersion> ModuleFileVersion(ModuleHandle module);

}  // namespace platform
