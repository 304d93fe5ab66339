#include "platform/win32/NtfsDevice.h"

#include <algorithm>
#include <cstring>

#include "platform/VolumeJournal.h"

namespace platform::ntfs {

namespace {

// Larger requests are split: a volume driver may refuse one that its transfer limit cannot take.
constexpr std::size_t kLargestRequest = 1u << 20;

class VolumeDevice final : public NtfsDevice {
 public:
  VolumeDevice(HANDLE volume, std::wstring path) : m_volume(volume), m_path(std::move(path)) {}
  ~VolumeDevice() override {
    if (m_buffer) ::VirtualFree(m_buffer, 0, MEM_RELEASE);
    ::CloseHandle(m_volume);
  }
  VolumeDevice(const VolumeDevice&) = delete;
  VolumeDevice& operator=(const VolumeDevice&) = delete;

  std::uint32_t Read(void* out, std::size_t length, std::uint64_t offset) override {
    auto* bytes = static_cast<std::uint8_t*>(out);
    while (length > 0) {
      const std::uint64_t first = offset / kVolumeAlignment * kVolumeAlignment;
      const std::size_t lead = static_cast<std::size_t>(offset - first);
      const std::size_t take = std::min(length, kLargestRequest - lead);
      const std::size_t span = (lead + take + kVolumeAlignment - 1) / kVolumeAlignment * kVolumeAlignment;
      if (!Reserve(span)) return ERROR_NOT_ENOUGH_MEMORY;
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(first);
      at.OffsetHigh = static_cast<DWORD>(first >> 32);
      DWORD got = 0;
      if (!::ReadFile(m_volume, m_buffer, static_cast<DWORD>(span), &got, &at)) {
        const DWORD error = ::GetLastError();
        return error == ERROR_HANDLE_EOF || error == 0 ? kErrorReadFault : error;
      }
      // Rounding out may ask for bytes past the volume's end; only those asked for must be there.
      if (got < lead + take) return kErrorReadFault;
      std::memcpy(bytes, m_buffer + lead, take);
      bytes += take;
      offset += take;
      length -= take;
    }
    return 0;
  }

  // A handle of its own, not a duplicate: reads on one handle of a volume opened for
  // synchronous reading wait for each other, and the twin is there to read beside this one.
  std::unique_ptr<NtfsDevice> Twin() const override {
    HANDLE volume = OpenVolumeForReading(m_path);
    if (volume == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<VolumeDevice>(volume, m_path);
  }

 private:
  bool Reserve(std::size_t size) {
    if (size <= m_capacity) return true;
    if (m_buffer) ::VirtualFree(m_buffer, 0, MEM_RELEASE);
    // Pages are aligned far beyond any sector size.
    m_buffer = static_cast<std::uint8_t*>(
        ::VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    m_capacity = m_buffer ? size : 0;
    return m_buffer != nullptr;
  }

  HANDLE m_volume;
  const std::wstring m_path;
  std::uint8_t* m_buffer = nullptr;
  std::size_t m_capacity = 0;
};

}  // namespace

HANDLE OpenVolumeForReading(const std::wstring& path) {
  // Others keep reading and writing the volume meanwhile (it is mounted and in use); the table
  // read is a snapshot that the checks above it compare with what the drive shows.
  return ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

std::unique_ptr<NtfsDevice> DeviceOnVolumeHandle(HANDLE volume, std::wstring path) {
  return std::make_unique<VolumeDevice>(volume, std::move(path));
}

}  // namespace platform::ntfs
