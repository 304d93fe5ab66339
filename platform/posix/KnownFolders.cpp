/*
 * Works out cache, trash, temporary and system folder paths from a FolderFacts value. The path
 * functions take the environment, home and user id only from what they are handed. AddOwnFacts
 * fills in the facts of the running process, but needs the environment lookup to be in place
 * already, since it reads HOME through it.
 */
#include "platform/KnownFolders.h"

#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/common/SystemFolders.h"

namespace platform {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Unset, empty and relative values all count as absent, so callers use their fallback: TMPDIR=tmp
// gives /tmp.
std::optional<std::string> AbsoluteEnv(const FolderFacts& facts, const char* name) {
  if (!facts.environment) return std::nullopt;
  auto value = facts.environment(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> UserCacheFolder(const FolderFacts& facts) {
  if (auto cache = AbsoluteEnv(facts, "XDG_CACHE_HOME")) return cache;
  if (facts.home.empty()) return std::nullopt;
  return Join(facts.home, ".cache");
}

// XDG_DATA_HOME=/data gives /data/Trash; without it, home /home/u gives
// /home/u/.local/share/Trash.
std::optional<std::string> UserTrashFolder(const FolderFacts& facts) {
  if (auto data = AbsoluteEnv(facts, "XDG_DATA_HOME")) return Join(*data, "Trash");
  if (facts.home.empty()) return std::nullopt;
  return Join(facts.home, ".local/share/Trash");
}

// User id 1000 gives .Trash-1000.
std::string VolumeTrashName(const FolderFacts& facts) {
  return ".Trash-" + std::to_string(facts.userId);
}

std::string TempFolder(const FolderFacts& facts) {
  return AbsoluteEnv(facts, "TMPDIR").value_or("/tmp");
}

std::vector<SystemFolder> SystemFolders(const FolderFacts& facts) {
  std::vector<SystemFolder> folders;
  for (const char* p : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/boot",
                        "/etc", "/opt", "/snap", "/var/lib", "/var/cache", "/var/log"})
    folders.push_back({p, false});
  // Left out when there is neither an absolute XDG_CACHE_HOME nor a home.
  if (auto cache = UserCacheFolder(facts)) folders.push_back({*cache, true});
  folders.push_back({TempFolder(facts), true});
  folders.push_back({"/var/tmp", false});
  return folders;
}

namespace system_folders {

bool Exists(const std::string& path) {
  // lstat does not follow links, so a dangling one still exists.
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// No value means the folder could not be opened. The names come unsorted, with "." and ".." among
// them where the system reports those.
std::optional<std::vector<std::string>> ListNames(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  return names;
}

// The exact name first: a folder may hold names that differ only in case.
std::optional<std::string> MatchName(const std::vector<std::string>& names, const std::string& name) {
  for (const std::string& entry : names)
    if (entry == name) return name;
  // Returns the spelling on disk, not the one asked for: "trash" can find "Trash".
  for (const std::string& entry : names)
    if (::strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
  return std::nullopt;
}

void AddOwnFacts(FolderFacts& f) {
  f.userId = static_cast<std::uint32_t>(::getuid());
  const std::optional<std::string> home = f.environment("HOME");
  if (home && !home->empty() && (*home)[0] == '/') {
    f.home = *home;
  } else {
    // Without an absolute HOME the password database decides; if that fails too, f.home keeps the
    // value it had.
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
      f.home = found->pw_dir;
  }
  f.resolve = [](const std::string& path) {
    char resolved[PATH_MAX];
    // A path that cannot be resolved, such as a missing one, comes back unchanged.
    if (::realpath(path.c_str(), resolved)) return std::string(resolved);
    return path;
  };
  try {
    f.mounts = MountTable::OfSystem();
  } catch (...) {
    // Without a mount table every folder under a root counts as lying on its drive.
  }
}

}  // namespace system_folders

}  // namespace platform
