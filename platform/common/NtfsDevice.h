#pragma once
// The one thing the file-table code needs of the system: the bytes of a volume at an offset.
// Everything above it (the boot sector, $MFT's runs, records, names, segments) is the same code on
// every system; each system opens and reads its device in its own way (pread and the kernel's
// queue on Linux, ReadFile on Windows, where a volume is read only in whole sectors: that device
// rounds every request out to its sectors by itself).
//
// Contract
//   - Read(out, length, offset) reads exactly `length` bytes at `offset`: 0, or the system's error
//     code (kErrorReadFault when the device gave fewer bytes than asked, as at its end).
//   - ReadPieces(pieces, count) reads many small pieces together, where the system has a cheaper
//     way than one Read each: at most kPieceCapacity; each piece gets its own error. False when
//     there is no such way here (then nothing was read and the caller reads as it would alone).
//   - Twin() is another handle on the same device, for another thread; null when none can be had.
//   - One thread at a time per object.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::ntfs {

class NtfsDevice {
 public:
  static constexpr std::size_t kPieceCapacity = 64;
  struct Piece {
    void* out;
    std::size_t length;
    std::uint64_t offset;
    std::uint32_t error;  // set by ReadPieces
  };

  virtual ~NtfsDevice() = default;
  virtual std::uint32_t Read(void* out, std::size_t length, std::uint64_t offset) = 0;
  virtual bool ReadPieces(Piece* pieces, std::size_t count) {
    (void)pieces;
    (void)count;
    return false;
  }
  virtual std::unique_ptr<NtfsDevice> Twin() const = 0;
};

}  // namespace platform::ntfs
