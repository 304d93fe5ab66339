#pragma once
// DirectoryLevels: the open directories of one depth-first walk, one per level (level 0 is the
// walk's root, level n a directory n names below it), and the walk's budget of system handles.
//
// Contract
//   - Level(n) is the directory object of level n. It is made on first use and reused for every
//     directory the walk visits at that depth, memory included; a reference to it stays valid as
//     long as this object lives.
//   - Levels 0..keptDepth keep their handles while they are open. A directory below keptDepth
//     gives its handle back (Directory::Detach: its listing stays in memory and goes on from
//     there) while one of its subdirectories is open, and takes it back when that child closes.
//     However deep the walk, at most keptDepth + 2 handles are open: levels 0..keptDepth and the
//     deepest open level.
//   - `path` in both calls below is the walk's current path: the root path, then one
//     "/"-separated name per level down to level depth + 1, the last one being the child's. The
//     root path may itself hold "/"; names never do. It lives in a std::string, so that its last
//     name is followed by a NUL byte (Directory::OpenAt needs one).
//   - OpenChild(depth, path, error): opens the child (the last name of `path`) of the open level
//     `depth` as level depth + 1, without following a link. False when it cannot be opened; then
//     level depth + 1 is left closed and `error`, when given, holds the system's error code.
//   - AdoptChild(depth, path, listed): level depth + 1 becomes `listed`, the child (the last name
//     of `path`) of level `depth` listed by another thread and detached (Directory::Swap), once
//     it has its handle back through level `depth` with OpenAt's rules and is still the folder
//     that was listed (Directory::ReattachAt); `listed` is left with level depth + 1's old, closed
//     object. False, with level depth + 1 closed, when level `depth` has no handle or the child
//     cannot be taken back (moved, replaced, or no handle left): the caller opens it instead.
//     As OpenChild otherwise (level `depth` gives its handle back where OpenChild would), and
//     followed by one CloseChild as well.
//   - CloseChild(depth, path, error): closes level depth + 1 and gives level `depth` its handle
//     back where it gave it up: through the child's ".." when that is still the same directory
//     (one step), otherwise by opening the chain of names again below level keptDepth. False when
//     even that fails (a folder of the chain was moved away): level `depth` then has no handle and
//     cannot be read further (its next entries cannot be looked at); `error` holds the reason.
//     Every OpenChild is followed by one CloseChild, whatever it answered.
//   - Short of handles: when an open in either call fails because the process has no handle left
//     (platform::IsOutOfHandles), the levels give some back and the open is tried again. First
//     `shortOfHandles` runs (once per object: the walk lets its helpers' handles go), then each
//     further attempt halves the kept depth, so that the levels between the new and the old kept
//     depth give their handles back (Directory::Detach) and take them again only when the walk
//     comes back to them. When nothing is left to give, the call fails with that error.
//   - KeptDepth(): the kept depth now (it only ever shrinks).
//   - Not thread-safe: one walk, one thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Directory.h"

namespace fsenum {

class DirectoryLevels {
 public:
  explicit DirectoryLevels(std::size_t keptDepth, std::function<void()> shortOfHandles = nullptr)
      : m_keptDepth(keptDepth), m_shortOfHandles(std::move(shortOfHandles)) {}

  platform::Directory& Level(std::size_t depth);

  bool OpenChild(std::size_t depth, const std::string& path, std::uint32_t* error = nullptr);
  bool AdoptChild(std::size_t depth, const std::string& path, platform::Directory& listed);
  bool CloseChild(std::size_t depth, const std::string& path, std::uint32_t* error = nullptr);
  std::size_t KeptDepth() const { return m_keptDepth; }

 private:
  // Whether level `depth` gives its handle back while a child of it is open.
  bool GivesHandleBack(std::size_t depth) const { return depth > m_keptDepth; }
  // After an open failed with `code` while levels 0..depth are open: whether handles were given
  // back, so that the open is worth another try.
  bool GiveBack(std::uint32_t code, std::size_t depth);

  std::size_t m_keptDepth;
  std::function<void()> m_shortOfHandles;
  std::vector<std::unique_ptr<platform::Directory>> m_levels;
};

}  // namespace fsenum
