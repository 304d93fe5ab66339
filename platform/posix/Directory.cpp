#include "platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <utility>

#include "platform/common/EntryStats.h"

namespace platform {

namespace {
// Large enough that a directory of a few hundred entries is read in one system call.
constexpr std::size_t kBufferSize = 32 * 1024;
constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

EntryType FromDType(unsigned char t) {
  switch (t) {
    case DT_REG: return EntryType::File;
    case DT_DIR: return EntryType::Directory;
    case DT_LNK: return EntryType::Symlink;
    case DT_UNKNOWN: return EntryType::Unknown;
    default: return EntryType::Other;
  }
}

EntryType FromMode(mode_t m) {
  if (S_ISREG(m)) return EntryType::File;
  if (S_ISDIR(m)) return EntryType::Directory;
  if (S_ISLNK(m)) return EntryType::Symlink;
  return EntryType::Other;
}

bool StatRelative(int dirFd, std::string_view name, FileStat& out) {
  if (dirFd < 0) return false;
  entry_stats::Count(name);
  struct stat st;
  if (fstatat(dirFd, name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  out.type = FromMode(st.st_mode);
  out.size = static_cast<std::int64_t>(st.st_size);
  out.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  out.mtimeNanoseconds = static_cast<std::int32_t>(st.st_mtim.tv_nsec);
  return true;
}

// The id of the mount `fd` lies on; 0 when the system cannot tell.
std::uint64_t MountIdOf(int fd) {
#ifdef STATX_MNT_ID
  struct statx stx;
  if (statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) != 0) return 0;
  if (!(stx.stx_mask & STATX_MNT_ID)) return 0;
  return stx.stx_mnt_id;
#else
  (void)fd;
  return 0;
#endif
}

// Whether openat2 can be asked to stay on the mount; false once the system has refused it (an
// older kernel, or a filter that forbids the call).
std::atomic<bool> g_openat2{true};

// Opens the directory `name` below `parent` without following a link and without entering
// another mount: a name that is another mount's root gives -1 (EXDEV), so a walk never leaves
// the mount it started on, whatever is mounted while it runs.
int OpenChild(int parent, const char* name) {
  int fd;
  if (g_openat2.load(std::memory_order_relaxed)) {
    struct open_how how {};
    how.flags = kOpenFlags | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_XDEV;
    do {
      fd = static_cast<int>(syscall(SYS_openat2, parent, name, &how, sizeof how));
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return fd;
    g_openat2.store(false, std::memory_order_relaxed);
  }
  do {
    fd = openat(parent, name, kOpenFlags | O_NOFOLLOW);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return fd;
  const std::uint64_t mount = MountIdOf(fd);
  if (mount != 0 && mount != MountIdOf(parent)) {
    close(fd);
    errno = EXDEV;
    return -1;
  }
  return fd;
}

// Whether openat2 can be asked to use the lookup cache alone; false once the system has refused.
std::atomic<bool> g_resolveCached{true};

// Whether the directory `name` below `parent` is in the system's lookup cache, so that opening it
// reads nothing from the disk. False when it is not, and where the system cannot tell.
bool InLookupCache(int parent, const char* name) {
  if (!g_openat2.load(std::memory_order_relaxed)) return false;
  if (!g_resolveCached.load(std::memory_order_relaxed)) return false;
  struct open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
  how.resolve = RESOLVE_NO_XDEV | RESOLVE_CACHED;
  int fd;
  do {
    fd = static_cast<int>(syscall(SYS_openat2, parent, name, &how, sizeof how));
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) {
    close(fd);
    return true;
  }
  // EAGAIN: the lookup would have had to wait for the disk. EINVAL: a kernel without the flag.
  if (errno == EINVAL || errno == ENOSYS || errno == EPERM)
    g_resolveCached.store(false, std::memory_order_relaxed);
  return false;
}
}  // namespace

StatHandle::~StatHandle() { close(m_fd); }

bool StatHandle::StatAt(std::string_view name, FileStat& out) const {
  return StatRelative(m_fd, name, out);
}

Directory::Directory() = default;

Directory::~Directory() { Close(); }

void Directory::ReleaseHandle() {
  if (m_shared) {
    m_shared.reset();  // the last share closes it
  } else if (m_fd >= 0) {
    close(m_fd);
  }
  m_fd = -1;
}

std::shared_ptr<const StatHandle> Directory::ShareForStat() {
  if (m_fd < 0) return nullptr;
  if (!m_shared) m_shared.reset(new StatHandle(m_fd));
  return m_shared;
}

void Directory::Close() {
  ReleaseHandle();
  m_detached = false;
  m_inMemory = false;
  m_eof = false;
  m_pos = m_end = 0;
  m_rest.clear();
  m_facts.clear();
  m_ordinal = 0;
}

bool Directory::Adopt(int fd) {
  Close();
  if (fd < 0) return false;
  m_fd = fd;
  if (!m_buffer) {
    // Not cleared: the system writes what is read from it.
    m_buffer.reset(new char[kBufferSize]);
    m_capacity = kBufferSize;
  }
  return true;
}

bool Directory::OpenPath(const std::string& path) {
  int fd;
  do {
    fd = open(path.c_str(), kOpenFlags);
  } while (fd < 0 && errno == EINTR);
  return Adopt(fd);
}

bool Directory::OpenAt(const Directory& parent, std::string_view name) {
  entry_stats::CountOpen();
  return Adopt(parent.m_fd < 0 ? -1 : OpenChild(parent.m_fd, name.data()));
}

bool Directory::ListingHasFacts() { return false; }

bool Directory::IsCachedChild(std::string_view name) const {
  return m_fd >= 0 && InLookupCache(m_fd, name.data());
}

bool Directory::OpenAt(const StatHandle& share, std::string_view name) {
  entry_stats::CountOpen();
  return Adopt(OpenChild(share.m_fd, name.data()));
}

int Directory::OpenChain(int from, const std::vector<std::string_view>& components) {
  int current = from;
  std::string name;
  for (std::string_view c : components) {
    name.assign(c);
    const int next = OpenChild(current, name.c_str());
    if (current != from) close(current);
    if (next < 0) return -1;
    current = next;
  }
  return current == from ? fcntl(from, F_DUPFD_CLOEXEC, 0) : current;
}

bool Directory::OpenBelow(const Directory& ancestor, const std::vector<std::string_view>& components) {
  entry_stats::CountOpen();
  const int fd = ancestor.m_fd < 0 ? -1 : OpenChain(ancestor.m_fd, components);
  return Adopt(fd);
}

bool Directory::Reattach(const Directory& ancestor, const std::vector<std::string_view>& components) {
  if (!m_detached || m_fd >= 0 || ancestor.m_fd < 0) return false;
  m_fd = OpenChain(ancestor.m_fd, components);
  return m_fd >= 0;
}

bool Directory::ReattachFrom(const Directory& child) {
  if (!m_detached || m_fd >= 0 || child.m_fd < 0) return false;
  const int fd = OpenChild(child.m_fd, "..");
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode) {
    // The child was moved away (or is a mount of its own): the caller goes the long way.
    close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

bool Directory::ReattachAt(const Directory& parent, std::string_view name) {
  if (!m_detached || m_fd >= 0 || parent.m_fd < 0) return false;
  entry_stats::CountOpen();
  const int fd = OpenChild(parent.m_fd, name.data());
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_dev != m_device || st.st_ino != m_inode) {
    close(fd);  // another folder in its place since it was listed
    return false;
  }
  m_fd = fd;
  return true;
}

bool Directory::Fill() {
  if (m_inMemory || m_fd < 0 || m_eof) return false;
  ssize_t n;
  do {
    n = getdents64(m_fd, m_buffer.get(), m_capacity);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    // The end of the listing, or a failure to read it: either way there is nothing more.
    m_eof = true;
    return false;
  }
  m_pos = 0;
  m_end = static_cast<std::size_t>(n);
  return true;
}

bool Directory::Next(DirEntry& entry) {
  const char* base = m_inMemory ? m_rest.data() : m_buffer.get();
  if (m_pos >= m_end) {
    if (m_inMemory || !Fill()) return false;
    base = m_buffer.get();
  }
  const auto* d = reinterpret_cast<const struct dirent64*>(base + m_pos);
  m_pos += d->d_reclen;
  entry.name = std::string_view(d->d_name);
  entry.type = FromDType(d->d_type);
  entry.stat = nullptr;  // getdents gives names and types only
  if (m_inMemory) {
    if (m_ordinal < m_facts.size() && m_facts[m_ordinal].read) entry.stat = &m_facts[m_ordinal].stat;
    ++m_ordinal;
  }
  return true;
}

bool Directory::StatAt(std::string_view name, FileStat& out) const {
  return StatRelative(m_fd, name, out);
}

bool Directory::Detach() {
  if (m_detached) {
    ReleaseHandle();
    return true;
  }
  if (m_fd < 0) return false;
  struct stat st;
  if (fstat(m_fd, &st) != 0) return false;
  m_device = st.st_dev;
  m_inode = st.st_ino;
  if (!m_inMemory) ListAll();
  ReleaseHandle();
  // A deep walk holds thousands of detached levels: each keeps only what is left of its listing.
  if (m_pos > 0) {
    m_rest.erase(m_rest.begin(), m_rest.begin() + static_cast<std::ptrdiff_t>(m_pos));
    m_end -= m_pos;
    m_pos = 0;
    m_facts.erase(m_facts.begin(), m_facts.begin() + static_cast<std::ptrdiff_t>(std::min(m_ordinal, m_facts.size())));
    m_ordinal = 0;
  }
  m_rest.shrink_to_fit();
  m_buffer.reset();
  m_capacity = 0;
  m_detached = true;
  return true;
}

bool Directory::ListAll(std::size_t limit) {
  if (m_inMemory) return true;
  if (m_fd < 0) return false;
  std::vector<char>& rest = m_rest;
  rest.assign(m_buffer.get() + m_pos, m_buffer.get() + m_end);
  while (Fill()) {
    if (rest.size() + m_end > limit) {
      Close();
      return false;
    }
    rest.insert(rest.end(), m_buffer.get(), m_buffer.get() + m_end);
  }
  m_inMemory = true;
  m_pos = 0;
  m_end = rest.size();
  m_facts.clear();
  m_ordinal = 0;
  return true;
}

std::size_t Directory::ListingBytes() const {
  return m_inMemory ? m_rest.capacity() + m_facts.capacity() * sizeof(Fact) : 0;
}

bool Directory::ReadFacts(const std::function<bool(const DirEntry&)>& want, const std::function<bool()>& stop) {
  if (!m_inMemory || m_fd < 0 || m_pos != 0) return false;
  DirEntry entry;
  std::size_t ordinal = 0;
  for (std::size_t at = 0; at < m_end; ++ordinal) {
    const auto* d = reinterpret_cast<const struct dirent64*>(m_rest.data() + at);
    at += d->d_reclen;
    entry.name = std::string_view(d->d_name);
    entry.type = FromDType(d->d_type);
    entry.stat = nullptr;
    if (!want(entry)) continue;
    if (stop()) break;
    FileStat st;
    if (!StatRelative(m_fd, entry.name, st)) continue;  // the walk asks again, and is told the same
    if (m_facts.size() <= ordinal) m_facts.resize(ordinal + 1);
    m_facts[ordinal] = {st, true};
  }
  return true;
}

void Directory::Swap(Directory& other) noexcept {
  std::swap(m_fd, other.m_fd);
  std::swap(m_shared, other.m_shared);
  std::swap(m_detached, other.m_detached);
  std::swap(m_inMemory, other.m_inMemory);
  std::swap(m_eof, other.m_eof);
  std::swap(m_buffer, other.m_buffer);
  std::swap(m_capacity, other.m_capacity);
  std::swap(m_pos, other.m_pos);
  std::swap(m_end, other.m_end);
  std::swap(m_rest, other.m_rest);
  std::swap(m_facts, other.m_facts);
  std::swap(m_ordinal, other.m_ordinal);
  std::swap(m_device, other.m_device);
  std::swap(m_inode, other.m_inode);
}

}  // namespace platform
