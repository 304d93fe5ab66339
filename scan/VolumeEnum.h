#pragma once
// The worker's access to the NTFS file-table enumerator, kept apart so that the worker reads the
// same whether or not a drive's raw volume can be opened.
//
// Contract
//   - MakeVolumeEnum(drive) creates the file-table enumerator for the drive (its mount point and
//     source device); it touches nothing on the volume yet. nullptr when this build has none.
//   - RunVolumeEnum(enumerator, root) runs it over the drive. False only when the raw volume could
//     not be opened at all, before anything was reported: the caller may then walk the drive
//     instead. Any other ending (done, stopped, a read error after the start) gives true.
#include <memory>
#include <string>

#include "fsenum/IFsEnum.h"
#include "platform/Drives.h"

namespace scan {

std::unique_ptr<fsenum::IFsEnum> MakeVolumeEnum(const platform::Drive& drive);
bool RunVolumeEnum(fsenum::IFsEnum& enumerator, const std::wstring& root);

}  // namespace scan
