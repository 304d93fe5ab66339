#pragma once
// The program's own file, its folder, and the version record at the head of the log.
#include <span>
#include <string>

#include "platform/Module.h"

namespace qlog {

using module_handle = platform::ModuleHandle;

// The module that holds the program's code (on Linux: the executable).
module_handle own_module() noexcept;

// The module's file name with its extension and without its folder ("quorvex"); the
// executable's for nullptr. Empty when the module's path cannot be found out.
std::wstring module_file_name(module_handle module = nullptr);

// The module's folder with its trailing separator ("/opt/quorvex/"); empty as above.
std::wstring module_folder(module_handle module);

// The header text: a line of 72 "-", then
//   "\t<module file> version is <a>.<b>.<c>.<d> (loaded by <executable file>)",
// then the 72 "-" again, lines separated by CR LF. Empty when the module has no version
// resource or no fixed version information (signature 0xFEEF04BD at one of the byte offsets
// 0, 4, ... 48). The version parts are written through the process-wide locale.
std::wstring version_banner(module_handle module);

// The same from given parts, for a resource that is not the running program's.
std::wstring version_banner_text(std::span<const unsigned char> resource, const std::wstring& module_name,
                                 const std::wstring& executable_name);

}  // namespace qlog
