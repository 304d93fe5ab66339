#include "engine/Exclusions.h"

#include "platform/CaseFold.h"
#include "platform/Mounts.h"
#include "platform/Path.h"
#include "platform/Text.h"

namespace engine {
namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == platform::kPathSeparatorByte) return dir + name;
  return dir + platform::kPathSeparatorByte + name;
}

class Collector {
 public:
  Collector(const platform::Drive& drive, RootKind kind, const platform::FolderFacts& facts)
      : m_facts(facts),
        m_root(platform::ToFsBytes(drive.root)),
        m_chosen(kind == RootKind::ChosenFolder) {}

  // An absolute folder: listed when it exists and lies on the drive.
  void Add(const std::string& path) {
    if (path.empty() || platform::IsRelative(platform::FromFsBytes(path))) return;
    if (!m_facts.exists || !m_facts.exists(path)) return;
    if (!platform::PathIsAtOrBelow(path, m_root)) return;
    if (m_chosen && platform::PathIsAtOrBelow(m_root, path)) return;
    if (!m_facts.mounts.OnSameMount(path, m_root)) return;
    m_folders.push_back(platform::FromFsBytes(path));
  }

  // One of the user's folders, where its links lead: listed when that place lies on the drive.
  void AddResolved(const std::optional<std::string>& path) {
    if (path) Add(m_facts.resolve ? m_facts.resolve(*path) : *path);
  }

  // A folder directly under the root, found without regard to case; listed as spelled here.
  void AddUnderRoot(const std::string& name) {
    if (!HasUnderRoot(name)) return;
    std::string path = Join(m_root, name);
    if (!m_facts.mounts.OnSameMount(path, m_root)) return;
    std::wstring folder = platform::FromFsBytes(path);
    // The system may already name it (Windows names its own folder on its drive).
    for (const std::wstring& listed : m_folders)
      if (platform::EqualNoCase(listed, folder)) return;
    m_folders.push_back(std::move(folder));
  }

  bool HasUnderRoot(const std::string& name) const {
    return !name.empty() && m_facts.findChild && m_facts.findChild(m_root, name).has_value();
  }

  // A Windows installation is told by its System32 folder, in whatever case the volume has it.
  bool HasWindowsInstallation() const {
    if (!m_facts.findChild) return false;
    auto windows = m_facts.findChild(m_root, "Windows");
    return windows && m_facts.findChild(Join(m_root, *windows), "System32");
  }

  std::vector<std::wstring> Take() { return std::move(m_folders); }

 private:
  const platform::FolderFacts& m_facts;
  std::string m_root;
  bool m_chosen;
  std::vector<std::wstring> m_folders;
};

}  // namespace

std::vector<std::wstring> ExclusionFolders(const platform::Drive& drive, RootKind kind,
                                           const platform::FolderFacts& facts) {
  Collector c(drive, kind, facts);

  for (const platform::SystemFolder& folder : platform::SystemFolders(facts)) {
    if (folder.resolve)
      c.AddResolved(folder.path);
    else
      c.Add(folder.path);
  }

  if (c.HasWindowsInstallation()) {
    c.AddUnderRoot("Windows");
    c.AddUnderRoot("Program Files");
    c.AddUnderRoot("Program Files (x86)");
  }

  c.AddUnderRoot(platform::VolumeTrashName(facts));
  c.AddUnderRoot(".Trash");
  c.AddResolved(platform::UserTrashFolder(facts));
  c.AddUnderRoot("Recycler");
  c.AddUnderRoot("RECYCLED");
  c.AddUnderRoot("$Recycle.bin");
  return c.Take();
}

}  // namespace engine
