// The Windows device under the NTFS file-table reader: every read is rounded out to whole,
// aligned 4 KiB pieces (as a volume handle demands on Windows; Wine would take any range), read
// into its own aligned buffer and split below the drivers' transfer limit, and only the bytes
// asked for are handed out. Read here through a file handle, whose bytes the test knows.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/VolumeJournal.h"
#include "platform/win32/NtfsDevice.h"

namespace {

std::uint8_t ByteAt(std::uint64_t i) { return static_cast<std::uint8_t>(i * 7 + i / 4096); }

TEST(VolumeDevice, ReadsExactlyTheBytesAskedForAtAnyOffset) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() /
                        ("quorvex-volume-device-" + std::to_string(::GetCurrentProcessId()) + ".bin");
  // Three MiB and a bit: not a whole number of 4 KiB pieces.
  const std::uint64_t size = (3u << 20) + 1000;
  {
    std::vector<char> bytes(size);
    for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(ByteAt(i));
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
  }
  HANDLE handle = platform::ntfs::OpenVolumeForReading(file.wstring());
  ASSERT_NE(handle, INVALID_HANDLE_VALUE) << ::GetLastError();
  auto device = platform::ntfs::DeviceOnVolumeHandle(handle, file.wstring());
  auto twin = device->Twin();
  ASSERT_TRUE(twin) << "another handle of its own";

  struct Case {
    const char* what;
    std::uint64_t offset;
    std::size_t length;
  };
  for (const Case& c : {Case{"one aligned sector", 0, 512}, Case{"inside one piece", 100, 1000},
                        Case{"across a piece's end", 4095, 2}, Case{"across several pieces", 777, 20000},
                        Case{"across the 1 MiB splits", (1u << 20) - 300, (2u << 20) + 500},
                        Case{"the last bytes, rounded out past the end", size - 10, 10},
                        Case{"one byte", 12345, 1}}) {
    SCOPED_TRACE(c.what);
    for (platform::ntfs::NtfsDevice* d : {device.get(), twin.get()}) {
      std::vector<std::uint8_t> out(c.length + 2, 0xEE);
      ASSERT_EQ(d->Read(out.data() + 1, c.length, c.offset), 0u);
      bool same = true;
      for (std::size_t i = 0; i < c.length && same; ++i) same = out[1 + i] == ByteAt(c.offset + i);
      EXPECT_TRUE(same);
      EXPECT_EQ(out[0], 0xEE) << "nothing written before the bytes asked for";
      EXPECT_EQ(out[c.length + 1], 0xEE) << "nothing written after them";
    }
  }
  std::vector<std::uint8_t> out(8192);
  EXPECT_EQ(device->Read(out.data(), 20, size - 10), platform::kErrorReadFault) << "past the end";
  EXPECT_EQ(device->Read(out.data(), 100, size + 4096), platform::kErrorReadFault) << "beyond the end";
  device.reset();
  twin.reset();
  std::error_code ec;
  fs::remove(file, ec);
  EXPECT_FALSE(ec) << "both handles closed";
}

}  // namespace
