#pragma once
// Many small reads of one file in one system call, through the kernel's submission queue
// (io_uring). On this kind of machine a system call costs more than copying a file record out
// of the page cache, so reading 64 records this way takes about a third of the time 64 preads
// do.
//
// Contract
//   - Available() is false where the queue cannot be set up (an older kernel, a container's
//     filter, a limit on locked memory); the caller then reads as it did without one.
//   - Add() queues a read of `length` bytes at `offset` into `out`, at most kCapacity between two
//     Run()s. Run() reads them all and returns once every one has ended, so no read is still
//     writing into a buffer afterwards; `done(tag, result)` is called for each, `result` being
//     the bytes read or -errno. Run() returns false when the queue itself failed; the reads it
//     could not vouch for are then reported with -EIO.
//   - One thread at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

class ReadBatch {
 public:
  static constexpr std::size_t kCapacity = 64;

  explicit ReadBatch(int fd);
  ~ReadBatch();
  ReadBatch(const ReadBatch&) = delete;
  ReadBatch& operator=(const ReadBatch&) = delete;

  bool Available() const { return m_ring != nullptr; }
  std::size_t Queued() const { return m_queued; }
  void Add(void* out, std::size_t length, std::uint64_t offset, std::uint64_t tag);
  bool Run(const std::function<void(std::uint64_t tag, long result)>& done);

 private:
  struct Ring;
  const int m_fd;
  std::unique_ptr<Ring> m_ring;
  std::size_t m_queued = 0;
};

}  // namespace platform
