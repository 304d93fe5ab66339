#include "fsenum/StatAhead.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>

#include "platform/Processors.h"
#include "scan/ScanEvents.h"

namespace fsenum {

namespace {
// How long the walk looks for a helper's reading of a file before it sleeps until the helper is
// done, and how often it looks again meanwhile in case the helper did not see it sleep.
constexpr std::chrono::microseconds kPatience{50};
constexpr std::chrono::milliseconds kNudge{1};
}  // namespace

// A batch's data. Until it is published only the walk touches it; once published the helpers read
// the names and count and claim files through their state, so a file's attributes are written by
// whoever claimed it and read by the walk only once its state says they are complete. Helpers
// take the files in the walk's order, one at a time (`unclaimed`), passing those the walk has
// taken itself: a pool of several is many times faster than the walk, so it soon reads ahead of
// it, and the walk then finds each file read or being read. One helper is not: the walk catches
// up with it and reads the files after the helper's own meanwhile (`ahead`), so the two take
// turns at the front of the batch.
struct StatAhead::Job {
  // kAhead: read by the walk before its turn, while a helper was on an earlier file.
  enum : std::uint8_t { kFree, kHelper, kRead, kWalk, kKnown, kAhead };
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
  std::atomic<std::size_t> unclaimed{0};  // the first file no helper has looked at
  std::atomic<bool> spent{false};         // a helper has met the end, a pause or a stop
  std::atomic<std::uint32_t> overtaken{0};  // files the walk found a helper too slow on
  std::size_t ahead = 0;  // the walk's own: no file before it is free to read ahead
  std::size_t helpers = 0;                // on it now (the pool's lock)
  std::size_t wanted = 0;                 // helpers worth having on it
  bool published = false;  // the walk's own note
  // The walk sleeping until a helper is done with the file it wants (a line of its own: the
  // helpers look at it after every file, and the walk writes the fields about it).
  alignas(64) std::atomic<bool> walkWaits{false};
  std::mutex doneMutex;
  std::condition_variable done;

  std::string_view Name(std::uint32_t added) const { return std::string_view(names.data() + added); }
};

StatAhead::Batch::Batch() : m_job(std::make_shared<Job>()) {}
StatAhead::Batch::~Batch() = default;

void StatAhead::Batch::Clear() {
  m_job->names.clear();
  m_job->count = 0;
  m_job->toRead = 0;
  m_job->ahead = 0;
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
  Job& job = *m_job;
  Job::File& f = job.files[file];
  std::uint8_t s = f.state.load(std::memory_order_acquire);
  if (s == Job::kFree && f.state.compare_exchange_strong(s, Job::kWalk, std::memory_order_acquire))
    s = Job::kWalk;
  if (s == Job::kHelper && !fresh) {
    // A helper is in the one call that reads it: the walk does not ask the system a second time
    // (each file is read once). Meanwhile it reads the next files no helper has claimed, which
    // it will want anyway: where the helpers are no faster than the walk (one helper on two
    // cores) it would otherwise wait on every file, and the two would read in lockstep, one call
    // at a time, instead of side by side.
    job.ahead = std::max<std::size_t>(job.ahead, file + 1);
    while (s == Job::kHelper && job.ahead < job.count) {
      Job::File& g = job.files[job.ahead++];
      std::uint8_t free = Job::kFree;
      if (g.state.load(std::memory_order_relaxed) != Job::kFree ||
          !g.state.compare_exchange_strong(free, Job::kWalk, std::memory_order_acquire))
        continue;
      g.ok = dir.StatAt(job.Name(g.name), g.stat);
      g.state.store(Job::kAhead, std::memory_order_relaxed);  // only the walk reads it now
      s = f.state.load(std::memory_order_acquire);
    }
  }
  if (s == Job::kHelper && !fresh) {
    // The helper is still in that call, a matter of a microsecond or so, and nothing is left to
    // read meanwhile: the walk waits for its answer. A helper that takes longer than kPatience has
    // lost its core to someone else: the pool then gives the next batches fewer helpers, so that
    // it happens less.
    // It looks for a while, then sleeps until the helper is done: on a machine whose cores
    // others keep busy, giving its core away by turns would hand it to them for their whole
    // share of time.
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (int look = 0; s == Job::kHelper; ++look) {
      if (look % 64 == 63 && std::chrono::steady_clock::now() >= until) {
        job.overtaken.fetch_add(1, std::memory_order_relaxed);
        // A helper that has stored its reading tells the walk when it sees it sleeping. It looks
        // without a fence (one per file would cost the pool more than the rare sleep saves), so
        // it may not see a walk that began to sleep that very moment: the walk looks again each
        // kNudge. (std::atomic::wait lost such wake-ups in MinGW's library under Wine: the walk
        // slept for ever.)
        std::unique_lock<std::mutex> lock(job.doneMutex);
        job.walkWaits.store(true, std::memory_order_relaxed);
        while ((s = f.state.load(std::memory_order_acquire)) == Job::kHelper) job.done.wait_for(lock, kNudge);
        job.walkWaits.store(false, std::memory_order_relaxed);
        break;
      }
      s = f.state.load(std::memory_order_acquire);
    }
  }
  if (!fresh && (s == Job::kRead || s == Job::kKnown || s == Job::kAhead)) {
    out = f.stat;
    return f.ok;
  }
  return dir.StatAt(job.Name(f.name), out);
}

std::size_t StatAhead::DefaultHelpers() {
  const std::size_t usable = platform::UsableProcessors();
  if (usable <= 1) return 0;
  // The cores others keep busy now are left to them: a helper there would only take turns with
  // them, and the walk would wait for it. One helper stays, as on two cores.
  const std::size_t others = platform::OthersRunningHere();
  const std::size_t free = usable - 1 - std::min(usable - 1, others);
  return std::clamp<std::size_t>(free, 1, std::min(usable - 1, kMaxHelpers));
}

StatAhead::StatAhead(std::size_t helpers) : m_pool(std::min(helpers, kMaxHelpers)) {
  // Set before any helper starts: they read it.
  m_allowed.store(std::max<std::size_t>(1, m_pool), std::memory_order_relaxed);
  try {
    m_helpers.reserve(m_pool);
    while (m_helpers.size() < m_pool) m_helpers.emplace_back([this] { Run(); });
  } catch (const std::exception&) {
    // Fewer helpers, or none: the walk reads the rest itself.
  }
}

StatAhead::~StatAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_all();
  for (auto& t : m_helpers) t.join();
}

