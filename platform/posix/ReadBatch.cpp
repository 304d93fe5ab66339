#include "platform/posix/ReadBatch.h"

#include <liburing.h>

#include <cerrno>
#include <cstdlib>

namespace platform {

struct ReadBatch::Ring {
  io_uring ring{};
  std::uint64_t tags[kCapacity] = {};
};

ReadBatch::ReadBatch(int fd) : m_fd(fd) {
  auto ring = std::make_unique<Ring>();
  if (io_uring_queue_init(kCapacity, &ring->ring, 0) == 0) m_ring = std::move(ring);
}

ReadBatch::~ReadBatch() {
  if (m_ring) io_uring_queue_exit(&m_ring->ring);
}

void ReadBatch::Add(void* out, std::size_t length, std::uint64_t offset, std::uint64_t tag) {
  // The queue holds kCapacity entries and Run empties it, so a free entry is always there.
  io_uring_sqe* sqe = io_uring_get_sqe(&m_ring->ring);
  io_uring_prep_read(sqe, m_fd, out, static_cast<unsigned>(length), offset);
  sqe->user_data = m_queued;
  m_ring->tags[m_queued++] = tag;
}

bool ReadBatch::Run(const std::function<void(std::uint64_t tag, long result)>& done) {
  const std::size_t queued = m_queued;
  m_queued = 0;
  if (!m_ring) return false;
  io_uring& ring = m_ring->ring;
  std::size_t submitted = 0;
  for (int retries = 0; submitted < queued;) {
    const int r = io_uring_submit(&ring);
    if (r > 0) {
      submitted += static_cast<std::size_t>(r);
    } else if ((r == -EINTR || r == -EAGAIN) && ++retries < 100) {
      continue;
    } else {
      break;
    }
  }
  // Every read handed to the kernel is waited for before its buffer goes back to the caller.
  for (std::size_t i = 0; i < submitted; ++i) {
    io_uring_cqe* cqe = nullptr;
    int r;
    while ((r = io_uring_wait_cqe(&ring, &cqe)) == -EINTR || r == -EAGAIN) {
    }
    if (r < 0) std::abort();  // the queue is gone while the kernel may still write to buffers
    const std::uint64_t index = cqe->user_data;
    const long result = cqe->res;
    io_uring_cqe_seen(&ring, cqe);
    if (index < queued) done(m_ring->tags[index], result);
  }
  if (submitted == queued) return true;
  // The kernel took none of the rest; they stay queued, so the ring is given up with them.
  for (std::size_t i = submitted; i < queued; ++i) done(m_ring->tags[i], -EIO);
  io_uring_queue_exit(&ring);
  m_ring.reset();
  return false;
}

}  // namespace platform
