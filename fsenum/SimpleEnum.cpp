#include "fsenum/SimpleEnum.h"

#include <memory>
#include <unordered_set>

#include "fsenum/DirectoryLevels.h"
#include "fsenum/ReadAhead.h"
#include "fsenum/StatAhead.h"

#include "platform/CaseFold.h"
#include "platform/Directory.h"
#include "platform/Mounts.h"
#include "platform/Path.h"
#include "platform/SystemError.h"
#include "platform/Text.h"

namespace fsenum {

namespace {
using platform::kMaxPathBytes;

// A path's components folded for the whole-component comparison of exclusions; empty components
// (runs of "/") do not count.
struct Components {
  bool absolute = false;
  std::vector<std::wstring> parts;
};

Components Split(std::wstring_view path) {
  Components c;
  c.absolute = !path.empty() && path.front() == platform::kPathSeparator;
  std::size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == platform::kPathSeparator) ++i;
    std::size_t end = i;
    while (end < path.size() && path[end] != platform::kPathSeparator) ++end;
    if (end > i) c.parts.push_back(platform::FoldCase(path.substr(i, end - i)));
    i = end;
  }
  return c;
}

bool IsDotOrDotDot(std::string_view name) { return name == "." || name == ".."; }

// Cuts the walk's path back to its length before an entry's name was appended, however the
// entry's handling ends.
struct RestoreLength {
  std::string& path;
  std::size_t length;
  ~RestoreLength() { path.resize(length); }
};
}  // namespace

// The state of one walk. Exclusions are tested the literal way (IFsEnum::IsExcluded) only in
// directories that lie on the way to some exclusion entry ("live" entries): an entry can only match
// a path whose components start with its own, so everywhere else no test is needed. Which
// directories hold a system handle is the business of DirectoryLevels.
struct CSimpleEnum::Walk {
  explicit Walk(CSimpleEnum& owner)
      : self(owner), readAhead(&owner.Categories(), owner.m_readAheadWitness) {}

  CSimpleEnum& self;
  std::string path;  // the current path, bytes
  std::unordered_set<std::string> mountPoints;
  std::vector<Components> exclusions;
  DirectoryLevels levels{kOpenHandleDepth};
  StatAhead stats;
  ReadAhead readAhead;
  struct Listed;
  struct Level;
  std::vector<std::unique_ptr<Level>> ahead;  // per depth, like `levels`

  // The live entries of a child directory `name` at `depth` (components below the root).
  std::vector<int> ChildLive(const std::vector<int>& live, std::size_t componentIndex,
                             std::string_view name) const {
    std::vector<int> out;
    if (live.empty()) return out;
    const std::wstring folded = platform::FoldCase(platform::FromFsBytes(name));
    for (int i : live) {
      const auto& parts = exclusions[static_cast<std::size_t>(i)].parts;
      if (componentIndex >= parts.size() || parts[componentIndex] == folded) out.push_back(i);
    }
    return out;
  }

  std::wstring WidePath() const { return platform::FromFsBytes(path); }

  Level& Ahead(std::size_t depth);
  void NotRead(std::uint32_t code, std::string_view reason = {}) noexcept;
  bool List(platform::Directory& dir, Level& level, const std::vector<int>& live);
  void Dir(std::size_t depth, std::size_t componentIndex, const std::vector<int>& live);
  void Enter(std::size_t depth, std::size_t componentIndex, const std::vector<int>& live,
             std::string_view name);
};

// `path` ends in `name`, a subdirectory of the directory at `depth`.
void CSimpleEnum::Walk::Enter(std::size_t depth, std::size_t componentIndex,
                              const std::vector<int>& live, std::string_view name) {
  if (!mountPoints.empty() && mountPoints.count(path)) return;
  // The table's mount points are never even opened (a hung network mount must not hold the walk);
  // one mounted since the walk began is refused by the open itself.
  std::uint32_t error = 0;
  if (levels.OpenChild(depth, path, &error))
    Dir(depth + 1, componentIndex + 1, ChildLive(live, componentIndex, name));
  else
    NotRead(error);
  levels.CloseChild(depth, path);
}

// Tells the owner that the folder at `path` could not be read (or not to its end), with the
// system's text for `code`, or `reason` when that is given.
void CSimpleEnum::Walk::NotRead(std::uint32_t code, std::string_view reason) noexcept {
  try {
    self.FolderNotRead(WidePath(), reason.empty() ? platform::SystemMessage(code)
                                                  : platform::FromUtf8(reason));
  } catch (...) {
    // Not even the path could be made: the folder stays untold, the walk goes on.
  }
}

