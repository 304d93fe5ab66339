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

ReadAhead::ReadAhead(const scan::CategoryTable* categories, Witness witness, std::size_t readers)
    : m_categories(categories),
      m_witness(std::move(witness)),
      m_readerCount(std::clamp<std::size_t>(readers, 1, kMaxReaders)),
      m_warmReaders(std::max<std::size_t>(1, platform::UsableProcessors() - 1)) {}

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
}

// Under the lock: a listing leaves the readers' keeping.
std::unique_ptr<platform::Directory> ReadAhead::Unkeep(std::unique_ptr<platform::Directory> listing) {
  if (listing) m_keptBytes -= std::min(m_keptBytes, listing->ListingBytes());
  return listing;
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
  for (auto& listing : request->kept) listing = Unkeep(std::move(listing));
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
    m_smallFolders = smallFolders;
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
  // (The last folder is the one the walk reaches last: when even that one is in the system's
  // cache, the rest most likely are too.)
  const bool cached = dir.IsCachedChild(std::string_view(request->names.data() + request->starts.back()));
  if (smallFolders && !m_witness && cached) return false;
  request->cold = !cached;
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
  const auto settle = [&] {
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
  };
  settle();
  bool waited = false;
  for (std::size_t k = 0; k < count; ++k) {
    const std::shared_ptr<Request>& r = atDepth[k];
    r->next = std::max(r->next, index + 1);
    if (!stale && index < r->state.size() && r->state[index] == Request::kReading) {
      // The reader stops after the file it is on and hands over what it has: one call's wait.
      // (Only the walk drops requests, and `r` is held, so it stays while it waits.)
      // On a cold tree the rest of the folder would be read from the disk all the same, one
      // file after the other: the reader, which has its part of the disk's cache on its way,
      // finishes it.
      r->awaited = index;
      if (!r->cold) r->hurry.store(index, std::memory_order_relaxed);
      m_read.wait(lock, [&] { return r->state[index] != Request::kReading; });
      waited = true;
    }
    const std::size_t end = std::min(index + 1, r->kept.size());
    for (std::size_t i = r->passed; i < end; ++i) {
      if (!r->kept[i]) continue;
      --r->held;
      if (i == index && !stale)
        taken = Unkeep(std::move(r->kept[i]));
      else
        passed.push_back(Unkeep(std::move(r->kept[i])));
    }
    r->passed = std::max(r->passed, index + 1);
    // The room given back serves this request's folders not begun yet, if any.
    wanted = wanted || r->next < r->starts.size();
  }
  // The reader waited for made its request ahead as it ended, after the walk looked: it is the
  // walk's to take over as well, or it would be read a second time.
  if (waited) settle();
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
        keep = r.held < (r.cold ? kMaxReaders : kKeptPerRequest) && m_keptBytes < kMaxKeptBytes;
        if (!keep && !m_witness) continue;
        // A warm folder costs processor time, not waiting for the disk: no more readers on such
        // folders than there are processors besides the walk's.
        if (!r.cold && m_warmReading >= m_warmReaders) continue;
        if (!r.cold) ++m_warmReading;
        request = *it;
        index = r.next++;
        if (keep) ++r.held;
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
    // A folder kept for the walk also names its child folders, for a request a level ahead: on a
    // cold tree always, on a warm one unless the walk's folders are small (where handing one over
    // costs more than listing it).
    const bool ahead = keep && (request->cold || !m_smallFolders) && request->level < kLevelsAhead &&
                       m_batchEntries > 0 && !m_witness;
    lock.unlock();
    bool listed = false;
    std::shared_ptr<const platform::StatHandle> share;
    std::string children;
    try {
      listed = Read(*request, index, *dir, keep, ahead ? &share : nullptr,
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
        m_keptBytes += dir->ListingBytes();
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
    ahead->cold = from->cold;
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
  bool stopped = false;
  const auto stop = [&] {
    stopped = request.hurry.load(std::memory_order_relaxed) == index || scan::IsPaused() ||
              scan::ForceEvent.IsSet();
    return stopped;
  };
  dir.ReadFacts(want, stop);
  // Stopped early, it has named only the child folders before that point: a request made ahead
  // for them would not be the walk's (other names), and its folders would be read twice.
  if (stopped && children) children->clear();
}

}  // namespace fsenum
