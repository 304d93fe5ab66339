#pragma once
// ReadAhead: reads the folders a walk is about to enter on a few reader threads, so that on a cold
// cache the disk gets several requests at once rather than one at a time. A reader opens such a
// folder, reads its whole listing and the size and time of its matching files, and lets go: what
// it read stays in the system's cache, where the walk finds it when its turn comes. The walk
// itself decides, opens, lists and reports as it would without it, so nothing it reports, nor
// its order, nor its own handles depend on the readers.
//
// Contract
//   - Ask(depth, dir, dirPath, names): the walk's level `depth` has listed, in `dir`, child folders
//     it will enter in this order (names NUL-separated, each one a folder the walk has decided to
//     enter: not excluded, not a link, not a mount point of the table). It replaces whatever level
//     `depth` or a deeper one asked before. Readers open them through a share of dir's handle
//     (platform::Directory::ShareForStat), with the walk's own rules (no link followed, no other
//     mount entered), and never go below them. Nothing is asked without a handle.
//   - Entering(depth, index): the walk opens the index-th of those folders itself; readers leave
//     it and the ones before it.
//   - Done(depth): the walk has left level `depth`; its request and deeper ones are dropped.
//   - The newest request is served first (it is the nearest to the walk), its folders in order.
//     At most kMaxRequests requests are kept (the oldest dropped first) and Readers() folders read
//     at once, so the readers hold at most kMaxRequests + Readers() handles.
//   - Readers: `readers` threads, DefaultReaders() unless told: one per processor the process may
//     use (platform::UsableProcessors), at least kMinReaders (a cold disk wants several requests
//     at once even where few cores wait for them) and at most kMaxReaders.
//   - A request whose last folder is already in the system's lookup cache is not made (Ask
//     answers false): on a warm cache the walk pays one cached look-up per batch of folders, and
//     the readers never start. Nor is one made where a listing brings every entry's attributes
//     (platform::Directory::ListingHasFacts: Windows): a reader would list each folder in full a
//     second time. While the scan is paused or stopped, readers start no folder.
//   - Entering and Done are for levels whose Ask answered true.
//   - Readers start with the first request; the object joins them when destroyed. One walk thread
//     per object.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Directory.h"
#include "scan/Categories.h"

namespace fsenum {

class ReadAhead {
 public:
  static constexpr std::size_t kMinReaders = 4;
  static constexpr std::size_t kMaxReaders = 16;
  static constexpr std::size_t kMaxRequests = 8;

  static std::size_t DefaultReaders();

  // Sees the path of every folder a reader opens (tests). With it, requests for folders in the
  // lookup cache are made too, and Ask returns only once the readers have done the request
  // (unless the scan is paused or stopped), so that a test knows every folder asked for was read.
  using Witness = std::function<void(const std::string& path)>;

  // `categories` (null: none) names the files whose size and time are read; it must outlive this.
  explicit ReadAhead(const scan::CategoryTable* categories, Witness witness = nullptr,
                     std::size_t readers = DefaultReaders());
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  bool Ask(std::size_t depth, platform::Directory& dir, std::string_view dirPath,
           std::string names);
  void Entering(std::size_t depth, std::size_t index);
  void Done(std::size_t depth);
  std::size_t Readers() const { return m_readerCount; }

 private:
  friend class ReadAheadProbe;
  struct Request {
    std::size_t depth = 0;
    std::shared_ptr<const platform::StatHandle> handle;
    std::string path;
    std::string names;  // NUL-separated
    std::vector<std::uint32_t> starts;
    std::size_t next = 0;  // the first folder neither read nor passed by the walk
    std::size_t reading = 0;
  };

  void Start();
  void Run();
  void Read(const Request& request, std::size_t index, platform::Directory& dir);
  void DropFrom(std::size_t depth, std::vector<std::shared_ptr<Request>>& dropped);

  const scan::CategoryTable* const m_categories;
  const Witness m_witness;
  const std::size_t m_readerCount;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_read;  // a reader has ended a folder (witnessed walks only)
  std::vector<std::shared_ptr<Request>> m_requests;  // oldest first
  std::size_t m_idle = 0;
  bool m_quit = false;
  std::vector<std::thread> m_readers;
};

}  // namespace fsenum
