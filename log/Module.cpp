#include "log/Module.h"

#include <cstdint>

#include <boost/format.hpp>

#include "platform/Path.h"

namespace qlog {

namespace {

std::uint32_t read_le32(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

}  // namespace

module_handle own_module() noexcept { return platform::OwnModule(); }

std::wstring module_file_name(module_handle module) {
  return std::wstring(platform::FindFileName(platform::ModuleFileName(module)));
}

std::wstring module_folder(module_handle module) {
  return platform::AddSeparator(platform::RemoveFileSpec(platform::ModuleFileName(module)));
}

std::wstring version_banner_text(std::span<const unsigned char> resource, const std::wstring& module_name,
                                 const std::wstring& executable_name) {
  constexpr std::uint32_t kSignature = 0xFEEF04BDu;
  std::size_t fixed = resource.size();
  for (std::size_t at = 0; at <= 48; at += 4) {
    if (at + 4 > resource.size()) break;
    if (read_le32(resource, at) == kSignature) {
      fixed = at;
      break;
    }
  }
  // The file version words lie 8 and 12 bytes past the signature.
  if (fixed == resource.size() || fixed + 16 > resource.size()) return {};
  const std::uint32_t ms = read_le32(resource, fixed + 8);
  const std::uint32_t ls = read_le32(resource, fixed + 12);

  const std::wstring separator(72, L'-');
  boost::wformat f(L"%s\r\n\t%s version is %d.%d.%d.%d (loaded by %s)\r\n%s");  // the global locale
  f.exceptions(boost::io::no_error_bits);
  f % separator % module_name % (ms >> 16) % (ms & 0xFFFFu) % (ls >> 16) % (ls & 0xFFFFu) % executable_name %
      separator;
  return f.str();
}

std::wstring version_banner(module_handle module) {
  const auto resource = platform::ModuleVersionResource(module);
  if (resource.empty()) return {};
  return version_banner_text(resource, module_file_name(module), module_file_name(nullptr));
}

}  // namespace qlog
