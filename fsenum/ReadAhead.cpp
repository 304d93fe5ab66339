#include "fsenum/ReadAhead.h"

#include <algorithm>
#include <system_error>

#include "platform/Path.h"
#include "platform/Processors.h"
#include "scan/ScanEvents.h"

namespace fsenum {

std::size_t ReadAhead::DefaultReaders() {
  return std::clamp(platform::UsableProcessors(), kMinReaders, kMaxReaders);
}

ReadAhead::ReadAhead(const scan::CategoryTable* categories, Witness witness, std::size_t readers,
                     bool othersBusy)
    : m_categories(categories),
      m_witness(std::move(witness)),
      m_readerCount(std::clamp<std::size_t>(readers, 1, kMaxReaders)),
      m_warmReaders(std::max<std::size_t>(1, platform::UsableProcessors() - 1)),
      m_busy(othersBusy) {}

bool ReadAhead::OthersKeepBusy() {
  return platform::OthersRunningHere() * 2 > platform::UsableProcessors();
}

// Whether the next request's readers read facts: not where the machine was busy as the walk
// began. (After a slow handover its next folders are listed without them, folder by folder.)
bool ReadAhead::FactsNow() { return !m_busy; }

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_quit = true;
  }
  m_wake.notify_all();
  for (auto& t : m_readers) t.join();
}

void ReadAhead::Start() {
  try {
    while (m_readers.size() < m_readerCount) m_readers.emplace_back([this] { Run(); });
  } catch (const std::system_error&) {
    // Fewer readers, or none: the walk reads every folder itself.
  }
}

void ReadAhead::Request::SetNames(std::string folders) {
  names = std::move(folders);
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1)
    starts.push_back(static_cast<std::uint32_t>(at));
  kept.resize(starts.size());
  state.resize(starts.size(), kFree);
  listOnly.resize(starts.size(), 0);
}

// Under the lock: wakes as many idle readers as there are `folders` to start.
void ReadAhead::WakeFor(std::size_t folders) {
  for (std::size_t n = std::min(folders, m_idle); n > 0; --n) m_wake.notify_one();
}

// Under the lock: `request` leaves the queue with the listings it kept (destroyed with `dropped`,
// after the lock).
void ReadAhead::Drop(std::shared_ptr<Request> request, std::vector<std::shared_ptr<Request>>& dropped) {
  request->dropped = true;
  if (request->speculative) --m_aheadCount;
  dropped.push_back(std::move(request));
  // No reader is woken: each request has room of its own, so the others gain nothing by it (a
  // wake-up for every folder the walk leaves kept the walk waiting in a tree of small folders).
}

void ReadAhead::DropFrom(std::size_t depth, std::vector<std::shared_ptr<Request>>& dropped) {
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    if (!(*it)->speculative && (*it)->depth >= depth) {
      Drop(std::move(*it), dropped);
      it = m_requests.erase(it);
    } else {
      ++it;
    }
  }
  Sweep(dropped);
}

// Under the lock: a request made ahead goes with the request whose folder it reads the children
// of, and so on down.
void ReadAhead::Sweep(std::vector<std::shared_ptr<Request>>& dropped) {
  for (bool again = m_aheadCount > 0; again;) {
    again = false;
    for (auto it = m_requests.begin(); it != m_requests.end();) {
      if ((*it)->parent && (*it)->parent->dropped) {
        Drop(std::move(*it), dropped);
        it = m_requests.erase(it);
        again = true;
      } else {
        ++it;
      }
    }
  }
}

