/*
 * Names the drive types, answers for drive lists that know of no drives below another, and lists
 * the system's drives.
 */
#include "platform/Drives.h"

namespace platform {

const wchar_t* DriveTypeName(DriveType type) {
  switch (type) {
    case DriveType::Unknown: return L"DRIVE_UNKNOWN";
    case DriveType::NoRootDir: return L"DRIVE_NO_ROOT_DIR";
    case DriveType::Removable: return L"DRIVE_REMOVABLE";
    case DriveType::Fixed: return L"DRIVE_FIXED";
    case DriveType::Remote: return L"DRIVE_REMOTE";
    case DriveType::CdRom: return L"DRIVE_CDROM";
    case DriveType::RamDisk: return L"DRIVE_RAMDISK";
  }
  // Reached by a value that matches no case, such as a cast integer.
  return L"Unknown";
}

std::vector<Drive> IDriveList::DrivesBelow(const Drive&) { return {}; }

std::vector<Drive> GetDrives() { return SystemDriveList().Drives(); }

}  // namespace platform