void StatAhead::Publish(Batch& batch, platform::Directory& dir) {
  Job& job = *batch.m_job;
  if (m_helpers.empty() || job.toRead < kMinShared) return;
  std::shared_ptr<const platform::StatHandle> handle = dir.ShareForStat();
  if (!handle) return;
  job.closed.store(false, std::memory_order_relaxed);
  job.spent.store(false, std::memory_order_relaxed);
  job.overtaken.store(0, std::memory_order_relaxed);
  job.unclaimed.store(0, std::memory_order_relaxed);
  Shared dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    job.published = true;
    job.helpers = 0;
    job.wanted = std::min(std::max<std::size_t>(1, job.toRead / kFilesPerHelper),
                          m_allowed.load(std::memory_order_relaxed));
    if (m_waiting.size() >= kMaxShared) {
      dropped = std::move(m_waiting.front());
      m_waiting.erase(m_waiting.begin());
    }
    m_waiting.push_back({batch.m_job, std::move(handle)});
    m_publishes.fetch_add(1, std::memory_order_relaxed);
    // One helper is woken here; each helper that takes the batch wakes the next while the batch
    // wants more, so the walk pays for one wake-up, not for the pool's.
    if (m_idle) m_wake.notify_one();
  }
}

void StatAhead::Close(Batch& batch) {
  Job& job = *batch.m_job;
  if (!job.published) return;
  job.published = false;
  job.closed.store(true, std::memory_order_relaxed);
  // The pool's measure of the machine: a batch where the walk overtook a helper (its core was
  // taken from it) halves the helpers of the next; each batch without gives one back.
  const std::size_t allowed = m_allowed.load(std::memory_order_relaxed);
  if (job.overtaken.load(std::memory_order_relaxed) > 0)
    m_allowed.store(std::max<std::size_t>(1, allowed / 2), std::memory_order_relaxed);
  else if (allowed < m_pool)
    m_allowed.store(allowed + 1, std::memory_order_relaxed);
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
    helperOnIt = job.helpers > 0;
  }
  // A helper may still be writing into it: the walk goes on with a fresh one, and the old one
  // goes when the last helper lets go of it.
  if (helperOnIt) batch.m_job = std::make_shared<Job>();
}

void StatAhead::Release() {
  std::vector<Shared> dropped;  // let go of outside the lock
  std::lock_guard<std::mutex> lock(m_mutex);
  dropped.swap(m_waiting);
}

std::uint64_t StatAhead::Overtaken(const Batch& batch) {
  return batch.m_job->overtaken.load(std::memory_order_relaxed);
}

