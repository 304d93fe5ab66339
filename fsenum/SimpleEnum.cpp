#include "fsenum/SimpleEnum.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>

#include "fsenum/DirectoryLevels.h"
#include "fsenum/HandleBudget.h"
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

// What the owner is told of a failure that ended a folder's reading: the system's text for a
// system error, the exception's own text for another standard one.
std::wstring Reason(const platform::Failure& failure) {
  return failure.kind == platform::Failure::Kind::Unknown ? L"unknown failure" : failure.text;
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

// The handles of one walk beyond those of its kept levels (0..keptDepth): the deepest open level,
// the parent taken back through its child's "..", and a chain of names being opened (two at once).
constexpr std::size_t kLevelSlack = 4;
// The handles the helpers may hold (fsenum/StatAhead.h, fsenum/ReadAhead.h) with `readers` folder
// readers; the fact pool's helpers share the walk's handles, however many they are.
static std::size_t HelperHandles(std::size_t readers) {
  return StatAhead::kMaxShared + 1 + ReadAhead::kMaxRequests + readers;
}
// Below this many kept levels the helpers' handles serve the walk better as kept levels.
constexpr std::size_t kKeptWithHelpers = 8;

// How a walk spends its share of the process's handles.
struct HandlePlan {
  std::size_t keptDepth;
  bool helpers;
};

HandlePlan PlanFor(std::size_t granted, std::size_t helperHandles) {
  const bool helpers = granted >= helperHandles + kLevelSlack + 1 + kKeptWithHelpers;
  const std::size_t forLevels = granted - (helpers ? helperHandles : 0);
  const std::size_t kept = forLevels > kLevelSlack + 1 ? forLevels - kLevelSlack - 1 : 0;
  return {std::min<std::size_t>(kept, CSimpleEnum::kOpenHandleDepth), helpers};
}

// The state of one walk. Exclusions are tested the literal way (IFsEnum::IsExcluded) only in
// directories that lie on the way to some exclusion entry ("live" entries): an entry can only match
// a path whose components start with its own, so everywhere else no test is needed. Which
// directories hold a system handle is the business of DirectoryLevels.
//
// The walk keeps its own stack of levels (`frames`), not the call stack: a tree may be as deep as
// the file system lets it be, and each level costs a few hundred bytes of memory.
struct CSimpleEnum::Walk {
  explicit Walk(CSimpleEnum& owner)
      : self(owner),
        readers(ReadAhead::DefaultReaders()),
        budget(CSimpleEnum::kOpenHandleDepth + 1 + kLevelSlack + HelperHandles(readers) + ReadAhead::kMaxAhead),
        plan(PlanFor(budget.Granted(), HelperHandles(readers))),
        levels(plan.keptDepth, [this] { GoWithoutHelpers(); }),
        // Where the listing carries every file's facts there is nothing for a pool to read.
        stats(plan.helpers && !platform::Directory::ListingHasFacts() ? StatAhead::DefaultHelpers() : 0),
        readAhead(&owner.Categories(), owner.m_readAheadWitness, readers) {
    // Readers may begin on the folders of the levels below: they are told the walk's batch, and
    // get what the share has beyond the kept levels and the helpers.
    const std::size_t used = plan.keptDepth + 1 + kLevelSlack + HelperHandles(readers);
    readAhead.SetBatchEntries(kListAhead, plan.helpers && budget.Granted() > used ? budget.Granted() - used : 0);
  }

  CSimpleEnum& self;
  std::size_t readers;
  std::string path;  // the current path, bytes
  platform::MountTable mounts;
  std::vector<Components> exclusions;
  HandleBudget budget;
  HandlePlan plan;
  DirectoryLevels levels;
  StatAhead stats;
  ReadAhead readAhead;
  struct Listed;
  struct Level;
  // Where the walk is in one open level (complete here: `frames` holds them by value).
  struct Frame {
    std::vector<int> live;
    std::size_t componentIndex = 0;
    std::size_t pathLength = 0;  // `path` cut to this length names the level's directory
    std::size_t next = 0;        // the next entry of the level's listed batch
    bool batch = false;          // a batch is listed (and published to the helper)
    bool asked = false;          // the batch's folders were asked of the readers
    bool askedEver = false;      // some batch's were: the readers are told when the level ends
    // The walk's pauses when the level's batch was listed and when its folder was opened: facts
    // taken before a pause are taken again after it, whichever level the pause came in.
    std::uint64_t pausesAtList = 0;
    std::uint64_t pausesAtOpen = 0;
    bool ended = false;          // the level cannot be read further
  };
  std::vector<std::unique_ptr<Level>> ahead;  // per depth, like `levels`
  std::vector<Frame> frames;                  // the open levels, the root first
  std::uint64_t pauses = 0;                   // how often the gate has held the walk
  // Entries of the batches listed lately, a moving sum (eight times their mean): below
  // kSmallFolder entries a folder costs the walk less to list than to be handed over.
  std::size_t entriesSeen = 8 * CSimpleEnum::kListAhead;
  static constexpr std::size_t kSmallFolder = 64;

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
  bool IsMountPoint() const { return mounts.IsMountPoint(path); }

  Level& Ahead(std::size_t depth);
  void NotRead(std::uint32_t code, std::exception_ptr failure = nullptr) noexcept;
  bool List(platform::Directory& dir, Level& level, const std::vector<int>& live);
  enum class Step { kGoOn, kLeave, kStop };
  Step Next();
  void Run(std::size_t componentIndex, std::vector<int> live);
  void Enter(std::string_view name, std::unique_ptr<platform::Directory> listed);
  void CloseChild(std::size_t depth);
  void Leave(bool stopping = false);
  void GoWithoutHelpers();
};

// Tells the owner that the folder at `path` could not be read (or not to its end), with the
// system's text for `code`, or what `failure` says of itself when that is given.
void CSimpleEnum::Walk::NotRead(std::uint32_t code, std::exception_ptr failure) noexcept {
  try {
    self.FolderNotRead(WidePath(), failure ? Reason(platform::DescribeError(failure))
                                           : platform::SystemMessage(code));
  } catch (...) {
    // Not even the path could be made: the folder stays untold, the walk goes on.
  }
}

// The process ran out of handles: the helpers let go of theirs and start no more, so that every
// handle left serves the walk's own levels.
void CSimpleEnum::Walk::GoWithoutHelpers() {
  plan.helpers = false;
  stats.Release();
  readAhead.Done(0);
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
  bool listingFacts = false;  // some file's size and time came with the listing, as at the open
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
  level.listingFacts = false;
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
      if (!mounts.Empty()) {
        path.resize(base);
        if (needsSeparator) path.push_back(platform::kPathSeparatorByte);
        path.append(entry.name);
        if (IsMountPoint()) continue;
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
    // Where the listing carries the file's size and time they are taken as it gave them: no call
    // per file.
    l.file = level.batch.AddFile(l.name, haveStat ? &st : entry.stat);
    level.listingFacts = level.listingFacts || (!haveStat && entry.stat);
    l.category = hit;
  }
  return !level.listed.empty();
}

// `path` ends in `name`, a subdirectory of the deepest open level: opens it as the next level (or
// takes over `listed`, the folder a reader listed for it, where it is still the folder at `path`),
// or tells why it cannot be read. Either way `path` names the deepest level again afterwards.
void CSimpleEnum::Walk::Enter(std::string_view name, std::unique_ptr<platform::Directory> listed) {
  const std::size_t depth = frames.size() - 1;
  const std::size_t parentLength = frames.back().pathLength;
  // The table's mount points are never even opened (a hung network mount must not hold the walk);
  // one mounted since the walk began is refused by the open itself.
  if (!mounts.Empty() && IsMountPoint()) {
    path.resize(parentLength);
    return;
  }
  std::vector<int> live = ChildLive(frames.back().live, frames.back().componentIndex, name);
  // Nothing between a successful open and the child's frame may fail.
  if (frames.size() == frames.capacity()) frames.reserve(frames.size() * 2);
  const std::size_t componentIndex = frames.back().componentIndex + 1;
  std::uint32_t error = 0;
  if ((listed && levels.AdoptChild(depth, path, *listed)) || levels.OpenChild(depth, path, &error)) {
    frames.push_back(Frame{std::move(live), componentIndex, path.size()});
    frames.back().pausesAtOpen = pauses;
    readAhead.Recycle(std::move(listed));
    return;
  }
  NotRead(error);
  CloseChild(depth);
  path.resize(parentLength);
}

// Closes level depth + 1 (`path` names it) and gives level `depth` its handle back; a level that
// cannot have it back cannot be read further: it is told and ends.
void CSimpleEnum::Walk::CloseChild(std::size_t depth) {
  std::uint32_t error = 0;
  bool regained = false;
  try {
    regained = levels.CloseChild(depth, path, &error);
  } catch (const std::exception&) {
  }
  if (regained) return;
  frames[depth].ended = true;
  const std::size_t childLength = path.size();
  path.resize(frames[depth].pathLength);
  NotRead(error);
  path.resize(childLength);
}

// Ends the deepest open level; `path` names its parent afterwards.
void CSimpleEnum::Walk::Leave(bool stopping) {
  const std::size_t depth = frames.size() - 1;
  Frame& f = frames.back();
  Level& level = Ahead(depth);
  if (f.batch) stats.Close(level.batch);
  if (f.askedEver) readAhead.Done(depth);
  path.resize(f.pathLength);
  frames.pop_back();
  if (depth == 0) return;
  if (stopping) {
    try {
      levels.CloseChild(depth - 1, path);
    } catch (const std::exception&) {
    }
  } else {
    CloseChild(depth - 1);
  }
  path.resize(frames.back().pathLength);
}

// Takes the deepest open level up to its next folder, or to the end of its batch or directory.
CSimpleEnum::Walk::Step CSimpleEnum::Walk::Next() {
  const std::size_t depth = frames.size() - 1;
  platform::Directory& dir = levels.Level(depth);
  Level& level = Ahead(depth);
  Frame& f = frames.back();
  if (f.ended) return Step::kLeave;
  if (!f.batch) {
    if (!List(dir, level, f.live)) return Step::kLeave;
    if (plan.helpers) stats.Publish(level.batch, dir);
    f.batch = true;
    f.next = 0;
    // Attributes read ahead before a pause are read again after it: a file is reported as it is
    // when its turn comes.
    f.pausesAtList = pauses;
    // The folders the walk has listed lately tell what their siblings and children are like.
    entriesSeen = entriesSeen - entriesSeen / 8 + level.listed.size();
    f.asked = plan.helpers && level.aheadCount > 0 &&
              readAhead.Ask(depth, dir, path, std::move(level.aheadNames), pauses,
                            entriesSeen < kSmallFolder * 8);
    f.askedEver = f.askedEver || f.asked;
  }
  // The level's files one after the other, up to its next folder or the batch's end.
  for (;;) {
    if (f.next == level.listed.size()) {
      f.batch = false;
      stats.Close(level.batch);
      return Step::kGoOn;
    }
    const Listed& l = level.listed[f.next++];
    bool paused = false;
    if (!self.WaitForRunOrStop(paused)) return Step::kStop;
    if (paused) ++pauses;
    if (l.kind == Listed::kSkip) continue;
    const std::string_view name = level.batch.Name(l.name);
    if (path.empty() || path.back() != platform::kPathSeparatorByte) path.push_back(platform::kPathSeparatorByte);
    path.append(name);

    if (l.kind == Listed::kDirectory) {
      // What a reader read before a pause is not used after it: the folder is listed again.
      std::unique_ptr<platform::Directory> listed;
      if (f.asked && l.ahead != Listed::kNotAhead)
        listed = readAhead.Take(depth, l.ahead, pauses != f.pausesAtList, pauses);
      Enter(name, std::move(listed));  // `f` may be gone: the level it opens is the deepest now
      return Step::kGoOn;
    }
    const RestoreLength restore{path, f.pathLength};
    platform::FileStat st;
    const bool fresh = pauses != (level.listingFacts ? f.pausesAtOpen : f.pausesAtList);
    if (!level.batch.Take(l.file, dir, st, fresh)) continue;
    if (st.type != platform::EntryType::File) continue;  // replaced since it was listed
    // The category table's own name: it outlives the walk, no copy needed.
    const std::string_view folder = std::string_view(path).substr(0, path.size() - name.size());
    self.ReportFound(*l.category, folder, name, st.size, {st.mtimeSeconds, st.mtimeNanoseconds});
  }
}

void CSimpleEnum::Walk::Run(std::size_t componentIndex, std::vector<int> live) {
  frames.reserve(64);
  frames.push_back(Frame{std::move(live), componentIndex, path.size()});
  while (!frames.empty()) {
    Step step;
    try {
      step = Next();
    } catch (...) {
      // The level ends as if its directory had ended, and says so; its parent goes on with its
      // next entry.
      path.resize(frames.back().pathLength);
      NotRead(0, std::current_exception());
      step = Step::kLeave;
    }
    if (step == Step::kLeave) {
      Leave();
    } else if (step == Step::kStop) {
      while (!frames.empty()) Leave(true);
    }
  }
}

CSimpleEnum::CSimpleEnum(BatchSettings batching) : IFsEnum(batching) {}
CSimpleEnum::~CSimpleEnum() = default;

void CSimpleEnum::SetMountTable(platform::MountTable mounts) { m_mounts = std::move(mounts); }

bool CSimpleEnum::EnumerateRoot(const std::wstring& root) {
  const FlushAtEnd flush(*this);
  try {
    Walk w(*this);
    w.path = platform::ToFsBytes(root);
    while (w.path.size() > 1 && w.path.back() == platform::kPathSeparatorByte) w.path.pop_back();
    if (w.path.empty()) return true;

    if (m_mounts) {
      w.mounts = *m_mounts;
    } else {
      try {
        w.mounts = platform::MountTable::OfSystem();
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
    w.Run(rootParts.parts.size(), std::move(live));
  } catch (...) {
    // No failure leaves the walk; the root was not read.
    FolderNotRead(root, Reason(platform::DescribeError(std::current_exception())));
  }
  return true;
}

}  // namespace fsenum