// One level's look ahead: the entries listed from its directory and not yet handled.
struct CSimpleEnum::Walk::Listed {
  enum Kind : std::uint8_t { kSkip, kDirectory, kFile };
  Kind kind = kSkip;
  std::uint32_t name = 0;  // in the batch
  std::uint32_t file = 0;  // the batch's file index
  std::uint32_t ahead = kNotAhead;  // a folder's index among those read ahead
  static constexpr std::uint32_t kNotAhead = ~std::uint32_t{0};
  const std::wstring* category = nullptr;
};

struct CSimpleEnum::Walk::Level {
  StatAhead::Batch batch;
  std::vector<Listed> listed;
  std::string aheadNames;  // the folders to read ahead, NUL-separated
  std::uint32_t aheadCount = 0;
};

CSimpleEnum::Walk::Level& CSimpleEnum::Walk::Ahead(std::size_t depth) {
  if (depth >= ahead.size()) ahead.resize(depth + 1);
  if (!ahead[depth]) ahead[depth] = std::make_unique<Level>();
  return *ahead[depth];
}

// Lists up to kListAhead entries of the level's directory: what the walk will do with each,
// decided now, and the files whose attributes it will want. False when the directory has ended.
bool CSimpleEnum::Walk::List(platform::Directory& dir, Level& level, const std::vector<int>& live) {
  level.batch.Clear();
  level.listed.clear();
  level.aheadNames.clear();
  level.aheadCount = 0;
  const scan::CategoryTable& categories = self.Categories();
  const bool fullText = categories.NeedsFullText();
  const std::size_t base = path.size();
  const bool needsSeparator = path.empty() || path.back() != platform::kPathSeparatorByte;
  // Only exclusions and patterns on the whole path need it; most walks test extensions alone.
  const bool needsPath = !live.empty() || fullText;
  const RestoreLength restore{path, base};

  platform::DirEntry entry;
  while (level.listed.size() < kListAhead && dir.Next(entry)) {
    if (IsDotOrDotDot(entry.name)) continue;
    Listed& l = level.listed.emplace_back();
    if (base + needsSeparator + entry.name.size() + 1 > kMaxPathBytes) continue;
    if (needsPath) {
      path.resize(base);
      if (needsSeparator) path.push_back(platform::kPathSeparatorByte);
      path.append(entry.name);
      if (!live.empty() && self.IsExcluded(WidePath())) continue;
    }

    platform::EntryType type = entry.type;
    platform::FileStat st;
    bool haveStat = false;
    if (type == platform::EntryType::Unknown) {
      if (!dir.StatAt(entry.name, st)) continue;
      type = st.type;
      haveStat = true;
    }
    if (type == platform::EntryType::Directory) {
      l.kind = Listed::kDirectory;
      l.name = level.batch.Add(entry.name);
      // Read ahead only what Enter will open: never a mount point of the table.
      if (!mountPoints.empty()) {
        path.resize(base);
        if (needsSeparator) path.push_back(platform::kPathSeparatorByte);
        path.append(entry.name);
        if (mountPoints.count(path)) continue;
      }
      l.ahead = level.aheadCount++;
      level.aheadNames.append(entry.name);
      level.aheadNames.push_back('\0');
      continue;
    }
    if (type != platform::EntryType::File) continue;  // links, devices, pipes, sockets

    const std::wstring* hit;
    if (fullText) {
      hit = categories.Match(WidePath());
    } else {
      const auto dot = entry.name.rfind('.');
      hit = dot == std::string_view::npos ? nullptr
                                          : categories.MatchExtensionBytes(entry.name.substr(dot + 1));
    }
    if (!hit) continue;
    l.kind = Listed::kFile;
    l.name = level.batch.Add(entry.name);
    l.file = level.batch.AddFile(l.name, haveStat ? &st : nullptr);
    l.category = hit;
  }
  return !level.listed.empty();
}