bool StatAhead::ClaimAsHelper(Batch& batch, std::uint32_t file) {
  std::uint8_t free = Job::kFree;
  return batch.m_job->files[file].state.compare_exchange_strong(free, Job::kHelper, std::memory_order_acquire);
}

void StatAhead::FinishAsHelper(Batch& batch, std::uint32_t file, const platform::FileStat& read) {
  Job::File& f = batch.m_job->files[file];
  f.stat = read;
  f.ok = true;
  f.state.store(Job::kRead, std::memory_order_release);
  if (batch.m_job->walkWaits.load(std::memory_order_relaxed)) {
    std::lock_guard<std::mutex> lock(batch.m_job->doneMutex);
    batch.m_job->done.notify_all();
  }
}

std::size_t StatAhead::ReadAheadByWalk(const Batch& batch) {
  const Job& job = *batch.m_job;
  std::size_t n = 0;
  for (std::size_t i = 0; i < job.count; ++i)
    n += job.files[i].state.load(std::memory_order_relaxed) == Job::kAhead;
  return n;
}

StatAhead::Shared* StatAhead::Wanted() {
  // The newest batch is the one the walk is in now.
  for (auto it = m_waiting.rbegin(); it != m_waiting.rend(); ++it) {
    const Job& job = *it->job;
    if (!job.spent.load(std::memory_order_relaxed) && job.helpers < job.wanted) return &*it;
  }
  return nullptr;
}

void StatAhead::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    ++m_idle;
    Shared* wanted = nullptr;
    // Only while the walk has found its helpers quick enough: on a machine whose cores are taken
    // by others, a helper that looks for work only takes time from the walk.
    const bool quick = m_allowed.load(std::memory_order_relaxed) == m_pool;
    if (quick && !m_quit && m_looking < kLookers && !(wanted = Wanted())) {
      // On a warm tree the walk lists its next folder a fraction of a millisecond after the last:
      // a helper that sleeps at once is woken too late to take much of it, so one or two look for
      // a while first (giving their cores away to anyone who wants them meanwhile) and wake the
      // others when work comes.
      ++m_looking;
      const std::uint64_t seen = m_publishes.load(std::memory_order_relaxed);
      lock.unlock();
      const auto until = std::chrono::steady_clock::now() + kLookFor;
      while (m_publishes.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
      lock.lock();
      --m_looking;
    }
    m_wake.wait(lock, [&] { return m_quit || (wanted = Wanted()) != nullptr; });
    --m_idle;
    if (m_quit) return;
    Shared current = *wanted;
    Job& job = *current.job;
    ++job.helpers;
    ++m_working;
    // The helper that found the batch wakes the rest it wants in one go, so the walk has paid for
    // at most one wake-up.
    if (m_idle > 0 && Wanted()) m_wake.notify_all();
    lock.unlock();
    Work(job, *current.handle);
    lock.lock();
    --m_working;
    // The batch is done with once the last helper on it leaves (none goes on it once it is spent).
    if (--job.helpers == 0) {
      const auto it = std::find_if(m_waiting.begin(), m_waiting.end(),
                                   [&](const Shared& s) { return s.job == current.job; });
      if (it != m_waiting.end()) m_waiting.erase(it);
    }
    lock.unlock();
    current = {};  // may close the last share of a handle: not under the lock
    lock.lock();
  }
}

void StatAhead::Work(Job& job, const platform::StatHandle& handle) {
  for (;;) {
    // Nothing is read while the user has asked for quiet; after a pause the walk reads every
    // file again anyway.
    if (job.closed.load(std::memory_order_relaxed) || job.spent.load(std::memory_order_relaxed) ||
        scan::IsPaused() || scan::ForceEvent.IsSet())
      break;
    const std::size_t i = job.unclaimed.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.count) break;
    Job::File& f = job.files[i];
    std::uint8_t s = Job::kFree;
    // Taken by the walk already (the pool soon passes it), or known from the listing.
    if (!f.state.compare_exchange_strong(s, Job::kHelper, std::memory_order_acquire)) continue;
    f.ok = handle.StatAt(job.Name(f.name), f.stat);
    f.state.store(Job::kRead, std::memory_order_release);
    if (job.walkWaits.load(std::memory_order_relaxed)) {  // rare: the walk sleeps on some file
      std::lock_guard<std::mutex> lock(job.doneMutex);
      job.done.notify_all();
    }
  }
  job.spent.store(true, std::memory_order_relaxed);
}

}  // namespace fsenum
