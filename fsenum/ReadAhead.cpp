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
      m_readerCount(std::clamp<std::size_t>(readers, 1, kMaxReaders)) {}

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

void ReadAhead::DropFrom(std::size_t depth, std::vector<std::shared_ptr<Request>>& dropped) {
  for (auto it = m_requests.begin(); it != m_requests.end();) {
    if ((*it)->depth >= depth) {
      dropped.push_back(std::move(*it));
      it = m_requests.erase(it);
    } else {
      ++it;
    }
  }
}

bool ReadAhead::Ask(std::size_t depth, platform::Directory& dir, std::string_view dirPath,
                    std::string names) {
  if (names.empty() || !dir.HasHandle()) return false;
  auto request = std::make_shared<Request>();
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1)
    request->starts.push_back(static_cast<std::uint32_t>(at));
  // The last folder is the one the walk reaches last: when even that one is in the cache, the
  // readers would only get in the walk's way.
  const std::string_view last(names.data() + request->starts.back());
  // Where a listing brings every entry's attributes, a reader would list each folder in full
  // once more, the very work the walk does when it opens it: one listing per folder is cheaper.
  if (!m_witness && (dir.ListingHasFacts() || dir.IsCachedChild(last))) return false;
  request->handle = dir.ShareForStat();
  request->depth = depth;
  if (m_witness) request->path.assign(dirPath);
  request->names = std::move(names);
  if (m_readers.empty()) Start();
  // Handles are let go of outside the lock.
  std::vector<std::shared_ptr<Request>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    DropFrom(depth, dropped);
    if (m_requests.size() >= kMaxRequests) {
      dropped.push_back(std::move(m_requests.front()));
      m_requests.erase(m_requests.begin());
    }
    m_requests.push_back(request);
    if (m_idle > 0) m_wake.notify_all();
  }
  if (!m_witness || m_readers.empty()) return true;
  std::unique_lock<std::mutex> lock(m_mutex);
  // A pause that begins meanwhile holds the readers and tells nobody: look again now and then.
  while (!(request->next >= request->starts.size() && request->reading == 0) && !scan::IsPaused() &&
         !scan::ForceEvent.IsSet())
    m_read.wait_for(lock, std::chrono::milliseconds(50));
  return true;
}

void ReadAhead::Entering(std::size_t depth, std::size_t index) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& r : m_requests) {
    if (r->depth == depth) r->next = std::max(r->next, index + 1);
  }
}

void ReadAhead::Done(std::size_t depth) {
  std::vector<std::shared_ptr<Request>> dropped;
  std::lock_guard<std::mutex> lock(m_mutex);
  DropFrom(depth, dropped);
  // `dropped` goes after the lock: declared first, destroyed last.
}

void ReadAhead::Run() {
  platform::Directory dir;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    std::shared_ptr<Request> request;
    std::size_t index = 0;
    const auto work = [&] {
      if (m_quit) return true;
      // A pause or a stop holds the readers: nothing is read while the user has asked for quiet.
      if (scan::IsPaused() || scan::ForceEvent.IsSet()) return false;
      for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if ((*it)->next < (*it)->starts.size()) {
          request = *it;
          index = request->next++;
          return true;
        }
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
    lock.unlock();
    try {
      Read(*request, index, dir);
    } catch (...) {
      // Reading ahead is only a favour to the walk: a folder that fails here is the walk's own.
      dir.Close();
    }
    lock.lock();
    --request->reading;
    if (m_witness) m_read.notify_all();
    lock.unlock();
    request.reset();  // may close the last share of a handle: not under the lock
    lock.lock();
  }
}

void ReadAhead::Read(const Request& request, std::size_t index, platform::Directory& dir) {
  const std::string_view name(request.names.data() + request.starts[index]);
  if (!dir.OpenAt(*request.handle, name)) return;
  if (m_witness) m_witness(request.path + platform::kPathSeparatorByte + std::string(name));
  const bool byExtension = m_categories && !m_categories->NeedsFullText();
  platform::DirEntry entry;
  platform::FileStat st;
  while (dir.Next(entry)) {
    if (entry.name == "." || entry.name == "..") continue;
    if (entry.stat) continue;  // the listing itself brought what the walk will take
    // What the walk will look at: entries of unknown type, and matching files.
    if (entry.type == platform::EntryType::Unknown) {
      dir.StatAt(entry.name, st);
    } else if (byExtension && entry.type == platform::EntryType::File) {
      const auto dot = entry.name.rfind('.');
      if (dot == std::string_view::npos) continue;
      if (m_categories->MatchExtensionBytes(entry.name.substr(dot + 1))) dir.StatAt(entry.name, st);
    }
  }
  dir.Close();
}

}  // namespace fsenum
