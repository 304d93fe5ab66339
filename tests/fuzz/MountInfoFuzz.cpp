// Feeds arbitrary bytes to the mount-table parser and checks what it keeps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/MountInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto mounts = platform::ParseMountInfo(text);
  for (const auto& m : mounts) {
    // A kept mount always has the fields the drive list relies on.
    if (m.root.empty() || m.mountPoint.empty() || m.fsType.empty()) std::abort();
    platform::FindMountOf(mounts, m.mountPoint);
  }
  platform::DecodeMountField(text);
  return 0;
}
