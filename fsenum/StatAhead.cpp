#include "fsenum/StatAhead.h"

#include <algorithm>
#include <atomic>
#include <system_error>

namespace fsenum {

// A batch's data. Until it is published only the walk touches it; once published the helper reads
// the names and count and claims files through their state, so a file's attributes are written by
// whoever claimed it and read by the walk only once its state says they are complete.
struct StatAhead::Job {
  enum : std::uint8_t { kFree, kHelper, kRead, kWalk, kKnown };
  struct File {
    std::uint32_t name = 0;
    platform::FileStat stat;
    bool ok = false;
    std::atomic<std::uint8_t> state{kFree};
  };

  std::string names;
  std::unique_ptr<File[]> files;
  std::size_t capacity = 0;
  std::size_t count = 0;
  std::size_t toRead = 0;  // files added without known attributes
  std::atomic<bool> closed{false};
  bool published = false;  // the walk's own note

  std::string_view Name(std::uint32_t added) const { return std::string_view(names.data() + added); }
};

StatAhead::Batch::Batch() : m_job(std::make_shared<Job>()) {}
StatAhead::Batch::~Batch() = default;

void StatAhead::Batch::Clear() {
  m_job->names.clear();
  m_job->count = 0;
  m_job->toRead = 0;
}

std::uint32_t StatAhead::Batch::Add(std::string_view name) {
  const auto at = static_cast<std::uint32_t>(m_job->names.size());
  m_job->names.append(name);
  m_job->names.push_back('\0');
  return at;
}

std::string_view StatAhead::Batch::Name(std::uint32_t added) const { return m_job->Name(added); }

std::uint32_t StatAhead::Batch::AddFile(std::uint32_t added, const platform::FileStat* known) {
  Job& job = *m_job;
  if (job.count == job.capacity) {
    const std::size_t capacity = std::max<std::size_t>(16, job.capacity * 2);
    auto grown = std::make_unique<Job::File[]>(capacity);
    for (std::size_t i = 0; i < job.count; ++i) {
      grown[i].name = job.files[i].name;
      grown[i].stat = job.files[i].stat;
      grown[i].ok = job.files[i].ok;
      // Unpublished: only the walk touches the states. A known file stays known.
      grown[i].state.store(job.files[i].state.load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    job.files = std::move(grown);
    job.capacity = capacity;
  }
  Job::File& f = job.files[job.count];
  f.name = added;
  if (known) {
    f.stat = *known;
    f.ok = true;
  }
  f.state.store(known ? Job::kKnown : Job::kFree, std::memory_order_relaxed);
  if (!known) ++job.toRead;
  return static_cast<std::uint32_t>(job.count++);
}

bool StatAhead::Batch::Take(std::uint32_t file, const platform::Directory& dir, platform::FileStat& out,
                            bool fresh) {
  Job::File& f = m_job->files[file];
  std::uint8_t s = f.state.load(std::memory_order_acquire);
  if (s == Job::kFree && f.state.compare_exchange_strong(s, Job::kWalk, std::memory_order_acquire))
    s = Job::kWalk;
  if (!fresh && (s == Job::kRead || s == Job::kKnown)) {
    out = f.stat;
    return f.ok;
  }
  return dir.StatAt(m_job->Name(f.name), out);
}

StatAhead::StatAhead(bool helper) {
  if (!helper) return;
  try {
    m_helper = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // Without a thread the walk reads every file itself.
  }
}

StatAhead::~StatAhead() {
  if (!m_helper.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_one();
  m_helper.join();
}

void StatAhead::Publish(Batch& batch, platform::Directory& dir) {
  Job& job = *batch.m_job;
  if (!m_helper.joinable() || job.toRead < kMinShared) return;
  std::shared_ptr<const platform::StatHandle> handle = dir.ShareForStat();
  if (!handle) return;
  job.closed.store(false, std::memory_order_relaxed);
  job.published = true;
  Shared dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_waiting.size() >= kMaxShared) {
      dropped = std::move(m_waiting.front());
      m_waiting.erase(m_waiting.begin());
    }
    m_waiting.push_back({batch.m_job, std::move(handle)});
    if (m_idle) m_wake.notify_one();
  }
}

void StatAhead::Close(Batch& batch) {
  Job& job = *batch.m_job;
  if (!job.published) return;
  job.published = false;
  job.closed.store(true, std::memory_order_relaxed);
  Shared dropped;
  bool helperOnIt = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Shared& s) { return s.job.get() == &job; });
    if (it != m_waiting.end()) {
      dropped = std::move(*it);
      m_waiting.erase(it);
    }
    helperOnIt = m_working == &job;
  }
  // The helper may still be writing into it: the walk goes on with a fresh one, and the old one
  // goes when the helper lets go of it.
  if (helperOnIt) batch.m_job = std::make_shared<Job>();
}

void StatAhead::Release() {
  std::vector<Shared> dropped;  // let go of outside the lock
  std::lock_guard<std::mutex> lock(m_mutex);
  dropped.swap(m_waiting);
}

void StatAhead::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_idle = true;
    m_wake.wait(lock, [this] { return m_quit || !m_waiting.empty(); });
    m_idle = false;
    if (m_quit) return;
    // The newest batch is the one the walk is in now.
    Shared current = m_waiting.back();
    m_working = current.job.get();
    lock.unlock();
    Work(*current.job, *current.handle);
    lock.lock();
    m_working = nullptr;
    const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                 [&](const Shared& s) { return s.job == current.job; });
    if (it != m_waiting.end()) m_waiting.erase(it);
    lock.unlock();
    current = {};  // may close the last share of a handle: not under the lock
    lock.lock();
  }
}

void StatAhead::Work(Job& job, const platform::StatHandle& handle) {
  for (std::size_t i = job.count; i-- > 0;) {
    if (job.closed.load(std::memory_order_relaxed)) return;
    Job::File& f = job.files[i];
    std::uint8_t s = Job::kFree;
    if (!f.state.compare_exchange_strong(s, Job::kHelper, std::memory_order_acquire)) {
      if (s == Job::kKnown) continue;
      return;  // the walk has got this far: the rest is its own
    }
    f.ok = handle.StatAt(job.Name(f.name), f.stat);
    f.state.store(Job::kRead, std::memory_order_release);
  }
}

}  // namespace fsenum
