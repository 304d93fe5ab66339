/*
 * Supplies no enumerator for any drive, and passes a run straight to EnumerateRoot.
 */
#include "scan/VolumeEnum.h"

namespace scan {

std::unique_ptr<fsenum::IFsEnum> MakeVolumeEnum(const platform::Drive&) { return nullptr; }

bool RunVolumeEnum(fsenum::IFsEnum& enumerator, const std::wstring& root) {
  return enumerator.EnumerateRoot(root);
}

}  // namespace scan