bool ReadAhead::Ask(std::size_t depth, platform::Directory& dir, std::string_view dirPath,
                    std::string names, std::uint64_t pauses, bool smallFolders) {
  if (names.empty() || !dir.HasHandle()) return false;
  // Where a listing brings every entry's attributes, a reader would list each folder in full
  // once more, the very work the walk does when it opens it: one listing per folder is cheaper.
  if (!m_witness && dir.ListingHasFacts()) return false;
  {
    // The readers may have begun on these folders a level ahead: the request becomes the walk's
    // where it is the folder the walk has just entered, asked for alike, with no pause since.
    std::vector<std::shared_ptr<Request>> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
      Request& r = **it;
      if (!r.speculative || !r.entered || r.depth != depth) continue;
      std::shared_ptr<Request> ahead = std::move(*it);
      m_requests.erase(it);
      if (ahead->pauses != pauses || ahead->names != names) {
        Drop(std::move(ahead), dropped);
        Sweep(dropped);
        break;
      }
      DropFrom(depth, dropped);
      ahead->speculative = false;
      --m_aheadCount;
      ahead->parent.reset();
      ahead->level = 0;
      WakeFor(ahead->starts.size() - std::min(ahead->next, ahead->starts.size()));
      m_requests.push_back(std::move(ahead));
      return true;
    }
  }
  auto request = std::make_shared<Request>();
  request->SetNames(std::move(names));
  // On a busy machine, a warm tree is the walk's own: readers would only take turns with it for
  // the cores left. (The last folder is the one the walk reaches last: when even that one is in
  // the system's cache, the rest most likely are too.)
  const bool cached = dir.IsCachedChild(std::string_view(request->names.data() + request->starts.back()));
  if ((m_busy || smallFolders) && !m_witness && cached) return false;
  request->cold = !cached;
  // Waiting for the disk takes no processor from anyone: a cold request reads its facts however
  // busy the machine is.
  request->facts = request->cold || FactsNow();
  request->handle = dir.ShareForStat();
  request->depth = depth;
  if (m_witness) request->path.assign(dirPath);
  if (m_readers.empty()) Start();
  // Handles are let go of outside the lock.
  std::vector<std::shared_ptr<Request>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropFrom(depth, dropped);
    // The walk's own requests: at most kMaxRequests, the oldest going first.
    std::size_t walks = 0;
    for (const auto& r : m_requests) walks += r->speculative ? 0 : 1;
    if (walks >= kMaxRequests) {
      const auto oldest = std::find_if(m_requests.begin(), m_requests.end(),
                                       [](const std::shared_ptr<Request>& r) { return !r->speculative; });
      Drop(std::move(*oldest), dropped);
      m_requests.erase(oldest);
      Sweep(dropped);
    }
    m_requests.push_back(request);
    WakeFor(request->starts.size());
  }
  if (!m_witness || m_readers.empty()) return true;
  std::unique_lock<std::mutex> lock(m_mutex);
  // A pause that begins meanwhile holds the readers and tells nobody: look again now and then.
  while (!(request->next >= request->starts.size() && request->reading == 0) && !scan::IsPaused() &&
         !scan::ForceEvent.IsSet())
    m_read.wait_for(lock, std::chrono::milliseconds(50));
  return true;
}

std::unique_ptr<platform::Directory> ReadAhead::Take(std::size_t depth, std::size_t index, bool stale,
                                                     std::uint64_t pauses) {
  std::vector<std::shared_ptr<Request>> dropped;             // let go of after the lock
  std::vector<std::unique_ptr<platform::Directory>> passed;  // closed after the lock
  std::unique_ptr<platform::Directory> taken;
  std::unique_lock<std::mutex> lock(m_mutex);
  m_pauses = pauses;
  // Readers add requests ahead while the walk waits below: the walk's own are held here, not
  // looked up in the queue again.
  std::shared_ptr<Request> atDepth[kMaxRequests];
  std::size_t count = 0;
  bool wanted = false;
  for (const auto& r : m_requests)
    if (!r->speculative && r->depth == depth && count < kMaxRequests) atDepth[count++] = r;
  const auto ofThisLevel = [&](const Request& r) {
    return r.speculative && std::find(atDepth, atDepth + count, r.parent) != atDepth + count;
  };
  // Requests ahead for folders of this level the walk has passed by go; the one for the folder
  // it enters waits for the walk's Ask, unless the scan was paused since it was made.
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    Request& r = **it;
    if (ofThisLevel(r) && (r.parentIndex < index || (r.parentIndex == index && (stale || r.pauses != pauses)))) {
      Drop(std::move(*it), dropped);
      it = m_requests.erase(it);
      continue;
    }
    if (ofThisLevel(r) && r.parentIndex == index) r.entered = true;
    ++it;
  }
  Sweep(dropped);
  for (std::size_t k = 0; k < count; ++k) {
    const std::shared_ptr<Request>& r = atDepth[k];
    r->next = std::max(r->next, index + 1);
    if (!stale && r->facts && index < r->state.size() && r->state[index] == Request::kReading &&
        !r->listOnly[index]) {
      // The reader stops after the file it is on and hands over what it has: one call's wait.
      // (Only the walk drops requests, and `r` is held, so it stays while it waits.) Without
      // facts, a folder still being listed is the walk's own: its reader's listing goes.
      // On a cold tree the rest of the folder would be read from the disk all the same, one
      // file after the other: the reader, which has its part of the disk's cache on its way,
      // finishes it.
      r->awaited = index;
      if (!r->cold) r->hurry.store(index, std::memory_order_relaxed);
      const auto since = std::chrono::steady_clock::now();
      m_read.wait(lock, [&] { return r->state[index] != Request::kReading; });
      if (!r->cold && std::chrono::steady_clock::now() - since >= kSlowHandover) m_listOnly = kListOnlyFor;
    }
    const std::size_t end = std::min(index + 1, r->kept.size());
    for (std::size_t i = r->passed; i < end; ++i) {
      if (!r->kept[i]) continue;
      --r->held;
      if (i == index && !stale)
        taken = std::move(r->kept[i]);
      else
        passed.push_back(std::move(r->kept[i]));
    }
    r->passed = std::max(r->passed, index + 1);
    // The room given back serves this request's folders not begun yet, if any.
    wanted = wanted || r->next < r->starts.size();
  }
  if (m_idle > 0 && wanted && (taken || !passed.empty())) m_wake.notify_one();
  lock.unlock();
  return taken;
}

