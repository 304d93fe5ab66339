/*
 * Reads a volume through one descriptor that it owns and closes. Read goes through pread until its
 * range is full, while ReadPieces hands small ranges to a batch that is made on first use and
 * kept. False from ReadPieces means that no piece was read.
 */
#include "platform/posix/NtfsDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/ReadBatch.h"

namespace platform::ntfs {

namespace {

class DescriptorDevice final : public NtfsDevice {
 public:
  explicit DescriptorDevice(int fd) : m_fd(fd) {}
  ~DescriptorDevice() override {
    m_batch.reset();  // its queue reads from the descriptor
    ::close(m_fd);
  }
  DescriptorDevice(const DescriptorDevice&) = delete;
  DescriptorDevice& operator=(const DescriptorDevice&) = delete;

  std::uint32_t Read(void* out, std::size_t length, std::uint64_t offset) override {
    auto* bytes = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < length) {
      // A short read goes on where it stopped: 1024 of 4096 bytes leave 3072 to read at offset +
      // 1024.
      const ssize_t got = ::pread(m_fd, bytes + done, length - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return errno ? static_cast<std::uint32_t>(errno) : EIO;
      if (got == 0) return EIO;  // the device ends before the bytes asked for
      done += static_cast<std::size_t>(got);
    }
    return 0;
  }

  bool ReadPieces(Piece* pieces, std::size_t count) override {
    if (!m_batch) m_batch = std::make_unique<ReadBatch>(m_fd);
    if (!m_batch->Available() || count > ReadBatch::kCapacity) return false;
    for (std::size_t i = 0; i < count; ++i) {
      pieces[i].error = EIO;  // until its read has ended whole
      m_batch->Add(pieces[i].out, pieces[i].length, pieces[i].offset, i);
    }
    m_batch->Run([pieces](std::uint64_t i, long result) {
      // Unlike in Read, a short piece is not continued: 512 bytes of 1024 count as EIO.
      pieces[i].error = result == static_cast<long>(pieces[i].length) ? 0 : EIO;
    });
    // True even if the queue failed, so the caller must look at each piece's error.
    return true;
  }

  std::unique_ptr<NtfsDevice> Twin() const override {
    // Both descriptors share one file position, but pread takes its own offset and leaves that
    // alone.
    const int fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorDevice>(fd);
  }

 private:
  const int m_fd;
  std::unique_ptr<ReadBatch> m_batch;
};

}  // namespace

std::unique_ptr<NtfsDevice> DeviceOnDescriptor(int fd) { return std::make_unique<DescriptorDevice>(fd); }

}  // namespace platform::ntfs
