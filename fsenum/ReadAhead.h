#pragma once
// ReadAhead: lists the folders a walk is about to enter on a few reader threads, ahead of it, and
// hands the walk each listing whole, so that listing runs on every core the scan may use (a warm
// tree) and the disk gets several requests at once (a cold one). A reader opens such a folder
// with the walk's own rules, reads its whole listing into memory and keeps it (without a handle:
// platform::Directory::Detach) for the walk, which takes it over when its turn comes (Take)
// instead of listing it itself. The reader also reads the size and time of the folder's matching
// files (by extension), which the listing then hands the walk as its own facts, so that neither
// the walk nor its helpers ask again. The walk still decides and reports everything itself, in
// its own order, from the same listing the system would have given it.
//
// Contract
//   - Ask(depth, dir, dirPath, names): the walk's level `depth` has listed, in `dir`, child folders
//     it will enter in this order (names NUL-separated, each one a folder the walk has decided to
//     enter: not excluded, not a link, not a mount point of the table). It replaces whatever level
//     `depth` or a deeper one asked before. Readers open them through a share of dir's handle
//     (platform::Directory::ShareForStat), with the walk's own rules (no link followed, no other
//     mount entered), and never go below them. Nothing is asked without a handle.
//   - Take(depth, index, stale): the walk enters the index-th of those folders. Readers leave it
//     and the ones before it. Where a reader is on it, the walk waits for it to stop after the
//     file it is reading (each file is read once: by the reader, or after the handover by the
//     walk). When a reader has listed it, the detached folder with its whole listing and the
//     facts read so far is the walk's (Next starts at its first entry; the walk gives it its
//     handle back, platform::Directory::ReattachAt); otherwise (not read yet, or
//     `stale`: the scan was paused since the Ask, so nothing read before the pause is used) null,
//     and the walk opens it itself. Recycle gives the walk's spent object back for reuse.
//   - A folder whose listing would take more than kMaxListingBytes is not kept (nor its facts
//     read): the walk lists it itself, a batch at a time.
//   - Done(depth): the walk has left level `depth`; its request and deeper ones are dropped, with
//     the listings they kept.
//   - The newest request is served first (it is the nearest to the walk), its folders in order.
//     At most kMaxRequests requests are kept (the oldest dropped first), at most kKeptPerRequest
//     listings of a warm request (kMaxReaders of a cold one) are read or wait for the walk, and
//     no folder is begun to be kept while the listings waiting take kMaxKeptBytes or more (a
//     reader goes to an older request, or waits, where there is no room); Readers() folders are
//     read at once, so the readers hold at most kMaxRequests + Readers() handles (a listing that
//     waits holds none), the requests made ahead their own (see below), and at most
//     kMaxKeptBytes + Readers() * kMaxListingBytes of listings.
//   - Readers: `readers` threads, DefaultReaders() unless told: one per processor the process may
//     use (platform::UsableProcessors), at least kMinReaders (a cold disk wants several requests
//     at once even where few cores wait for them) and at most kMaxReaders. On a warm tree no
//     more of them read at once than the processors besides the walk's (at least one).
//   - A loaded machine: readers list and read facts however busy the machine is. Where others
//     keep every core busy, each reader gets part of a core by turns, and one that loses its core
//     in the folder the walk comes to keeps it waiting; so readers keep far ahead of the walk (up
//     to kKeptPerRequest listings of a request, and the levels below, see below) rather than
//     fewer of them working, which would leave the walk to read alone on its own part of a core.
//   - A cold tree (a request whose last folder is not in the system's lookup cache): every
//     reader may work on the request, and the walk that comes to a folder being read waits
//     for the reader to finish it (the rest would come from the disk one file after the other).
//   - No request is made where a listing brings every entry's attributes
//     (platform::Directory::ListingHasFacts: Windows): the walk's own listing is already all a
//     folder costs. While the scan is paused or stopped, readers start no folder and read no
//     further file.
//   - Levels ahead (SetBatchEntries(n), n > 0, and no witness): where a reader has listed a
//     folder of a cold request, or of a warm one while the walk's folders are not small (the
//     last Ask's `smallFolders`), it also makes a request of its own for that folder's child
//     folders among its first n entries (the walk's batch), and so on from those, down to
//     kLevelsAhead levels below the walk's own requests; such a request is cold or warm as the
//     one it was made from. These are served only when no request nearer the walk has a folder
//     left to start, at most kMaxAhead of them at once and no more than the handles
//     SetBatchEntries grants (each holds a handle on its folder), and each goes with the request
//     it was made from. When the walk enters a folder (Take) and then asks for the same names, in
//     the same order, with no pause in between (`pauses`, the walk's count, the same at the Take
//     and the Ask), the request made for that folder becomes the walk's, with what its readers
//     did (and the requests made from it stay); otherwise it is dropped. (One that a reader makes
//     while the walk waits in Take for that very folder counts as made before the Take.) So the
//     folders of the next levels are on their way before the walk comes to them, where
//     otherwise, in a tree of small folders, the walk would wait for the disk at nearly every
//     folder (and on a warm tree, for a reader at the first folder of every level). Each child
//     folder's listing is still taken only where it is the folder at its path (the walk's own
//     check), and its facts were read through it. A reader stopped early in a folder (the walk
//     hurried it, or a pause) makes no request for its children: it has not named them all.
//   - Small folders: with `smallFolders` (the walk's recent folders were small), a warm request
//     is not made (Ask answers false): listing a few entries costs the walk less than handing
//     the listing over (a wake-up, a lock, an open again).
//   - Take is for levels whose Ask answered true.
//   - Readers start with the first request; the object joins them when destroyed. One walk thread
//     per object.
#include <algorithm>
#include <atomic>
#include <chrono>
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
  // Requests made ahead at once (measured on a cold /usr of 19,000 folders: 32 of them gave
  // 0.88 s, 64 0.81 s, 128 0.68 s, 256 0.71 s).
  static constexpr std::size_t kMaxAhead = 8 * kMaxReaders;
  // How many levels below the walk's own requests readers make requests ahead.
  static constexpr std::size_t kLevelsAhead = 6;
  // Listings of a warm request kept for the walk at once (measured on 1,230 folders of 244
  // matching files under a full load of others: 8 gave 0.61 s, 16 0.45 s, 32 0.28 s).
  static constexpr std::size_t kKeptPerRequest = 64;
  // The memory of the listings kept, at most, before readers begin another: some 20 ms of the
  // walk's work on a warm tree (measured on the tree above: under that load 1 MB gave 0.27 s,
  // 2 MB 0.24 s, 4 MB 0.19 s, 32 MB 0.17 s; quiet, 1 MB 0.14 s and 4 MB or more 0.10 s).
  static constexpr std::size_t kMaxKeptBytes = std::size_t{4} << 20;
  // A folder whose listing takes more memory than this is not listed ahead (about 16,000
  // entries of common names).
  static constexpr std::size_t kMaxListingBytes = 1 << 19;
  static std::size_t DefaultReaders();

  // Sees the path of every folder a reader opens (tests). With it, Ask returns only once the
  // readers have done the request (unless the scan is paused or stopped), so that a test knows
  // every folder asked for was read; a reader then never waits for room (what finds none is
  // listed and let go).
  using Witness = std::function<void(const std::string& path)>;

  // `categories` (null: none) names the files whose size and time are read; it must outlive this.
  explicit ReadAhead(const scan::CategoryTable* categories, Witness witness = nullptr,
                     std::size_t readers = DefaultReaders());
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  bool Ask(std::size_t depth, platform::Directory& dir, std::string_view dirPath,
           std::string names, std::uint64_t pauses = 0, bool smallFolders = false);
  std::unique_ptr<platform::Directory> Take(std::size_t depth, std::size_t index, bool stale,
                                            std::uint64_t pauses = 0);
  void SetBatchEntries(std::size_t entries, std::size_t handles = kMaxAhead) {
    m_batchEntries = entries;
    m_maxAhead = std::min(handles, kMaxAhead);
  }
  void Recycle(std::unique_ptr<platform::Directory> spent) noexcept;
  void Done(std::size_t depth);
  std::size_t Readers() const { return m_readerCount; }

 private:
  friend class ReadAheadProbe;
  struct Request {
    // The folders to read, NUL-separated, with room for what is kept of each.
    void SetNames(std::string folders);
    std::size_t depth = 0;
    std::shared_ptr<const platform::StatHandle> handle;
    std::string path;
    std::string names;  // NUL-separated
    std::vector<std::uint32_t> starts;
    std::size_t next = 0;    // the first folder neither read nor passed by the walk
    std::size_t passed = 0;  // the first folder the walk has not entered
    std::size_t reading = 0;
    std::size_t held = 0;  // listings kept for the walk, and folders being read to be kept
    bool cold = false;     // the last folder was not in the system's lookup cache
    std::size_t awaited = ~std::size_t{0};  // the folder the walk waits for (the lock's)
    bool dropped = false;
    // A request a reader made ahead: for the child folders of folder `parentIndex` of `parent`
    // (the walk's request at depth - 1, or another made ahead), `level` levels below the walk's
    // own requests; the walk has entered that folder (`entered`), at its pause count `pauses`.
    bool speculative = false;
    bool entered = false;
    std::size_t parentIndex = 0;
    std::size_t level = 0;
    std::shared_ptr<Request> parent;
    std::uint64_t pauses = 0;
    enum : std::uint8_t { kFree, kReading, kDone };
    std::vector<std::uint8_t> state;                         // per folder
    std::vector<std::unique_ptr<platform::Directory>> kept;  // per folder, listed and waiting
    // The folder the walk waits for: its reader hands it over after the file it is on.
    std::atomic<std::size_t> hurry{~std::size_t{0}};
  };

  std::unique_ptr<platform::Directory> Unkeep(std::unique_ptr<platform::Directory> listing);
  void Start();
  void Run();
  // Lists folder `index` of `request` in `dir`, with its matching files' facts when `facts`;
  // false when it could not be opened.
  bool Read(const Request& request, std::size_t index, platform::Directory& dir, bool facts,
            std::shared_ptr<const platform::StatHandle>* share = nullptr, std::string* children = nullptr);
  void ReadFacts(const Request& request, std::size_t index, platform::Directory& dir, bool facts,
                 std::string* children);
  void DropFrom(std::size_t depth, std::vector<std::shared_ptr<Request>>& dropped);
  void WakeFor(std::size_t folders);
  void Sweep(std::vector<std::shared_ptr<Request>>& dropped);
  void Speculate(const std::shared_ptr<Request>& from, std::size_t index,
                 std::shared_ptr<const platform::StatHandle>& handle, std::string names);
  void Drop(std::shared_ptr<Request> request, std::vector<std::shared_ptr<Request>>& dropped);

  const scan::CategoryTable* const m_categories;
  const Witness m_witness;
  const std::size_t m_readerCount;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_read;  // a reader has ended a folder
  std::vector<std::shared_ptr<Request>> m_requests;  // oldest first
  std::size_t m_idle = 0;
  std::vector<std::unique_ptr<platform::Directory>> m_spare;  // objects to list the next ones in
  const std::size_t m_warmReaders;  // readers on warm folders at once, at most
  std::size_t m_warmReading = 0;
  std::size_t m_keptBytes = 0;  // the listings kept for the walk (the lock's)
  bool m_smallFolders = false;  // the last Ask's (the lock's)
  std::size_t m_batchEntries = 0;  // the walk's batch, for requests a level ahead (0: none)
  std::size_t m_maxAhead = 0;      // requests made ahead at once, at most
  std::size_t m_aheadCount = 0;    // requests made ahead now (the lock's)
  std::uint64_t m_pauses = 0;      // the walk's pause count at its last Take (the lock's)
  bool m_quit = false;
  std::vector<std::thread> m_readers;
};

}  // namespace fsenum
