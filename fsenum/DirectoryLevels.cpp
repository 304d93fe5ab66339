#include "fsenum/DirectoryLevels.h"

#include "platform/Path.h"
#include "platform/SystemError.h"

namespace fsenum {

namespace {
// The `count` names of `path` that come before its last `skip` names, in path order.
std::vector<std::string_view> NamesBefore(std::string_view path, std::size_t skip, std::size_t count) {
  std::size_t end = path.size();  // one past the name at hand
  for (; skip > 0; --skip) end = path.rfind(platform::kPathSeparatorByte, end - 1);
  std::vector<std::string_view> names(count);
  for (std::size_t i = count; i > 0; --i) {
    const std::size_t slash = path.rfind(platform::kPathSeparatorByte, end - 1);
    names[i - 1] = path.substr(slash + 1, end - slash - 1);
    end = slash;
  }
  return names;
}
}  // namespace

platform::Directory& DirectoryLevels::Level(std::size_t depth) {
  while (m_levels.size() <= depth) m_levels.push_back(std::make_unique<platform::Directory>());
  return *m_levels[depth];
}

bool DirectoryLevels::OpenChild(std::size_t depth, const std::string& path, std::uint32_t* error) {
  platform::Directory& parent = Level(depth);
  platform::Directory& child = Level(depth + 1);
  // The name as the tail of `path`, NUL-terminated there.
  const std::string_view name = std::string_view(path).substr(path.rfind(platform::kPathSeparatorByte) + 1);
  // The reason is taken at once: what follows the open may change the thread's last error.
  auto answer = [error](bool opened) {
    if (!opened && error) *error = platform::LastError();
    return opened;
  };
  if (!GivesHandleBack(depth)) return answer(child.OpenAt(parent, name));
  // The parent may have lost its handle when an earlier child could not lead it back; then the
  // child is reached from the deepest level that keeps its handle: names keptDepth+1 .. depth+1.
  const bool opened =
      answer(parent.HasHandle()
                 ? child.OpenAt(parent, name)
                 : child.OpenBelow(Level(m_keptDepth), NamesBefore(path, 0, depth + 1 - m_keptDepth)));
  parent.Detach();
  return opened;
}

void DirectoryLevels::CloseChild(std::size_t depth, const std::string& path) {
  platform::Directory& parent = Level(depth);
  platform::Directory& child = Level(depth + 1);
  if (GivesHandleBack(depth) && !(child.HasHandle() && parent.ReattachFrom(child))) {
    // Names keptDepth+1 .. depth: every name of `path` but the child's, below level keptDepth.
    parent.Reattach(Level(m_keptDepth), NamesBefore(path, 1, depth - m_keptDepth));
  }
  child.Close();
}

}  // namespace fsenum
