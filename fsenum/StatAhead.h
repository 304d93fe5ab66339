#pragma once
// StatAhead: reads the attributes of files a walk has listed but not reached yet, on a helper
// thread, so that a tree full of matching files keeps a second core busy. The walk lists a batch
// of a directory's entries, hands the batch's matching files to the helper, and then goes through
// the entries in order; for each file it takes what the helper read, or reads it itself when the
// helper has not got that far.
//
// Contract
//   - Batch: the names of the entries of one directory listed ahead (Add, then Name), and among
//     them the files whose attributes the walk wants (AddFile), in the order the walk reaches
//     them. Clear empties it; a batch is cleared only when it is not published.
//   - Publish(batch, dir): the helper starts reading the batch's files, from the last one
//     backwards, through a share of dir's handle (platform::Directory::ShareForStat), so it may
//     go on while the walk opens, closes or detaches directories. Nothing is handed over without
//     a helper, without a handle or with fewer than kMinShared files to read (files added with
//     known attributes need no reading: a listing that carries them leaves the helper idle).
//   - Take(i, dir, out): file i's attributes as StatAt reads them, without following a link.
//     When the helper has read file i they are its reading; otherwise the walk claims the file
//     and reads it through `dir` itself, and the helper stops there. (A file the helper is reading
//     at that very moment is read by the walk as well, rather than waited for: the walk never
//     waits for the helper.) AddFile with `known` attributes makes Take give those. With `fresh`
//     (the scan was paused since the batch was listed), Take reads the file through `dir` itself
//     whatever was read before.
//   - Close(batch): the walk is done with the batch; the helper leaves it. Every Publish is
//     followed by one Close before the batch is cleared or destroyed.
//   - Release(): the helper lets go of every published batch it has not started on (their handle
//     shares with them); the walk reads their files itself. For a walk short of handles.
//   - The helper exists when the machine has a second core; the object joins it when destroyed.
//     At most kMaxShared published batches are waiting for the helper, the oldest being dropped
//     first, so the walk's handles grow by at most kMaxShared + 1.
//   - One walk thread per object.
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
    std::shared_ptr<Job> m_job;
  };

  explicit StatAhead(bool helper = std::thread::hardware_concurrency() > 1);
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

  void Run();
  static void Work(Job& job, const platform::StatHandle& handle);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Shared> m_waiting;  // published, newest last
  const Job* m_working = nullptr;  // the job the helper is on
  bool m_idle = false;
  bool m_quit = false;
  std::thread m_helper;
};

}  // namespace fsenum
