#pragma once
// The volume's device on Linux: an open descriptor of a block device or an image file, read with
// pread, many small pieces at once through the kernel's queue where it can be had (ReadBatch).
#include <memory>

#include "platform/common/NtfsDevice.h"

namespace platform::ntfs {

// Takes `fd` over: the device closes it.
std::unique_ptr<NtfsDevice> DeviceOnDescriptor(int fd);

}  // namespace platform::ntfs
