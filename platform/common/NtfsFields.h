#pragma once
// Where the fields of an NTFS file record and of its attribute headers lie, for the code that
// reads records (MftRecord) and the code that finds the table itself (NtfsLayout). Offsets are
// in bytes from the record's or the attribute's start; every value is little-endian.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::ntfs::fields {

template <typename T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);  // the volume is little-endian, like every host we build for
  return v;
}

// Record header.
inline constexpr std::size_t kUsaOffset = 4;
inline constexpr std::size_t kUsaCount = 6;
inline constexpr std::size_t kSequence = 16;
inline constexpr std::size_t kAttrsOffset = 20;
inline constexpr std::size_t kFlags = 22;
inline constexpr std::size_t kBytesInUse = 24;
inline constexpr std::size_t kBaseRecord = 32;
inline constexpr std::size_t kHeaderSize = 42;
inline constexpr std::uint16_t kFlagInUse = 0x0001;
inline constexpr std::uint16_t kFlagDirectory = 0x0002;

// Attribute header, resident and non-resident.
inline constexpr std::size_t kAttrType = 0;
inline constexpr std::size_t kAttrLength = 4;
inline constexpr std::size_t kAttrNonResident = 8;
inline constexpr std::size_t kAttrNameLength = 9;
inline constexpr std::size_t kAttrFlags = 12;
inline constexpr std::size_t kAttrValueLength = 16;   // resident
inline constexpr std::size_t kAttrValueOffset = 20;   // resident
inline constexpr std::size_t kResidentHeaderSize = 24;
inline constexpr std::size_t kAttrLowestVcn = 16;     // non-resident
inline constexpr std::size_t kAttrHighestVcn = 24;
inline constexpr std::size_t kAttrPairsOffset = 32;
inline constexpr std::size_t kAttrAllocatedSize = 40;
inline constexpr std::size_t kAttrDataSize = 48;
inline constexpr std::size_t kAttrInitializedSize = 56;
inline constexpr std::size_t kNonResidentHeaderSize = 64;

// Attribute types.
inline constexpr std::uint32_t kTypeStandardInformation = 0x10;
inline constexpr std::uint32_t kTypeAttributeList = 0x20;
inline constexpr std::uint32_t kTypeFileName = 0x30;
inline constexpr std::uint32_t kTypeData = 0x80;
inline constexpr std::uint32_t kTypeEnd = 0xFFFFFFFF;

}  // namespace platform::ntfs::fields
