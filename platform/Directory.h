#pragma once
// Reading directories and the attributes of their entries, relative to an open directory so that
// a walk never follows a symbolic link and never leaves a directory it has opened, whatever is
// renamed or replaced while it runs. (On Windows a symbolic link is any reparse point: a
// junction, a link or another volume's mount point; none is entered.)
//
// Contract
//   - Names are the file system's bytes. A name handed to OpenAt/StatAt must be followed by a NUL
//     byte in memory (names from Next are).
//   - OpenPath opens a directory by path (the caller named it, so a link there is followed).
//   - OpenAt opens a child directory of an open directory. It never follows a link, never enters
//     another mount (a child that is another mount's root is not opened, whether or not that
//     mount was there when the walk began), and fails when the entry is not a directory or cannot
//     be read.
//   - OpenBelow opens a directory several components below an open one, one component at a time,
//     never following a link or entering another mount.
//   - Next yields every entry, "." and ".." included, in the order the file system lists them; the
//     name stays valid until the next Next, Detach, Open* or Close. False at the end or when
//     reading fails.
//   - DirEntry::stat: where the system's listing itself carries each entry's size and last-write
//     time (Windows: the find data), Next hands them along with the name (valid as long as the
//     name), as StatAt would have read them when the folder was listed, so that a walk needs no
//     call per file; null where the listing gives names and types only (Linux: getdents), and
//     the walk asks StatAt for the files it wants, but for those ReadFacts has read.
//   - StatAt reads an entry's attributes without following a link, from the system, now.
//   - Detach reads the rest of the listing into memory and gives the system handle back; Next goes
//     on from memory, while OpenAt/StatAt fail until Reattach opens the same directory
//     again below an ancestor (without following links) for them. (Deep walks use this to stay
//     within the process's limit of open handles.)
//   - ReattachFrom gives a detached directory its handle back through the ".." of its open child,
//     when that is still the same directory (device and inode as when it was detached); a deep
//     walk uses it so that coming back up costs one step, not the whole chain from an ancestor.
//   - ShareForStat gives a handle of its own on the open directory, only for reading its entries'
//     attributes (StatHandle::StatAt, as StatAt here). Another thread may use it while this
//     object goes on, closes, detaches or opens another directory: the system handle stays open
//     until this object and every share have let go of it. Null while there is no handle.
//   - ListingHasFacts(): whether this system's listings carry each entry's size and time
//     (DirEntry::stat), so that reading a folder costs as much as reading its files' attributes.
//   - IsCachedChild(name): whether the system holds the child directory in its lookup cache, so
//     that opening it would not wait for the disk; false where the system cannot tell. It reads
//     nothing from the disk itself.
//   - OpenAt(share, name) opens a child through a share of another object's handle (so that
//     another thread can read folders ahead of a walk), with OpenAt's rules.
//   - ListAll(limit) reads the rest of the listing into memory and keeps the handle (false, the
//     object then closed, where it would take more than `limit` bytes of memory): Next goes on from
//     memory, OpenAt/StatAt/ShareForStat work as before. (A helper lists a folder ahead of the
//     walk this way, and the walk takes the whole object over with Swap.)
//   - ListingBytes(): the memory the listing held in memory takes (0 for none), for callers that
//     keep many listings and bound what they keep.
//   - ReadFacts(want, stop), on a listing held whole in memory with its handle (ListAll), from
//     its first entry: reads the attributes of each entry `want` names, one after the other, as
//     StatAt reads them, until the end or until `stop` says so (asked before each read); Next
//     then hands them along in DirEntry::stat as a listing's own facts. (A helper reads a
//     folder's matching files with its listing this way, each file once.) Nothing where the
//     listing carries the facts itself.
//   - ReattachAt(parent, name) gives a detached directory its handle back by opening `name`
//     below the open `parent` with OpenAt's rules, when that is still the same directory (as
//     ReattachFrom checks it); false otherwise, and the object stays detached.
//   - Swap exchanges everything two objects hold: handle, listing, position and memory.
//   - One object per thread; the memory it holds is kept across Close/Open for reuse, but for the
//     read buffer of a detached listing, which it takes again when it opens the next directory.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class EntryType : std::uint8_t { Unknown, File, Directory, Symlink, Other };

