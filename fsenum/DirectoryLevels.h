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
//   - CloseChild(depth, path): closes level depth + 1 and gives level `depth` its handle back where
//     it gave it up: through the child's ".." when that is still the same directory (one step),
//     otherwise by opening the chain of names again below level keptDepth. When even that fails
//     (a folder of the chain was moved away) level `depth` stays without a handle: it still lists
//     its entries from memory, and its next child is opened by the chain of names below level
//     keptDepth. Every OpenChild is followed by one CloseChild, whatever it answered.
//   - Not thread-safe: one walk, one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Directory.h"

namespace fsenum {

class DirectoryLevels {
 public:
  explicit DirectoryLevels(std::size_t keptDepth) : m_keptDepth(keptDepth) {}

  platform::Directory& Level(std::size_t depth);

  bool OpenChild(std::size_t depth, const std::string& path, std::uint32_t* error = nullptr);
  void CloseChild(std::size_t depth, const std::string& path);

 private:
  // Whether level `depth` gives its handle back while a child of it is open.
  bool GivesHandleBack(std::size_t depth) const { return depth > m_keptDepth; }

  const std::size_t m_keptDepth;
  std::vector<std::unique_ptr<platform::Directory>> m_levels;
};

}  // namespace fsenum