void CSimpleEnum::Walk::Dir(std::size_t depth, std::size_t componentIndex,
                            const std::vector<int>& live) {
  platform::Directory& dir = levels.Level(depth);
  Level& level = Ahead(depth);
  struct Leave {
    ReadAhead& readAhead;
    std::size_t depth;
    bool asked = false;
    ~Leave() {
      if (asked) readAhead.Done(depth);
    }
  } leave{readAhead, depth};
  try {
    while (List(dir, level, live)) {
      stats.Publish(level.batch, dir);
      struct Close {
        StatAhead& stats;
        StatAhead::Batch& batch;
        ~Close() { stats.Close(batch); }
      } close{stats, level.batch};
      const bool asked =
          level.aheadCount > 0 && readAhead.Ask(depth, dir, path, std::move(level.aheadNames));
      leave.asked = leave.asked || asked;

      // Attributes read ahead before a pause are read again after it: a file is reported as it
      // is when its turn comes.
      bool pausedSinceListed = false;
      for (const Listed& l : level.listed) {
        bool paused = false;
        if (!self.WaitForRunOrStop(paused)) return;
        pausedSinceListed = pausedSinceListed || paused;
        if (l.kind == Listed::kSkip) continue;
        const std::string_view name = level.batch.Name(l.name);
        const std::size_t base = path.size();
        if (path.empty() || path.back() != platform::kPathSeparatorByte) path.push_back(platform::kPathSeparatorByte);
        path.append(name);
        const RestoreLength restore{path, base};

        if (l.kind == Listed::kDirectory) {
          if (asked && l.ahead != Listed::kNotAhead) readAhead.Entering(depth, l.ahead);
          Enter(depth, componentIndex, live, name);
          continue;
        }
        platform::FileStat st;
        if (!level.batch.Take(l.file, dir, st, pausedSinceListed)) continue;
        if (st.type != platform::EntryType::File) continue;  // replaced since it was listed
        // The category table's own name: it outlives the walk, no copy needed.
        self.ReportFile(*l.category, scan::FileProperty::FromFile(WidePath(), st.size,
                                                                  {st.mtimeSeconds, st.mtimeNanoseconds}));
      }
    }
  } catch (const platform::SystemError& e) {
    // This level ends as if its directory had ended, and says so; the parent goes on with its
    // next entry. (Every scope inside the try has given `path` back: it names this directory.)
    NotRead(e.code);
  } catch (const std::exception& e) {
    NotRead(0, e.what());
  } catch (...) {
    NotRead(0, "unknown failure");
  }
}

CSimpleEnum::CSimpleEnum() = default;
CSimpleEnum::~CSimpleEnum() = default;

void CSimpleEnum::SetMountPoints(std::vector<std::string> mountPoints) {
  m_mountPoints = std::move(mountPoints);
}

bool CSimpleEnum::EnumerateRoot(const std::wstring& root) {
  const FlushAtEnd flush(*this);
  try {
    Walk w(*this);
    w.path = platform::ToFsBytes(root);
    while (w.path.size() > 1 && w.path.back() == platform::kPathSeparatorByte) w.path.pop_back();
    if (w.path.empty() || w.path.size() + 1 > kMaxPathBytes) return true;

    if (m_mountPoints) {
      w.mountPoints.insert(m_mountPoints->begin(), m_mountPoints->end());
    } else {
      try {
        for (auto& m : platform::ReadMountInfo()) w.mountPoints.insert(std::move(m.mountPoint));
      } catch (const platform::SystemError&) {
        // Without the table, platform::Directory still refuses to open a child on another mount.
      }
    }

    platform::Directory& top = w.levels.Level(0);
    if (!top.OpenPath(w.path)) {
      w.NotRead(platform::LastError());
      return true;
    }

    const Components rootParts = Split(platform::FromFsBytes(w.path));
    std::vector<int> live;
    for (const auto& entry : Exclusions()) {
      std::wstring_view copy = entry;
      while (!copy.empty() && copy.back() == platform::kPathSeparator) copy.remove_suffix(1);
      Components c = Split(copy);
      // Entries that hold the root, or lie below it, can decide about paths of this walk.
      bool related = c.absolute == rootParts.absolute || c.parts.empty();
      for (std::size_t i = 0; related && i < std::min(c.parts.size(), rootParts.parts.size()); ++i)
        related = c.parts[i] == rootParts.parts[i];
      if (related) {
        live.push_back(static_cast<int>(w.exclusions.size()));
      }
      w.exclusions.push_back(std::move(c));
    }
    w.Dir(0, rootParts.parts.size(), live);
  } catch (const std::exception& e) {
    // No failure leaves the walk; the root was not read.
    FolderNotRead(root, platform::FromUtf8(e.what()));
  } catch (...) {
    FolderNotRead(root, L"unknown failure");
  }
  return true;
}

}  // namespace fsenum
