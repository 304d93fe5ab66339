#include "platform/KnownFolders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <dirent.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Text.h"

namespace platform {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::optional<std::string> AbsoluteEnv(const FolderFacts& facts, const char* name) {
  if (!facts.environment) return std::nullopt;
  auto value = facts.environment(name);
  if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
  return value;
}

class Collector {
 public:
  Collector(const Drive& drive, const FolderFacts& facts)
      : m_facts(facts), m_root(ToFsBytes(drive.root)), m_chosen(drive.chosenFolder) {
    m_rootMount = FindMountOf(facts.mounts, m_root);
  }

  // An absolute folder: listed when it exists and lies on the drive.
  void Add(const std::string& path) {
    if (path.empty() || path[0] != '/') return;
    if (!m_facts.exists || !m_facts.exists(path)) return;
    if (!PathIsAtOrBelow(path, m_root)) return;
    if (m_chosen && PathIsAtOrBelow(m_root, path)) return;
    if (FindMountOf(m_facts.mounts, path) != m_rootMount) return;
    m_folders.push_back(FromFsBytes(path));
  }

  // A folder directly under the root, found without regard to case; listed as spelled here.
  void AddUnderRoot(const std::string& name) {
    if (!HasUnderRoot(name)) return;
    std::string path = Join(m_root, name);
    if (FindMountOf(m_facts.mounts, path) != m_rootMount) return;
    m_folders.push_back(FromFsBytes(path));
  }

  bool HasUnderRoot(const std::string& name) const {
    return m_facts.findChild && m_facts.findChild(m_root, name).has_value();
  }

  // `path` with links resolved when it exists.
  std::string Resolved(const std::string& path) const {
    return m_facts.resolve ? m_facts.resolve(path) : path;
  }

  const std::string& Root() const { return m_root; }
  std::vector<std::wstring> Take() { return std::move(m_folders); }

 private:
  const FolderFacts& m_facts;
  std::string m_root;
  bool m_chosen;
  int m_rootMount;
  std::vector<std::wstring> m_folders;
};

}  // namespace

std::vector<std::wstring> ExclusionFolders(const Drive& drive, const FolderFacts& facts) {
  Collector c(drive, facts);

  for (const char* p : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/boot",
                        "/etc"})
    c.Add(p);
  for (const char* p : {"/opt", "/snap", "/var/lib"}) c.Add(p);

  c.Add("/var/cache");
  c.Add("/var/log");
  if (auto cache = AbsoluteEnv(facts, "XDG_CACHE_HOME"))
    c.Add(c.Resolved(*cache));
  else if (!facts.home.empty())
    c.Add(c.Resolved(Join(facts.home, ".cache")));

  // The temporary path: $TMPDIR when it is set and absolute, else /tmp.
  c.Add(c.Resolved(AbsoluteEnv(facts, "TMPDIR").value_or("/tmp")));
  c.Add("/var/tmp");

  if (c.HasUnderRoot("Windows") && facts.findChild) {
    auto windows = facts.findChild(c.Root(), "Windows");
    if (windows && facts.findChild(Join(c.Root(), *windows), "System32")) {
      c.AddUnderRoot("Windows");
      c.AddUnderRoot("Program Files");
      c.AddUnderRoot("Program Files (x86)");
    }
  }

  c.AddUnderRoot(".Trash-" + std::to_string(facts.userId));
  c.AddUnderRoot(".Trash");
  if (auto data = AbsoluteEnv(facts, "XDG_DATA_HOME"))
    c.Add(c.Resolved(Join(*data, "Trash")));
  else if (!facts.home.empty())
    c.Add(c.Resolved(Join(facts.home, ".local/share/Trash")));
  c.AddUnderRoot("Recycler");
  c.AddUnderRoot("RECYCLED");
  c.AddUnderRoot("$Recycle.bin");
  return c.Take();
}

FolderFacts SystemFolderFacts() {
  FolderFacts f;
  f.environment = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
  f.userId = static_cast<std::uint32_t>(::getuid());
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') {
    f.home = home;
  } else {
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
      f.home = found->pw_dir;
  }
  f.exists = [](const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
  };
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
    if (it == listings->names.end()) {
      std::optional<std::vector<std::string>> names;
      if (DIR* d = ::opendir(dir.c_str())) {
        names.emplace();
        while (dirent* e = ::readdir(d)) names->emplace_back(e->d_name);
        ::closedir(d);
      }
      it = listings->names.emplace(dir, std::move(names)).first;
    }
    if (!it->second) {
      // A folder that can be searched but not read still answers for the exact name.
      struct stat st {};
      if (::lstat(Join(dir, name).c_str(), &st) == 0) return name;
      return std::nullopt;
    }
    for (const std::string& entry : *it->second)
      if (entry == name) return name;
    for (const std::string& entry : *it->second)
      if (::strcasecmp(entry.c_str(), name.c_str()) == 0) return entry;
    return std::nullopt;
  };
  f.resolve = [](const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return std::string(resolved);
    return path;
  };
  try {
    f.mounts = ReadMountInfo();
  } catch (...) {
    // Without a mount table every folder under a root counts as lying on its drive.
  }
  return f;
}

}  // namespace platform
