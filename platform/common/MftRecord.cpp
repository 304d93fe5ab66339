#include "platform/common/MftRecord.h"

#include <cstring>

#include "platform/common/NtfsFields.h"

namespace platform::ntfs {

namespace {

using namespace fields;

constexpr std::size_t kStride = 512;

// $STANDARD_INFORMATION and $FILE_NAME values.
constexpr std::size_t kSiLastDataChange = 8;
constexpr std::size_t kSiFileAttributes = 32;
constexpr std::size_t kFnParent = 0;
constexpr std::size_t kFnNameLength = 64;
constexpr std::size_t kFnNameSpace = 65;
constexpr std::size_t kFnName = 66;

}  // namespace

bool ApplyFixups(std::uint8_t* record, std::size_t size) {
  if (size < kHeaderSize || size % kStride != 0) return false;
  const std::size_t usaOffset = Load<std::uint16_t>(record + kUsaOffset);
  const std::size_t usaCount = Load<std::uint16_t>(record + kUsaCount);
  // One check value plus one saved pair per stride, and the array itself inside the first stride
  // (it must not overlap the bytes it restores).
  if (usaCount != size / kStride + 1 || usaOffset % 2 != 0 ||
      usaOffset + usaCount * 2 > kStride - 2)
    return false;
  const std::uint8_t* usa = record + usaOffset;
  for (std::size_t i = 1; i < usaCount; ++i) {
    std::uint8_t* tail = record + i * kStride - 2;
    if (tail[0] != usa[0] || tail[1] != usa[1]) return false;
    tail[0] = usa[i * 2];
    tail[1] = usa[i * 2 + 1];
  }
  return true;
}

bool ParseMftRecord(const std::uint8_t* record, std::size_t size, MftRecordInfo& info) {
  // The name list keeps its memory from record to record: no allocation per record.
  std::vector<MftFileName> names = std::move(info.names);
  names.clear();
  info = MftRecordInfo{};
  info.names = std::move(names);
  if (size < kHeaderSize || std::memcmp(record, "FILE", 4) != 0) return false;
  const std::uint16_t flags = Load<std::uint16_t>(record + kFlags);
  info.inUse = (flags & kFlagInUse) != 0;
  info.isDirectory = (flags & kFlagDirectory) != 0;
  info.sequence = Load<std::uint16_t>(record + kSequence);
  info.baseRecord = Load<std::uint64_t>(record + kBaseRecord);

  const std::size_t inUse = Load<std::uint32_t>(record + kBytesInUse);
  const std::size_t end = inUse < size ? inUse : size;
  std::size_t at = Load<std::uint16_t>(record + kAttrsOffset);
  if (at < kHeaderSize) return false;
  while (true) {
    // The end marker needs only its 4 bytes; any other attribute at least its common header.
    if (at + 4 > end) return false;
    const std::uint32_t type = Load<std::uint32_t>(record + at + kAttrType);
    if (type == kTypeEnd) return true;
    if (at + 16 > end) return false;
    const std::size_t length = Load<std::uint32_t>(record + at + kAttrLength);
    if (length < 16 || length > end - at) return false;
    const std::uint8_t* attr = record + at;
    const bool resident = attr[kAttrNonResident] == 0;

    if (type == kTypeAttributeList) info.hasAttributeList = true;
    if (type == kTypeData && attr[kAttrNameLength] == 0 && !info.hasUnnamedData) {
      // A stream in several pieces has its size in the first one only.
      if (resident) {
        if (length < kResidentHeaderSize) return false;
        info.hasUnnamedData = true;
        info.dataSize = Load<std::uint32_t>(attr + kAttrValueLength);
      } else {
        if (length < kNonResidentHeaderSize) return false;
        if (Load<std::uint64_t>(attr + kAttrLowestVcn) == 0) {
          const std::int64_t size = Load<std::int64_t>(attr + kAttrDataSize);
          if (size < 0) return false;
          info.hasUnnamedData = true;
          info.dataSize = size;
        }
      }
    }
    if (resident && (type == kTypeStandardInformation || type == kTypeFileName)) {
      if (length < kResidentHeaderSize) return false;
      const std::size_t valueLength = Load<std::uint32_t>(attr + kAttrValueLength);
      const std::size_t valueOffset = Load<std::uint16_t>(attr + kAttrValueOffset);
      if (valueOffset > length || valueLength > length - valueOffset) return false;
      const std::uint8_t* value = attr + valueOffset;
      if (type == kTypeStandardInformation && valueLength >= kSiFileAttributes + 4 &&
          !info.hasStandardInformation) {
        info.hasStandardInformation = true;
        info.fileAttributes = Load<std::uint32_t>(value + kSiFileAttributes);
        info.lastDataChange = Load<std::uint64_t>(value + kSiLastDataChange);
      } else if (type == kTypeFileName && valueLength >= kFnName) {
        MftFileName name;
        name.parent = Load<std::uint64_t>(value + kFnParent);
        name.length = value[kFnNameLength];
        name.nameSpace = value[kFnNameSpace];
        name.offset = static_cast<std::uint32_t>(at + valueOffset + kFnName);
        // A name that runs past its value is damage, not a shorter name.
        if (kFnName + std::size_t{name.length} * 2 > valueLength) return false;
        if (name.length > 0 && name.nameSpace != kNameDos) info.names.push_back(name);
      }
    }
    at += length;
  }
}

}  // namespace platform::ntfs