struct FileStat {
  EntryType type = EntryType::Unknown;
  std::int64_t size = 0;
  std::int64_t mtimeSeconds = 0;
  std::int32_t mtimeNanoseconds = 0;
};

struct DirEntry {
  std::string_view name;
  EntryType type = EntryType::Unknown;  // Unknown when the file system does not say
  const FileStat* stat = nullptr;       // the listing's own facts, where it has them
};

// Windows: a directory's listing, read whole with the attributes of every entry.
struct DirectoryListing;

class StatHandle {
 public:
  ~StatHandle();
  StatHandle(const StatHandle&) = delete;
  StatHandle& operator=(const StatHandle&) = delete;
  bool StatAt(std::string_view name, FileStat& out) const;

 private:
  friend class Directory;
#ifdef _WIN32
  explicit StatHandle(std::shared_ptr<const DirectoryListing> listing) : m_listing(std::move(listing)) {}
  const std::shared_ptr<const DirectoryListing> m_listing;
#else
  explicit StatHandle(int fd) : m_fd(fd) {}
  const int m_fd;
#endif
};

class Directory {
 public:
  Directory();
  ~Directory();
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  bool OpenPath(const std::string& path);
  bool OpenAt(const Directory& parent, std::string_view name);
  bool OpenAt(const StatHandle& share, std::string_view name);
  static bool ListingHasFacts();
  bool IsCachedChild(std::string_view name) const;
  bool OpenBelow(const Directory& ancestor, const std::vector<std::string_view>& components);
  void Close();
#ifdef _WIN32
  bool IsOpen() const { return m_listing != nullptr; }
  bool HasHandle() const { return m_listing != nullptr && !m_detached; }
#else
  bool IsOpen() const { return m_fd >= 0 || m_detached; }
  bool HasHandle() const { return m_fd >= 0; }
#endif

  bool Next(DirEntry& entry);
  bool StatAt(std::string_view name, FileStat& out) const;
  std::shared_ptr<const StatHandle> ShareForStat();
  bool Detach();
  bool ListAll(std::size_t limit = ~std::size_t{0});
  std::size_t ListingBytes() const;
  bool ReadFacts(const std::function<bool(const DirEntry&)>& want, const std::function<bool()>& stop);
  void Swap(Directory& other) noexcept;
  bool Reattach(const Directory& ancestor, const std::vector<std::string_view>& components);
  bool ReattachFrom(const Directory& child);
  bool ReattachAt(const Directory& parent, std::string_view name);

 private:
#ifdef _WIN32
  // The listing holds the directory's path; the entries and their attributes come from one
  // listing of the folder when it is opened (no second call per file).
  // `volume`: the volume of the folder it was reached from (null: asked of the system).
  bool Load(std::wstring path, bool followLink, const std::uint64_t* volume = nullptr);
  std::shared_ptr<DirectoryListing> m_listing;
  std::size_t m_next = 0;
  bool m_detached = false;
  // The folder the listing was read from (or a reattach found at its path), to tell it from
  // another one put in its place.
  struct FolderId {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FolderId&) const = default;
  };
  FolderId m_id;
#else
  bool Fill();
  bool Adopt(int fd);  // closes what it held; takes `fd` unless it is -1 (then false)
  void ReleaseHandle();
  static int OpenChain(int from, const std::vector<std::string_view>& components);

  int m_fd = -1;
  std::shared_ptr<StatHandle> m_shared;  // owns m_fd once it has been shared
  bool m_detached = false;
  bool m_inMemory = false;  // Next reads m_rest (detached, or listed whole)
  bool m_eof = false;
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_capacity = 0;
  std::size_t m_pos = 0;
  std::size_t m_end = 0;
  std::vector<char> m_rest;  // a detached listing, or one listed whole
  struct Fact {
    FileStat stat;
    bool read = false;
  };
  std::vector<Fact> m_facts;    // per entry of m_rest, from ReadFacts
  std::size_t m_ordinal = 0;    // the entry of m_rest that Next gives next
  std::uint64_t m_device = 0;  // the directory's identity, taken when it is detached
  std::uint64_t m_inode = 0;
#endif
};

}  // namespace platform