void ReadAhead::Recycle(std::unique_ptr<platform::Directory> spent) noexcept {
  if (!spent) return;
  spent->Close();
  try {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_spare.size() < m_readerCount) m_spare.push_back(std::move(spent));
  } catch (...) {
    // Not kept for reuse: it goes now.
  }
}

void ReadAhead::Done(std::size_t depth) {
  std::vector<std::shared_ptr<Request>> dropped;
  std::lock_guard<std::mutex> lock(m_mutex);
  DropFrom(depth, dropped);
  // `dropped` goes after the lock: declared first, destroyed last.
}

void ReadAhead::Run() {
  auto dir = std::make_unique<platform::Directory>();
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    std::shared_ptr<Request> request;
    std::size_t index = 0;
    bool keep = false;
    const auto work = [&] {
      if (m_quit) return true;
      // A pause or a stop holds the readers: nothing is read while the user has asked for quiet.
      if (scan::IsPaused() || scan::ForceEvent.IsSet()) return false;
      for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        Request& r = **it;
        if (r.next >= r.starts.size()) continue;
        // Room for one more of this request's listings to wait for the walk; without it only a
        // witnessed walk reads on (and lets go of what it read), so that its Ask can wait for
        // the readers. Each request has its own room: one level's folders listed far ahead
        // never keep the readers from the level the walk is in.
        keep = r.held < (r.cold ? kMaxReaders : kKeptPerRequest);
        if (!keep && !m_witness) continue;
        // A warm folder costs processor time, not waiting for the disk: no more readers on such
        // folders than there are processors besides the walk's.
        if (!r.cold && m_warmReading >= m_warmReaders) continue;
        if (!r.cold) ++m_warmReading;
        request = *it;
        index = r.next++;
        if (keep) ++r.held;
        // The folders after a slow handover are listed without facts, so that the walk does not
        // wait for them.
        if (keep && r.facts && !r.cold && m_listOnly > 0) {
          --m_listOnly;
          r.listOnly[index] = 1;
        }
        return true;
      }
      return false;
    };
    ++m_idle;
    while (!work()) {
      // Nothing tells the readers of a resume: while paused they look again now and then.
      if (scan::IsPaused() || scan::ForceEvent.IsSet())
        m_wake.wait_for(lock, std::chrono::milliseconds(50));
      else
        m_wake.wait(lock);
    }
    --m_idle;
    if (m_quit) return;
    ++request->reading;
    request->state[index] = Request::kReading;
    // A cold folder kept for the walk also names its child folders, for a request a level ahead.
    const bool facts = keep && request->facts && !request->listOnly[index];
    const bool ahead = keep && request->cold && request->level < kLevelsAhead && m_batchEntries > 0 && !m_witness;
    lock.unlock();
    bool listed = false;
    std::shared_ptr<const platform::StatHandle> share;
    std::string children;
    try {
      listed = Read(*request, index, *dir, facts, ahead ? &share : nullptr,
                    ahead ? &children : nullptr);
    } catch (...) {
      // Reading ahead is only a favour to the walk: a folder that fails here is the walk's own.
    }
    std::unique_ptr<platform::Directory> spent;  // closed after the lock
    lock.lock();
    --request->reading;
    if (!request->cold) --m_warmReading;
    request->state[index] = Request::kDone;
    if (keep) {
      if (listed && !request->dropped && index >= request->passed) {
        request->kept[index] = std::move(dir);
        if (share) Speculate(request, index, share, std::move(children));
        if (!m_spare.empty()) {
          dir = std::move(m_spare.back());
          m_spare.pop_back();
        }
      } else {
        --request->held;
      }
    }
    if (m_witness || request->awaited == index) m_read.notify_all();
    lock.unlock();
    if (dir) {
      dir->Close();
    } else {
      try {
        dir = std::make_unique<platform::Directory>();
      } catch (...) {
        lock.lock();
        return;  // no memory for another: this reader ends, the others go on
      }
    }
    request.reset();  // may close the last share of a handle: not under the lock
    share.reset();
    lock.lock();
  }
}

