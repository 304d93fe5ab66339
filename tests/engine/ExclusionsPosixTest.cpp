/*
 * Feeds engine::ExclusionFolders a made-up machine and compares the folders it returns, order
 * included, with a fixed list. World holds the paths, environment, links and mount table, and
 * Facts() turns them into the callbacks and values the engine asks for, so the real disk plays no
 * part in those answers. The first test runs a table of cases over one shared set of Linux paths;
 * the second builds its own small World around a linked /tmp.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/Exclusions.h"
#include "platform/KnownFolders.h"
#include "platform/posix/MountInfo.h"

namespace {

// A pretend system: a set of existing paths, an environment, a mount table.
struct World {
  // Parents are not implied: a folder exists for the engine only if its own full path is listed.
  std::set<std::string> paths;
  std::map<std::string, std::string> env;
  std::map<std::string, std::string> links;  // path -> resolved path
  // /home and /mnt/win are mounts of their own, so /home/ann/.cache belongs to /home and must not
  // turn up among the exclusions of /.
  std::string mountTable = "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                           "2 1 8:2 / /home rw - ext4 /dev/sda2 rw\n"
                           "3 1 8:3 / /mnt/win rw - fuseblk /dev/sdb1 rw\n";

  // The callbacks capture this, so the World must outlive the returned facts. They read paths, env
  // and links at each call, while the mount table is parsed once here and later edits to it have
  // no effect on facts already made.
  platform::FolderFacts Facts() const {
    platform::FolderFacts f;
    f.environment = [this](const char* name) -> std::optional<std::string> {
      auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // Matches the number in /.Trash-1000 of kLinuxSystem; change both together, along with the
    // expected lists.
    f.userId = 1000;
    f.home = "/home/ann";
    f.exists = [this](const std::string& p) { return paths.contains(p); };
    // Finds a direct child whatever its case and returns the spelling stored in paths. For
    // "/mnt/win" and "Windows", the entry /mnt/win/WINDOWS gives "WINDOWS", while
    // /mnt/win/WINDOWS/system32 is skipped because its remainder still holds a slash.
    f.findChild = [this](const std::string& dir,
                         const std::string& name) -> std::optional<std::string> {
      // The root already ends in a slash; adding another would give "//", which no path starts
      // with.
      std::string prefix = dir == "/" ? "/" : dir + "/";
      for (const auto& p : paths) {
        if (!p.starts_with(prefix)) continue;
        std::string rest = p.substr(prefix.size());
        if (rest.empty() || rest.find('/') != std::string::npos) continue;
        // With both end iterators given, std::equal rejects names of different length, so a mere
        // prefix never matches.
        if (std::equal(rest.begin(), rest.end(), name.begin(), name.end(), [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) ==
                     std::tolower(static_cast<unsigned char>(b));
            }))
          return rest;
      }
      return std::nullopt;
    };
    // Only an exact key of links is resolved; a path below a linked folder comes back unchanged.
    f.resolve = [this](const std::string& p) {
      auto it = links.find(p);
      return it == links.end() ? p : it->second;
    };
    f.mounts = platform::MountTableOf(platform::ParseMountInfo(mountTable));
    return f;
  }
};

platform::Drive DriveAt(const wchar_t* root) {
  platform::Drive d;
  d.root = root;
  d.mountPoint = root;
  d.type = platform::DriveType::Fixed;
  return d;
}

using engine::RootKind;

const std::set<std::string> kLinuxSystem = {
    "/usr", "/bin", "/sbin", "/lib", "/lib64", "/boot", "/etc", "/opt", "/var/lib",
    "/var/cache", "/var/log", "/tmp", "/var/tmp", "/home/ann", "/home/ann/.cache",
    "/home/ann/.local/share/Trash", "/.Trash-1000",
};

struct Case {
  const char* label;
  const wchar_t* root;
  RootKind kind;
  // Added to kLinuxSystem, not used in place of it.
  std::set<std::string> extraPaths;
  std::map<std::string, std::string> env;
  std::vector<std::wstring> want;
};

TEST(Exclusions, ExclusionsOfEachDriveInOrder) {
  const Case cases[] = {
      {"system drive: folders that exist on /, in table order", L"/", RootKind::Drive, {}, {},
       {L"/usr", L"/bin", L"/sbin", L"/lib", L"/lib64", L"/boot", L"/etc", L"/opt", L"/var/lib",
        L"/var/cache", L"/var/log", L"/tmp", L"/var/tmp", L"/.Trash-1000"}},
      {"home drive: the user's cache and trash live there", L"/home", RootKind::Drive, {}, {},
       {L"/home/ann/.cache", L"/home/ann/.local/share/Trash"}},
      {"XDG folders replace the defaults; relative values are ignored", L"/home", RootKind::Drive,
       {"/home/ann/cache2", "/home/ann/data/Trash"},
       {{"XDG_CACHE_HOME", "/home/ann/cache2"}, {"XDG_DATA_HOME", "/home/ann/data"}},
       {L"/home/ann/cache2", L"/home/ann/data/Trash"}},
      {"relative XDG values fall back", L"/home", RootKind::Drive, {},
       {{"XDG_CACHE_HOME", "rel/cache"}, {"XDG_DATA_HOME", "rel"}},
       {L"/home/ann/.cache", L"/home/ann/.local/share/Trash"}},
      {"TMPDIR on the home drive", L"/home", RootKind::Drive, {"/home/ann/tmp"},
       {{"TMPDIR", "/home/ann/tmp"}},
       {L"/home/ann/.cache", L"/home/ann/tmp", L"/home/ann/.local/share/Trash"}},
      {"Windows drive, names found without regard to case", L"/mnt/win", RootKind::Drive,
       {"/mnt/win/WINDOWS", "/mnt/win/WINDOWS/system32", "/mnt/win/Program Files",
        "/mnt/win/$RECYCLE.BIN", "/mnt/win/.Trash"},
       {},
       {L"/mnt/win/Windows", L"/mnt/win/Program Files", L"/mnt/win/.Trash",
        L"/mnt/win/$Recycle.bin"}},
      {"Windows folder without System32 is just a folder", L"/mnt/win", RootKind::Drive,
       {"/mnt/win/Windows", "/mnt/win/Program Files", "/mnt/win/Recycler", "/mnt/win/RECYCLED"},
       {},
       {L"/mnt/win/Recycler", L"/mnt/win/RECYCLED"}},
      {"chosen folder inside /tmp: /tmp contains it and stays out", L"/tmp/tree",
       RootKind::ChosenFolder,
       {"/tmp/tree", "/tmp/tree/.Trash", "/tmp/tree/Windows", "/tmp/tree/Windows/System32"}, {},
       {L"/tmp/tree/Windows", L"/tmp/tree/.Trash"}},
      {"chosen folder at / keeps every system folder", L"/", RootKind::ChosenFolder, {}, {},
       {L"/usr", L"/bin", L"/sbin", L"/lib", L"/lib64", L"/boot", L"/etc", L"/opt", L"/var/lib",
        L"/var/cache", L"/var/log", L"/tmp", L"/var/tmp", L"/.Trash-1000"}},
      {"chosen folder inside /usr: no exclusion contains-and-hides it", L"/usr/share",
       RootKind::ChosenFolder, {"/usr/share"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    World w;
    // Each case starts from a fresh copy, so extra paths of one case cannot leak into the next.
    w.paths = kLinuxSystem;
    w.paths.insert(c.extraPaths.begin(), c.extraPaths.end());
    w.env = c.env;
    EXPECT_EQ(engine::ExclusionFolders(DriveAt(c.root), c.kind, w.Facts()), c.want);
  }
}

// The same World is asked about both drives: the folder must be listed under /home, where the link
// leads, and be absent from /, where its name stands.
TEST(Exclusions, TempPathIsResolvedBeforeItIsPlaced) {
  World w;
  w.paths = {"/tmp", "/home/ann/.cache"};
  w.links["/tmp"] = "/home/tmp-real";  // /tmp is a link into the home drive
  // The target needs an entry of its own, since exists looks only in paths and does not follow
  // links.
  w.paths.insert("/home/tmp-real");
  auto home = engine::ExclusionFolders(DriveAt(L"/home"), RootKind::Drive, w.Facts());
  EXPECT_EQ(home, (std::vector<std::wstring>{L"/home/ann/.cache", L"/home/tmp-real"}));
  auto root = engine::ExclusionFolders(DriveAt(L"/"), RootKind::Drive, w.Facts());
  EXPECT_EQ(root, std::vector<std::wstring>{});
}

}  // namespace
