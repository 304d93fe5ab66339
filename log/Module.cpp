/*
 * Derives file name, folder and version header from a module's path and version record, and keeps
 * no state of its own.
 */
#include "log/Module.h"

#include <sstream>

#include "platform/Path.h"

namespace qlog {

std::wstring ModuleFileName(platform::ModuleHandle module) {
  return std::wstring(platform::FindFileName(platform::ModuleFileName(module)));
}

std::wstring ModuleFolder(platform::ModuleHandle module) {
  return platform::AddSeparator(platform::RemoveFileSpec(platform::ModuleFileName(module)));
}

std::wstring VersionBanner(const std::optional<platform::FileVersion>& version, const std::wstring& moduleName,
                           const std::wstring& executableName) {
  if (!version) return {};
  const std::wstring separator(72, L'-');
  // Under a locale that groups digits, a version part of 19041 may read "19,041", so this text is
  // unsuited to being parsed back into numbers.
  std::wostringstream out;  // the process-wide locale
  const auto& part = version->parts;
  out << separator << L"\r\n\t" << moduleName << L" version is " << part[0] << L'.' << part[1] << L'.' << part[2]
      << L'.' << part[3] << L" (loaded by " << executableName << L")\r\n"
      << separator;
  return out.str();
}

}  // namespace qlog
