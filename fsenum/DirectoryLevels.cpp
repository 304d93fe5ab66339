#include "fsenum/DirectoryLevels.h"

#include <algorithm>

#include "platform/OpenFiles.h"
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

bool DirectoryLevels::GiveBack(std::uint32_t code, std::size_t depth) {
  if (!platform::IsOutOfHandles(code)) return false;
  if (m_shortOfHandles) {
    const auto release = std::move(m_shortOfHandles);
    m_shortOfHandles = nullptr;
    release();
    return true;
  }
  // Levels kept+1 .. min(keptDepth, depth - 1) hold handles they can do without until the walk
  // is back in them; level `depth` is the one the open at hand goes from, or the one it is for.
  const std::size_t kept = std::min(m_keptDepth, depth) / 2;
  bool released = false;
  for (std::size_t d = kept + 1; d < depth && d <= m_keptDepth; ++d) {
    platform::Directory& level = Level(d);
    if (level.HasHandle()) released = level.Detach() || released;
  }
  m_keptDepth = kept;
  return released;
}

bool DirectoryLevels::OpenChild(std::size_t depth, const std::string& path, std::uint32_t* error) {
  platform::Directory& parent = Level(depth);
  platform::Directory& child = Level(depth + 1);
  // The name as the tail of `path`, NUL-terminated there.
  const std::string_view name = std::string_view(path).substr(path.rfind(platform::kPathSeparatorByte) + 1);
  for (;;) {
    // The parent may have lost its handle when an earlier child could not lead it back; then the
    // child is reached from the deepest level that keeps its handle: names keptDepth+1 .. depth+1.
    const bool opened =
        !GivesHandleBack(depth) || parent.HasHandle()
            ? child.OpenAt(parent, name)
            : child.OpenBelow(Level(m_keptDepth), NamesBefore(path, 0, depth + 1 - m_keptDepth));
    if (opened) break;
    // The reason is taken at once: what follows the open may change the thread's last error.
    const std::uint32_t code = platform::LastError();
    if (!GiveBack(code, depth)) {
      if (error) *error = code;
      return false;
    }
  }
  if (GivesHandleBack(depth)) parent.Detach();
  return true;
}

bool DirectoryLevels::AdoptChild(std::size_t depth, const std::string& path, platform::Directory& listed) {
  platform::Directory& parent = Level(depth);
  platform::Directory& child = Level(depth + 1);
  if (!parent.HasHandle()) return false;
  const std::string_view name = std::string_view(path).substr(path.rfind(platform::kPathSeparatorByte) + 1);
  child.Close();
  child.Swap(listed);
  if (!child.ReattachAt(parent, name)) {
    child.Close();
    return false;
  }
  if (GivesHandleBack(depth)) parent.Detach();
  return true;
}

bool DirectoryLevels::CloseChild(std::size_t depth, const std::string& path, std::uint32_t* error) {
  platform::Directory& parent = Level(depth);
  platform::Directory& child = Level(depth + 1);
  // Only a level below the kept depth ever gives its handle up.
  if (parent.IsOpen() && !parent.HasHandle() && !(child.HasHandle() && parent.ReattachFrom(child))) {
    child.Close();  // one handle fewer for the way by names
    while (!parent.Reattach(Level(m_keptDepth), NamesBefore(path, 1, depth - m_keptDepth))) {
      const std::uint32_t code = platform::LastError();
      if (!GiveBack(code, depth)) {
        if (error) *error = code;
        return false;
      }
    }
  }
  child.Close();
  return true;
}

}  // namespace fsenum
