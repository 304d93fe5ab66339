#include "fsenum/IFsEnum.h"

#include "platform/CaseFold.h"
#include "platform/Path.h"
#include "scan/ScanEvents.h"

namespace fsenum {

IFsEnum::~IFsEnum() = default;

bool IFsEnum::AddCategory(const std::wstring& name, const std::wstring& patterns) {
  m_categories.Add(name, patterns);
  return true;
}

bool IFsEnum::MatchCategory(std::wstring_view text, std::wstring& category) const {
  category.clear();
  const std::wstring* hit = m_categories.Match(text);
  if (!hit) return false;
  category = *hit;
  return true;
}

bool IFsEnum::AddExclusion(const std::wstring& path) {
  if (path.empty()) return false;
  m_exclusions.push_back(path);
  return true;
}

bool IFsEnum::IsExcluded(std::wstring_view path) const {
  for (const auto& entry : m_exclusions) {
    std::wstring_view copy = entry;
    while (!copy.empty() && copy.back() == platform::kPathSeparator) copy.remove_suffix(1);
    // The shared part is a prefix of `path`, so only a path that starts with the entry (case
    // folded, which keeps lengths) can match: everything else is settled without building text.
    if (path.size() < copy.size() || !platform::EqualNoCase(path.substr(0, copy.size()), copy))
      continue;
    // Against the entry as the path rules spell it: a root keeps its separator ("C:\\", "/").
    if (platform::EqualNoCase(platform::CommonPrefix(path, entry), platform::CommonPrefix(entry, entry))) return true;
  }
  return false;
}

bool IFsEnum::WaitForRunOrStop() {
  bool paused = false;
  return WaitForRunOrStop(paused);
}

bool IFsEnum::WaitForRunOrStop(bool& paused) {
  paused = false;
  for (;;) {
    if (scan::ForceEvent.IsSet()) {
      m_handOver.Send();
      return false;
    }
    if (scan::ResumeEvent.IsSet()) {
      m_handOver.Poll();
      return true;
    }
    paused = true;
    // The window shows everything found before the pause, and holds nothing back while it lasts.
    m_handOver.Send();
    platform::Event::WaitAny(scan::ForceEvent, scan::ResumeEvent);
  }
}

void IFsEnum::ReportFile(const std::wstring& category, scan::FileProperty record) {
  m_handOver.Add(KeptName(category), std::move(record));
}

void IFsEnum::ReportFound(const std::wstring& category, std::string_view folder, std::string_view name,
                          std::int64_t size, scan::UtcTime modified) {
  if (!HandOver::Collecting()) return;
  m_handOver.Add(KeptName(category), folder, name, size, scan::FileProperty::ModifiedAt(modified, &m_times));
}

// The enumerators pass the table's own names: the first loop settles almost every call.
const std::wstring& IFsEnum::KeptName(const std::wstring& category) {
  for (const auto& entry : m_categories.Entries())
    if (&entry.first == &category) return entry.first;
  for (const auto& entry : m_categories.Entries())
    if (entry.first == category) return entry.first;
  for (const std::wstring& name : m_otherNames)
    if (name == category) return name;
  return m_otherNames.emplace_back(category);
}

void IFsEnum::FlushReports() { m_handOver.Send(); }

void IFsEnum::FolderNotRead(const std::wstring& path, const std::wstring& reason) noexcept {
  if (!m_unreadFolderSink) return;
  try {
    m_unreadFolderSink(path, reason);
  } catch (...) {
    // The folder's files are lost either way; the rest of the drive is not.
  }
}

}  // namespace fsenum