// Under the lock: a request for the child folders (`names`) of folder `index` of `from`, read
// through `handle`, which it takes (otherwise the caller lets go of it after the lock).
void ReadAhead::Speculate(const std::shared_ptr<Request>& from, std::size_t index,
                          std::shared_ptr<const platform::StatHandle>& handle, std::string names) {
  if (names.empty()) return;
  if (m_aheadCount >= m_maxAhead) return;
  try {
    auto ahead = std::make_shared<Request>();
    ahead->SetNames(std::move(names));
    ahead->facts = from->facts;
    ahead->cold = true;
    ahead->speculative = true;
    ahead->parent = from;
    ahead->level = from->level + 1;
    ahead->depth = from->depth + 1;
    ahead->parentIndex = index;
    ahead->pauses = m_pauses;
    // The oldest place: served only when the walk's own requests have no folder left to start,
    // and dropped first when the walk wants room.
    m_requests.insert(m_requests.begin(), ahead);
    ++m_aheadCount;
    ahead->handle = std::move(handle);
    if (m_idle > 0) m_wake.notify_one();
  } catch (...) {
    // No memory for it: the walk asks when it comes to the folder.
  }
}

bool ReadAhead::Read(const Request& request, std::size_t index, platform::Directory& dir, bool facts,
                     std::shared_ptr<const platform::StatHandle>* share, std::string* children) {
  const std::string_view name(request.names.data() + request.starts[index]);
  if (!dir.OpenAt(*request.handle, name)) return false;
  if (m_witness) m_witness(request.path + platform::kPathSeparatorByte + std::string(name));
  // A folder of very many entries is left to the walk, which lists it a batch at a time: the
  // readers' memory stays bounded by the folders they keep, not by the size of one.
  if (!dir.ListAll(kMaxListingBytes)) {
    dir.Close();
    return false;
  }
  // Patterns on the whole path are the walk's to test: only extensions are matched here.
  const bool withFacts = facts && m_categories && !m_categories->NeedsFullText();
  if (withFacts || children) ReadFacts(request, index, dir, withFacts, children);
  if (children && !children->empty()) *share = dir.ShareForStat();
  // The listing waits for the walk without a handle: the walk opens the folder again (one call)
  // and takes the listing only where it is the folder that was listed.
  return dir.Detach();
}

void ReadAhead::ReadFacts(const Request& request, std::size_t index, platform::Directory& dir, bool facts,
                          std::string* children) {
  // The child folders among the entries of the walk's first batch of this folder, as it will
  // name them when it asks (an entry of unknown type it would look at first: the names differ,
  // and the walk asks anew).
  std::size_t entries = 0;
  const auto want = [&](const platform::DirEntry& entry) {
    if (children && entry.name != "." && entry.name != ".." && entries++ < m_batchEntries &&
        entry.type == platform::EntryType::Directory) {
      children->append(entry.name);
      children->push_back('\0');
    }
    if (!facts || entry.type != platform::EntryType::File) return false;
    const auto dot = entry.name.rfind('.');
    return dot != std::string_view::npos && m_categories->MatchExtensionBytes(entry.name.substr(dot + 1));
  };
  // Nothing more is read once the walk waits for this folder, or while the user has asked for
  // quiet; the walk reads the rest.
  const auto stop = [&] {
    return request.hurry.load(std::memory_order_relaxed) == index || scan::IsPaused() ||
           scan::ForceEvent.IsSet();
  };
  dir.ReadFacts(want, stop);
}

}  // namespace fsenum
