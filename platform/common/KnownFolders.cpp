#include "platform/KnownFolders.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/Path.h"
#include "platform/Text.h"
#include "platform/common/SystemEnvironment.h"
#include "platform/common/SystemFolders.h"

namespace platform {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == kPathSeparatorByte) return dir + name;
  return dir + kPathSeparatorByte + name;
}

}  // namespace

FolderFacts SystemFolderFacts() {
  FolderFacts f;
  f.environment = [](const char* name) -> std::optional<std::string> {
    auto value = system_environment::Value(FromFsBytes(name));
    if (!value) return std::nullopt;
    return ToFsBytes(*value);
  };
  f.exists = system_folders::Exists;
  // Each folder is listed once, however many names are looked for in it (the Windows folder and
  // the trash and recycle folders are all looked for under a drive's root). The facts may be
  // shared by the workers of a scan, hence the lock.
  struct Listings {
    std::mutex lock;
    std::map<std::string, std::optional<std::vector<std::string>>> names;  // nullopt: unreadable
  };
  f.findChild = [listings = std::make_shared<Listings>()](
                    const std::string& dir, const std::string& name) -> std::optional<std::string> {
    std::lock_guard<std::mutex> guard(listings->lock);
    auto it = listings->names.find(dir);
    if (it == listings->names.end())
      it = listings->names.emplace(dir, system_folders::ListNames(dir)).first;
    if (!it->second) {
      // A folder that can be searched but not read still answers for the exact name.
      if (system_folders::Exists(Join(dir, name))) return name;
      return std::nullopt;
    }
    return system_folders::MatchName(*it->second, name);
  };
  system_folders::AddOwnFacts(f);
  return f;
}

}  // namespace platform
