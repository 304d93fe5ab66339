#pragma once
// The volume's device on Windows: a handle of "\\.\X:" read with ReadFile at explicit offsets.
// Windows reads a volume only in whole sectors, from offsets that are multiples of the sector
// size: every request is rounded out to kVolumeAlignment, read into a page-aligned buffer of the
// device's own and copied out (the file table's reads are large, so the copy costs little).
#include <windows.h>

#include <memory>
#include <string>

#include "platform/common/NtfsDevice.h"

namespace platform::ntfs {

// A multiple of every sector size NTFS formats (512 to 4096 bytes).
inline constexpr std::size_t kVolumeAlignment = 4096;

// Takes `volume` over (the device closes it). `path` ("\\.\X:") opens another handle for a twin.
std::unique_ptr<NtfsDevice> DeviceOnVolumeHandle(HANDLE volume, std::wstring path);

// Opens `path` as the volume is opened for reading raw: read access, others may read and write.
HANDLE OpenVolumeForReading(const std::wstring& path);

}  // namespace platform::ntfs
