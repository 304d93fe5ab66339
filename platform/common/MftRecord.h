#pragma once
// One record of an NTFS master file table, read from raw bytes.
//
// Pure functions over a byte buffer, so that damaged or hostile volumes can only ever yield a
// refusal: nothing is read outside [record, record + size), whatever the bytes claim.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::ntfs {

// NTFS protects each 512-byte stride of a record with an update sequence: the last two bytes of
// every stride hold a check value and their real contents wait in the update sequence array.
// Puts the real bytes back. False (record left partly restored) when the array does not fit the
// record or a stride's check value is wrong: a torn or damaged record.
bool ApplyFixups(std::uint8_t* record, std::size_t size);

inline constexpr std::uint8_t kNamePosix = 0;
inline constexpr std::uint8_t kNameWin32 = 1;
inline constexpr std::uint8_t kNameDos = 2;
inline constexpr std::uint8_t kNameWin32AndDos = 3;

// One long name ($FILE_NAME attribute in the Win32 or POSIX namespace) of a record.
struct MftFileName {
  std::uint64_t parent = 0;   // parent directory's file reference number, whole
  std::uint32_t offset = 0;   // byte offset of the UTF-16LE name inside the record
  std::uint8_t length = 0;    // in UTF-16 units
  std::uint8_t nameSpace = 0;
};

struct MftRecordInfo {
  bool inUse = false;
  bool isDirectory = false;      // the record carries a directory index
  std::uint16_t sequence = 0;
  std::uint64_t baseRecord = 0;  // 0 for a base record; else the base's reference (extension)
  bool hasAttributeList = false; // names may live in extension records too
  bool hasStandardInformation = false;
  std::uint32_t fileAttributes = 0;  // from $STANDARD_INFORMATION
  std::uint64_t lastDataChange = 0;  // from $STANDARD_INFORMATION: 100 ns units since 1601
  bool hasUnnamedData = false;       // an unnamed $DATA attribute starts in this record
  std::int64_t dataSize = 0;         // its size: the value's length, or the stream's data size
  std::vector<MftFileName> names;    // long names only, in attribute order
};

// Reads a record whose fixups have been applied. False when the header or an attribute header
// does not fit (then `info` holds what was read before the damage and is not to be used). DOS
// 8.3 names are left out; a Win32-and-DOS name is a long name.
bool ParseMftRecord(const std::uint8_t* record, std::size_t size, MftRecordInfo& info);

}  // namespace platform::ntfs
