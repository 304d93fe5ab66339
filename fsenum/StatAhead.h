#pragma once
// StatAhead: reads the attributes of files a walk has listed but not reached yet, on a pool of
// helper threads, so that a tree full of matching files keeps every core the scan may use busy and
// a folder full of matches costs about what its listing costs. The walk lists a batch of a
// directory's entries, hands the batch's matching files to the pool, and then goes through the
// entries in order; for each file it takes what a helper read, or reads it itself when no helper
// has got that far.
//
// Contract
//   - Batch: the names of the entries of one directory listed ahead (Add, then Name), and among
//     them the files whose attributes the walk wants (AddFile), in the order the walk reaches
//     them. Clear empties it; a batch is cleared only when it is not published.
//   - Publish(batch, dir): helpers start reading the batch's files in the walk's order (each
//     helper claims the next file that neither the walk nor another helper has), through a share of dir's
//     handle (platform::Directory::ShareForStat), so they may go on while the walk opens, closes or
//     detaches directories. A batch gets one helper per kFilesPerHelper files to read, up to the
//     pool's size. Nothing is handed over without a helper, without a handle or with fewer than
//     kMinShared files to read (files added with known attributes need no reading: a listing that
//     carries them leaves the pool idle).
//   - Take(i, dir, out): file i's attributes as StatAt reads them, without following a link.
//     When a helper has read file i they are its reading; when a helper is reading it at that
//     moment, the walk first reads through `dir`, in order, the batch's next files that no helper
//     has claimed (it will want them anyway, and the helpers pass them by: where they are no
//     faster than the walk, one helper on two cores, the two read side by side rather than one
//     waiting for the other on every file), and then, if the helper is still in that call, waits
//     for it to end and takes its reading (a helper that takes longer than a few tens of
//     microseconds more has lost its core: the next batches get fewer helpers, one more back for
//     each batch where none was that slow); otherwise the walk claims the file and reads it
//     through `dir` itself, and the helpers pass it by. Every file is read
//     once, by the walk or by one helper, however the threads are scheduled. AddFile with
//     `known` attributes makes Take give those. With `fresh` (the scan was paused since the batch
//     was listed), Take reads the file through `dir` itself whatever was read before.
//   - Pause and stop: a helper looks at the scan's events (scan/ScanEvents.h) before every file;
//     while the scan is paused or stopped it reads nothing more of any batch (the walk reads what
//     it needs itself after the resume), so a stop ends every helper's work within one file.
//   - Close(batch): the walk is done with the batch; the helpers leave it. Every Publish is
//     followed by one Close before the batch is cleared or destroyed.
//   - Release(): the helpers let go of every published batch they have not started on (their
//     handle shares with them); the walk reads their files itself. For a walk short of handles.
//   - The pool: `helpers` threads (DefaultHelpers(): one less than the processors the process may
//     use, platform::UsableProcessors, less those other threads are running on as the walk
//     starts, platform::OthersRunningHere; at least one, at most kMaxHelpers; none on one
//     processor). The object
//     joins them when destroyed. At most kMaxShared published batches are waiting for the pool,
//     the oldest being dropped first, so the walk's handles grow by at most kMaxShared + 1.
//   - One walk thread per object.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Directory.h"

namespace fsenum {

class StatAhead {
  struct Job;

 public:
  static constexpr std::size_t kMinShared = 32;
  static constexpr std::size_t kMaxShared = 4;
  static constexpr std::size_t kMaxHelpers = 16;
  // Fewer files than this per helper and the cost of waking one is more than it saves the walk.
  static constexpr std::size_t kFilesPerHelper = 16;

  static std::size_t DefaultHelpers();
  // How long a helper that has run out of work looks for more before it sleeps.
  static constexpr std::chrono::microseconds kLookFor{200};
  static constexpr std::size_t kLookers = 6;

  class Batch {
   public:
    Batch();
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void Clear();
    // Copies the name (followed by a NUL byte, as platform::Directory wants it); the result names
    // it in Name.
    std::uint32_t Add(std::string_view name);
    std::string_view Name(std::uint32_t added) const;
    // A file named by Add whose attributes the walk will want; the result is its index for Take.
    std::uint32_t AddFile(std::uint32_t added, const platform::FileStat* known = nullptr);

    bool Take(std::uint32_t file, const platform::Directory& dir, platform::FileStat& out,
              bool fresh = false);

   private:
    friend class StatAhead;
    friend class StatAheadProbe;
    std::shared_ptr<Job> m_job;
  };

  explicit StatAhead(std::size_t helpers = DefaultHelpers());
  ~StatAhead();
  StatAhead(const StatAhead&) = delete;
  StatAhead& operator=(const StatAhead&) = delete;

  void Publish(Batch& batch, platform::Directory& dir);
  void Close(Batch& batch);
  void Release();

 private:
  friend class StatAheadProbe;
  struct Shared {
    std::shared_ptr<Job> job;
    std::shared_ptr<const platform::StatHandle> handle;
  };

  static std::uint64_t Overtaken(const Batch& batch);
  // For tests (StatAheadProbe): a helper's part played by the caller, and the files the walk read
  // before their turn.
  static bool ClaimAsHelper(Batch& batch, std::uint32_t file);
  static void FinishAsHelper(Batch& batch, std::uint32_t file, const platform::FileStat& read);
  static std::size_t ReadAheadByWalk(const Batch& batch);
  void Run();
  // The newest waiting batch that wants another helper; null when none does.
  Shared* Wanted();
  static void Work(Job& job, const platform::StatHandle& handle);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Shared> m_waiting;  // published, newest last
  std::size_t m_working = 0;      // helpers on a batch
  std::size_t m_idle = 0;         // helpers waiting for one
  std::size_t m_looking = 0;      // helpers looking for work before they sleep
  const std::size_t m_pool;               // helpers asked for (those started may be fewer)
  std::atomic<std::size_t> m_allowed{1};  // helpers a batch may have now (set by the walk)
  std::atomic<std::uint64_t> m_publishes{0};
  bool m_quit = false;
  std::vector<std::thread> m_helpers;
};

}  // namespace fsenum
