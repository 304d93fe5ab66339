#pragma once
// The NTFS device with its reading of the file table spelled out, for the tests and the
// benchmark driver: the table is read in segments of `split`, and with `helper` a second thread
// reads segments ahead of the caller. OpenNtfsVolumeJournal(source, error) is this with the
// default split and the helper.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/VolumeJournal.h"
#include "platform/common/UsnSegments.h"

namespace platform {

std::unique_ptr<IVolumeJournal> OpenNtfsVolumeJournal(const std::string& source,
                                                      std::uint32_t& error,
                                                      const ntfs::SegmentSplit& split,
                                                      bool helper);

}  // namespace platform
