#pragma once
// The program's own file and folder, and the version record at the head of the log.
#include <optional>
#include <string>

#include "platform/Module.h"

namespace qlog {

// The module's file name with its extension and without its folder ("quorvex"); the
// executable's for nullptr. Empty when the module's path cannot be found out.
std::wstring ModuleFileName(platform::ModuleHandle module);

// The module's folder with its trailing separator ("/opt/quorvex/"); empty as above.
std::wstring ModuleFolder(platform::ModuleHandle module);

// The header text: a line of 72 "-", then
//   "\t<module file> version is <a>.<b>.<c>.<d> (loaded by <executable file>)",
// then the 72 "-" again, lines separated by CR LF. Empty without a version. The version parts
// are written through the process-wide locale.
std::wstring VersionBanner(const std::optional<platform::FileVersion>& version, const std::wstring& moduleName,
                           const std::wstring& executableName);

}  // namespace qlog
